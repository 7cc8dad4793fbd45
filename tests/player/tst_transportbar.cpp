// The transport bar in every look at the main window's two usual widths: changing the
// speed or the volume leaves the sliders where they were, and the labels show their
// texts whole.
#include "TestLooks.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UMyTrackBar.h"
#include "UPlayer.h"
#include "UPlayerSession.h"
#include "UTransportBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A player that does nothing: the bar only needs a session to drive.
class TIdlePlayer : public TPlayer {
public:
    // Every call is a no-op or returns a fixed value, so the bar's layout is tested with no
    // playback behind it.
    bool ok() const override { return true; }
    QString errorText() const override { return {}; }
    void OpenAt(const QString &, qint64) override {}
    void Stop() override {}
    void SeekTime(qint64) override {}
    void SeekBytes(qint64, qint64) override {}
    void FrameStep() override {}
    void FrameBackStep() override {}
    void TogglePause() override {}
    void SetSpeed(double) override {}
    void SetAudioEnabled(bool) override {}
    void SetVolume(int) override {}
    int Volume() const override { return 128; }
    void SetMute(bool) override {}
    void SetVideoFilter(const QString &) override {}
    void SetReadTimeout(int) override {}
    qint64 CurrentTimeUs() const override { return -1; }
    qint64 DurationUs() const override { return 0; }
    TPlayState State() const override { return TPlayState::Stop; }
    QImage CurrentFrame() const override { return {}; }
    QList<TStreamInfo> Streams() const override { return {}; }
    void SetMemoryAdapter(TMemoryAdapter *) override {}
    QString AdapterUrl(const QString &name) const override { return name; }
    void SetTargetSize(const QSize &) override {}
};

class TNoLog : public TLogSink {
public:
    void Log(const QString &, const QString &) override {}
};

// Splits the text on newlines and checks that each line's drawn width in the label's font fits its
// contents rect; the object name and the failing line appear in the failure message.
void VerifyWhole(const QLabel *label)
{
    const QFontMetrics metrics(label->font());
    for (const QString &line : label->text().split(u'\n'))
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                 qPrintable(label->objectName() + u": "_s + line));
}
} // namespace

class TestTransportBar : public QObject {
    Q_OBJECT
private slots:
    void slidersStayPutInEveryLook_data();
    void slidersStayPutInEveryLook();
    void muteBoxStandsOutInEveryLook_data();
    void muteBoxStandsOutInEveryLook();
};

// One row for each look at 1600 and at 1024 pixels wide, named by the look and the width.
void TestTransportBar::slidersStayPutInEveryLook_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("width");
    for (const auto &look : Looks())
        for (int width : {1600, 1024})
            QTest::addRow("%s, %d", qPrintable(look.first), width) << look.second << width;
}

