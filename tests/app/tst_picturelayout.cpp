// The picture area as the operator handles it, on the real widgets: the PIP panel shown
// when its picture opens, a double click on it swapping the panels, the eight handles and
// a handle drag, a double click on the main picture for borderless full screen and back,
// the window manager's maximise turned into full screen with the border and the control
// bar, and the layout by the window's height.
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UPictureLayout.h"
#include "UPipController.h"
#include "UPlayer.h"
#include "UPlayerSession.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Opens whatever it is asked to at once; the test says when the picture is there.
class TStubPlayer : public TPlayer {
public:
    TPlayState FState = TPlayState::Stop;
    int FVolume = 128;
    bool ok() const override { return true; }
    QString errorText() const override { return {}; }
    void OpenAt(const QString &, qint64) override { FState = TPlayState::Play; }
    void Stop() override { FState = TPlayState::Stop; }
    void SeekTime(qint64) override {}
    void SeekBytes(qint64, qint64) override {}
    void FrameStep() override {}
    void FrameBackStep() override {}
    void TogglePause() override {}
    void SetSpeed(double) override {}
    void SetAudioEnabled(bool) override {}
    void SetVolume(int volume) override { FVolume = volume; }
    int Volume() const override { return FVolume; }
    void SetMute(bool) override {}
    void SetVideoFilter(const QString &) override {}
    void SetReadTimeout(int) override {}
    qint64 CurrentTimeUs() const override { return 0; }
    qint64 DurationUs() const override { return 0; }
    TPlayState State() const override { return FState; }
    QImage CurrentFrame() const override { return {}; }
    QList<TStreamInfo> Streams() const override { return {}; }
    void SetMemoryAdapter(TMemoryAdapter *) override {}
    QString AdapterUrl(const QString &name) const override { return u"maa://1:"_s + name; }
    void SetTargetSize(const QSize &) override {}
};

class TTwoChannels : public TChannelDirectory {
public:
    QList<TChannel> Channels() const override
    {
        TChannel a;
        a.ID = 1;
        a.Name = u"News 24"_s;
        a.Url = u"udp://127.0.0.1:1"_s;
        TChannel b = a;
        b.ID = 2;
        b.Name = u"Sport"_s;
        return {a, b};
    }
    TChannelRights Rights(int) override { return {}; }
};

class TNoLog : public TLogSink {
public:
    void Log(const QString &, const QString &) override {}
};

struct TRig {
    TRig()
        : Locator(Channels)
    {
        auto session = [this] {
            return std::make_unique<TPlayerSession>(std::make_unique<TStubPlayer>(), Locator,
                                                    [] { return QDateTime::currentDateTime(); }, Log);
        };
        First = session();
        Second = session();
        Pip = std::make_unique<TPipController>(*First, *Second);
        auto *central = new QWidget(&Window);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *pmain = new QWidget(central);
        auto *column = new QVBoxLayout(pmain);
        column->setContentsMargins(0, 0, 0, 0);
        auto *pictureRow = new QHBoxLayout;
        Area = new QWidget(pmain);
        Area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        PGM1 = new TVideoPanel(Area);
        PGM2 = new TVideoPanel(Area);
        Meters[0] = new QWidget(pmain);
        Meters[1] = new QWidget(pmain);
        pictureRow->addWidget(Area, 1);
        pictureRow->addWidget(Meters[0]);
        pictureRow->addWidget(Meters[1]);
        column->addLayout(pictureRow, 1);
        Bar = new TTransportBar(pmain);
        column->addWidget(Bar);
        row->addWidget(pmain, 1);
        Side = new QWidget(central);
        row->addWidget(Side);
        central->setLayout(row);
        Window.setCentralWidget(central);
        Resize1 = new QAction(u"Resize/Move"_s, &Window);
        Resize1->setCheckable(true);
        Layout = new TPictureLayout({&Window, Area, PGM1, PGM2, Bar, {Meters[0], Meters[1]}, Side, Resize1}, &Window);
        Layout->SetController(Pip.get());
        Window.setGeometry(100, 100, 700, 560);
        Window.show();
    }
    TTwoChannels Channels;
    TArchiveLocator Locator;
    TNoLog Log;
    std::unique_ptr<TPlayerSession> First, Second;
    std::unique_ptr<TPipController> Pip;
    QMainWindow Window;
    QWidget *Area;
    TVideoPanel *PGM1, *PGM2;
    QWidget *Meters[2];
    TTransportBar *Bar;
    QWidget *Side;
    QAction *Resize1;
    TPictureLayout *Layout;