void TestTransportBar::slidersStayPutInEveryLook()
{
    QFETCH(QString, sheet);
    QFETCH(int, width);
    // The scope guard resets the style sheet to empty even when a QVERIFY returns early, so a
    // failing row does not leave its look on the next one.
    ApplyLook(sheet);
    auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
    // The folder does not exist, so the locator finds no archive and the session stays idle.
    TFolderDirectory directory(u"/nonexistent/#Date"_s, u"News 24"_s, u"http://127.0.0.1:9/live"_s);
    TArchiveLocator locator(directory);
    TNoLog log;
    TPlayerSession session(std::make_unique<TIdlePlayer>(), locator, [] { return QDateTime::currentDateTime(); }, log);
    QWidget window;
    auto *bar = new TTransportBar(&window);
    // The stretch above pushes the bar to the bottom of the 200-pixel window, as in the main
    // window.
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(bar);
    window.resize(width, 200);
    bar->Bind(&session);
    window.show();
    // The window must be active for the key clicks below to reach the focused slider.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    auto *tbspeed = window.findChild<TMyTrackBar *>(u"tbspeed"_s);
    auto *SoundLevel = window.findChild<TMyTrackBar *>(u"SoundLevel"_s);
    auto *lspeed = window.findChild<QLabel *>(u"lspeed"_s);
    auto *lVolume = window.findChild<QLabel *>(u"lVolume"_s);
    QVERIFY(tbspeed && SoundLevel && lspeed && lVolume);
    // Positions are taken before any key, so each step can be compared against where the slider
    // began.
    const QRect speedAt = tbspeed->geometry();
    const QRect volumeAt = SoundLevel->geometry();

    // The slowest and the fastest speed, from the keyboard on the speed slider.
    tbspeed->setFocus();
    QCOMPARE(QApplication::focusWidget(), tbspeed);
    // After Home, End and PageDown the label must read "8"; each key is checked for both a moved
    // slider and a clipped label.
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        QCOMPARE(tbspeed->geometry(), speedAt);
        VerifyWhole(lspeed);
    }
    QCOMPARE(lspeed->text(), u"8"_s);
    // No volume, then full.
    SoundLevel->setFocus();
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        QCOMPARE(SoundLevel->geometry(), volumeAt);
        VerifyWhole(lVolume);
    }
    QCOMPARE(lVolume->text(), u"100"_s);
    // The shot is taken with the widest speed and volume texts showing.
    SaveShot(bar);
    for (const char *name : {"LTVCaption", "Lstart", "lDuration", "lEnd", "LCurrent"})
        VerifyWhole(window.findChild<QLabel *>(QString::fromLatin1(name)));
    // The outermost texts keep off the window's edges.
    for (QLabel *label : {window.findChild<QLabel *>(u"LTVCaption"_s), lspeed, lVolume}) {
        // The label's rect is mapped into window coordinates; with right() being left plus width
        // minus one, both edges keep at least four pixels clear.
        const QRect at(label->mapTo(&window, QPoint()), label->size());
        QVERIFY2(at.left() >= 4 && at.right() <= window.width() - 5, qPrintable(label->objectName()));
    }
}

void TestTransportBar::muteBoxStandsOutInEveryLook_data()
{
    QTest::addColumn<QString>("sheet");
    for (const auto &look : Looks())
        QTest::newRow(qPrintable(look.first)) << look.second;
}

// The mute box has no caption: on the drawn pixels its box stands at 3:1 or more from the
// bar around it (what the guidelines ask of a control's outline), and so does the tick.
void TestTransportBar::muteBoxStandsOutInEveryLook()
{
    QFETCH(QString, sheet);
    ApplyLook(sheet);
    auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
    QWidget window;
    auto *bar = new TTransportBar(&window);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(bar);
    window.resize(1024, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *mute = window.findChild<QCheckBox *>(u"cbMuteAudio"_s);
    QVERIFY(mute && mute->isVisible());
    // Where the box is drawn, and a pixel of the bar beside it.
    QStyleOptionButton option;
    option.initFrom(mute);
    // The indicator's rect comes from the style in the mute box's own coordinates and is mapped
    // into the bar's grab below.
    const QRect box = mute->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, mute);
    const QImage off = bar->grab().toImage();
    const QPoint at = mute->mapTo(bar, box.topLeft());
    // The reference colour is three rows above the box's top-left, clamped to row 0 when the box
    // touches the bar's top.
    const QColor around = off.pixelColor(at.x(), std::max(0, at.y() - 3));
    const QRect area(at, box.size());
    // Starts at 1 so that a box no different from its surroundings reads as 1:1.
    double outline = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            outline = std::max(outline, Contrast(off.pixelColor(x, y), around));
    QVERIFY2(outline >= 3.0, qPrintable(u"box at %1:1"_s.arg(outline, 0, 'f', 2)));
    // The tick is measured against the same pixels unchecked, so only what checking changed
    // counts, not the box outline.
    mute->setChecked(true);
    const QImage on = bar->grab().toImage();
    SaveShot(bar);
    double tick = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            tick = std::max(tick, Contrast(on.pixelColor(x, y), off.pixelColor(x, y)));
    QVERIFY2(tick >= 3.0, qPrintable(u"tick at %1:1"_s.arg(tick, 0, 'f', 2)));
}

QTEST_MAIN(TestTransportBar)
#include "tst_transportbar.moc"