    // Both channels live, the PIP's picture there.
    void StartPip()
    {
        QVERIFY(First->PlayLive(u"News 24"_s));
        QVERIFY(Pip->PlayPIP(u"Sport"_s));
        emit Second->Player().fileOpened();
    }
    QPoint InWindow(QWidget *w, QPoint p) const { return w->mapTo(&Window, p); }
};
} // namespace

class TestPictureLayout : public QObject {
    Q_OBJECT
private slots:
    void pipShowsSwapsAndResizesByItsHandles()
    {
        TRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        QVERIFY(!rig.PGM2->isVisible());
        QCOMPARE(rig.PGM1->geometry(), rig.Area->rect());
        rig.StartPip();
        QVERIFY(rig.PGM2->isVisible());
        QCOMPARE(rig.PGM2->geometry(), QRect(33, 245, 200, 150));
        QCOMPARE(rig.Second->Player().Volume(), 0);

        // Double click on the floating picture: it fills the area, the other floats in its place.
        QTest::mouseDClick(rig.PGM2, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(rig.Layout->PGM(), rig.PGM2);
        QCOMPARE(rig.PGM2->geometry(), rig.Area->rect());
        QCOMPARE(rig.PGM1->geometry(), QRect(33, 245, 200, 150));
        QVERIFY(rig.PGM1->isVisible());
        QCOMPARE(&rig.Pip->Main(), rig.Second.get());
        QTest::mouseDClick(rig.PGM1, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(rig.Layout->PGM(), rig.PGM1);

        // The red clock is over the picture that fills the area, before and after a swap.
        rig.Bar->LCurrent->setText(u"2024/07/23\n10:15:30.4"_s);
        emit rig.Bar->clockShown(rig.Bar->LCurrent->text());
        QCOMPARE(rig.PGM1->overlayText(), rig.Bar->LCurrent->text());
        QCOMPARE(rig.PGM2->overlayText(), QString());
        QTest::mouseDClick(rig.PGM2, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(rig.Layout->PGM(), rig.PGM2);
        QCOMPARE(rig.PGM2->overlayText(), rig.Bar->LCurrent->text());
        QCOMPARE(rig.PGM1->overlayText(), QString());
        emit rig.Bar->clockShown(u"2024/07/23\n10:15:30.5"_s);
        QCOMPARE(rig.PGM2->overlayText(), u"2024/07/23\n10:15:30.5"_s);
        QTest::mouseDClick(rig.PGM1, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(rig.Layout->PGM(), rig.PGM1);
        QCOMPARE(rig.PGM2->overlayText(), QString());

        // The handles, centred on the corners and edge middles of the floating panel.
        rig.Resize1->setChecked(true);
        const auto &nodes = rig.Layout->Nodes();
        for (QFrame *node : nodes)
            QVERIFY(node->isVisible());
        QCOMPARE(nodes[0]->pos(), rig.InWindow(rig.Area, QPoint(31, 243)));
        QCOMPARE(nodes[4]->pos(), rig.InWindow(rig.Area, QPoint(231, 393)));
        // Handle 4 dragged by (+30, +20): 30 wider, 20 taller, the top-left corner fixed.
        QTest::mousePress(nodes[4], Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(nodes[4], QPoint(32, 22));
        QTest::mouseRelease(nodes[4], Qt::LeftButton, {}, QPoint(32, 22));
        QTRY_COMPARE(rig.PGM2->geometry(), QRect(33, 245, 230, 170));
        QCOMPARE(nodes[4]->pos(), rig.InWindow(rig.Area, QPoint(261, 413)));
        // Unchecked, the handles go.
        rig.Resize1->setChecked(false);
        QVERIFY(!nodes[0]->isVisible());

        // Stopping the PIP hides its panel.
        rig.Pip->StopPIP();
        QVERIFY(!rig.PGM2->isVisible());
    }

    // The window dragged by its main picture follows the cursor, its edges caught by the
    // screen's edges; with Ctrl held the same move is a file drag and leaves the window.
    // A window moved by other means snaps onto edges within 10 pixels.
    void windowDragByThePictureAndEdgeSnapping()
    {
        TRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        const QSize screen = rig.Window.screen()->size();
        rig.Window.resize(400, 300);
        rig.Window.move(150, 120);
        QTRY_COMPARE(rig.Window.frameGeometry().topLeft(), QPoint(150, 120));
        const QSize frame = rig.Window.frameGeometry().size();

        const QPoint local(20, 20);
        const QPoint start = rig.PGM1->mapToGlobal(local);
        QCursor::setPos(start);
        auto send = [&](QEvent::Type type, QPoint delta, Qt::KeyboardModifiers modifiers = {}) {
            const QPoint global = start + delta;
            QMouseEvent event(type, rig.PGM1->mapFromGlobal(global), global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
            QApplication::sendEvent(rig.PGM1, &event);
        };
        struct TStep {
            QPoint Delta;
            Qt::KeyboardModifiers Modifiers;
            QPoint Expected;
        };
        const TStep steps[] = {
            {{40, 30}, {}, {190, 150}},                          // follows the cursor
            {{-146, 0}, {}, {0, 120}},                           // 4 px from the left edge: caught
            {{-140, -108}, {}, {10, 12}},                        // 10 and 12 px off: free
            {{screen.width() - frame.width() - 150 + 6, 0},      // 6 px short of the right edge
             {}, {screen.width() - frame.width(), 120}},
            {{40, 30}, Qt::ControlModifier, {screen.width() - frame.width(), 120}}, // a file drag
        };
        send(QEvent::MouseButtonPress, {});
        for (const TStep &step : steps) {
            send(QEvent::MouseMove, step.Delta, step.Modifiers);
            QTRY_COMPARE(rig.Window.frameGeometry().topLeft(), step.Expected);
        }
        send(QEvent::MouseButtonRelease, {});

        // Moved by the window manager: edges within 10 px snap, farther ones stay.
        rig.Window.move(6, 200);
        QTRY_COMPARE(rig.Window.frameGeometry().topLeft(), QPoint(0, 200));
        rig.Window.move(200, screen.height() - frame.height() - 9);
        QTRY_COMPARE(rig.Window.frameGeometry().topLeft(), QPoint(200, screen.height() - frame.height()));
        rig.Window.move(30, 40);
        QTRY_COMPARE(rig.Window.frameGeometry().topLeft(), QPoint(30, 40));
    }

    // The clock and the marks change several times a second: a new text repaints the label
    // and lays nothing out again, in the built-in look and after a style sheet's font.
    void changingClockLaysNothingOut()
    {
        TRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        struct TLayoutCount : QObject {
            int Count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                Count += event->type() == QEvent::LayoutRequest;
                return false;
            }
        } layouts;
        auto tick = [&] {
            QTest::qWait(100); // what the window had pending before
            layouts.Count = 0;
            rig.Window.installEventFilter(&layouts);
            rig.Bar->Panel1->installEventFilter(&layouts);
            rig.Bar->GridPanel1->installEventFilter(&layouts);
            for (int i = 0; i < 20; ++i) {
                rig.Bar->LCurrent->setText(u"2024/07/%1\n10:%2:3%3.%4"_s.arg(10 + i).arg(11 * (i % 5)).arg(i % 10).arg(i % 10));
                rig.Bar->Lstart->setText(u"0%1:1%2:%3"_s.arg(i % 10).arg(i % 10).arg(10 + i));
                QCoreApplication::processEvents();
            }
            rig.Window.removeEventFilter(&layouts);
            return layouts.Count;
        };
        QCOMPARE(tick(), 0);
        // A larger font: the labels grow with it, once, and the text still fits.
        rig.Window.setStyleSheet(u"QLabel { font-size: 22pt; }"_s);
        QCoreApplication::processEvents();
        QCOMPARE(tick(), 0);
        const QFontMetrics metrics(rig.Bar->LCurrent->font());
        QVERIFY(rig.Bar->LCurrent->width() >= metrics.size(0, rig.Bar->LCurrent->text()).width());
        QVERIFY(rig.Bar->LCurrent->height() >= metrics.size(0, rig.Bar->LCurrent->text()).height());
    }

    void fullScreenModesAndLayoutByHeight()
    {
        TRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        const QRect normal = rig.Window.geometry();
        const QRect screen = rig.Window.screen()->geometry();

        // Double click on the main picture: borderless, without the control bar.
        QTest::mouseDClick(rig.PGM1, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_VERIFY(rig.Layout->IsFullScreen());
        QVERIFY(rig.Window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QTRY_COMPARE(rig.Window.geometry(), screen);
        QVERIFY(!rig.Bar->GridPanel1->isVisible());
        QTest::mouseDClick(rig.PGM1, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_VERIFY(!rig.Layout->IsFullScreen());
        QVERIFY(!rig.Window.windowFlags().testFlag(Qt::FramelessWindowHint));
        // Back where it was; the test platform re-creates the window with the border back
        // and may place it by its own frame emulation's two pixels.
        QTRY_COMPARE(rig.Window.geometry().size(), normal.size());
        QVERIFY2((rig.Window.geometry().topLeft() - normal.topLeft()).manhattanLength() <= 2,
                 qPrintable(u"%1,%2"_s.arg(rig.Window.geometry().x()).arg(rig.Window.geometry().y())));
        QVERIFY(rig.Bar->GridPanel1->isVisible());

        // The window manager's maximise: full screen with the border and the control bar.
        const QRect beforeMaximise = rig.Window.geometry();
        rig.Window.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(rig.Layout->IsFullScreen());
        QTRY_VERIFY(!rig.Window.windowState().testFlag(Qt::WindowMaximized));
        QVERIFY(!rig.Window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(rig.Bar->GridPanel1->isVisible());
        QTRY_VERIFY(rig.Window.geometry() != beforeMaximise);
        // Maximise again: back to where it was.
        QTRY_VERIFY(!rig.Layout->Maximising());
        rig.Window.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(!rig.Layout->IsFullScreen());
        QTRY_COMPARE(rig.Window.geometry(), beforeMaximise);

        // The control bar by the window's height (its frame's, border included).
        const int border = rig.Window.frameGeometry().height() - rig.Window.height();
        rig.Window.resize(700, 450 - border);
        QTRY_COMPARE(rig.Bar->GridPanel1->height(), 30);
        QVERIFY(!rig.Bar->Panel1->isVisible());
        rig.Window.resize(700, 400 - border);
        QTRY_VERIFY(!rig.Bar->GridPanel1->isVisible());
        rig.Window.resize(700, 560);
        QTRY_COMPARE(rig.Bar->GridPanel1->height(), 55);
        QVERIFY(rig.Bar->Panel1->isVisible());
    }
};

QTEST_MAIN(TestPictureLayout)
#include "tst_picturelayout.moc"
