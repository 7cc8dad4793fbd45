// The day window on a source of known rows: colours where the faults are, the tool tip's
// fault and length, a click asking to play that channel at that moment, zooming to an hour.
#include "UHealthDayView.h"
#include "UHealthDayWindow.h"
#include "UHealthColors.h"

#include <QApplication>
#include <QDateEdit>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// Every row, moment and pixel position in these tests is measured from this day's midnight.
const QDate Day(2026, 3, 10);

// Builds a moment on Day from "HH:mm", e.g. "06:30" gives 06:30 on Day; an unparsable text gives
// an invalid time.
QDateTime At(const QString &hhmm)
{
    return QDateTime(Day, QTime::fromString(hhmm, u"HH:mm"_s));
}

// Every channel gets the same timeline: recorded 00:00-12:00, a gap 12:00-13:00, recorded
// 13:00-23:59, and one title "Morning news" 06:00-07:00. Only channel 2 also gets a frozen stretch
// laid over its recording. The tests take row n to be the channel with ID n+1.
class TFakeSource : public THealthDaySource {
public:
    QList<TChannel> Channels() override
    {
        QList<TChannel> list;
        // Sixteen channels, so the "last row" case at row 15 looks at the bottom of the list.
        for (int i = 1; i <= 16; ++i) {
            TChannel c;
            c.ID = i;
            c.Name = u"Channel %1"_s.arg(i);
            list << c;
        }
        return list;
    }
    THealthRow Load(const TChannel &channel, const QDate &) override
    {
        ++Loads;
        THealthRow row{channel.ID, channel.Name, {}, {}, true};
        row.Stretches << THealthStretch{THealthKind::Recorded, At(u"00:00"_s), At(u"12:00"_s), 0, {}};
        // The gap's value, 3600, equals its length in seconds (12:00 to 13:00).
        row.Stretches << THealthStretch{THealthKind::Gap, At(u"12:00"_s), At(u"13:00"_s), 3600, {}};
        row.Stretches << THealthStretch{THealthKind::Recorded, At(u"13:00"_s), At(u"23:59"_s), 0, {}};
        // Frozen only on channel 2, so at 07:00 row 1 must show frozen and row 2 must still show
        // recorded.
        if (channel.ID == 2)
            row.Stretches << THealthStretch{THealthKind::Frozen, At(u"06:00"_s), At(u"08:00"_s), -52, {}};
        row.Titles << THealthTitle{At(u"06:00"_s), At(u"07:00"_s), u"Morning news"_s};
        return row;
    }
    int Loads = 0;
};

// The middle of a row's bar at a moment of the whole day.
QPoint BarPoint(const THealthDayView &view, int row, const QDateTime &moment)
{
    // The moment's share of the day picks the x across the bar area right of the names; e.g. 18:00
    // gives 64800 / 86400 = 0.75, so x = NameWidth + 0.75 * (width - NameWidth). The y skips the
    // row's title band and goes a quarter of the way into the bar.
    const double share = QDateTime(Day, QTime(0, 0)).secsTo(moment) / 86400.0;
    const int x = THealthDayView::NameWidth + int(share * (view.width() - THealthDayView::NameWidth));
    return {x, THealthDayView::RowTop(row) + THealthDayView::TitleHeight + THealthDayView::BarHeight / 4};
}

bool Near(QRgb a, const QColor &b)
{
    // Matches when the summed red, green and blue differences stay under 30, e.g. differences 10,
    // 10 and 9 give 29 and pass, so small shading drift does not fail a colour check.
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue()) < 30;
}

} // namespace

class TestHealthDay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsShowTheirColours_data();
    void rowsShowTheirColours();
    void toolTipTellsFaultAndLength();
    void clickAsksToPlayThere();
    void zoomsToAnHour();

private:
    TFakeSource FSource;
    std::unique_ptr<THealthDayWindow> FWindow;
    THealthDayView *FView = nullptr;
};

// Runs before each test function, so every test gets a new window on a freshly loaded day. The
// window is shown and exposed before ShowDay, and the spy is set up before ShowDay so a dayLoaded
// sent during the call is still counted. The view is found by its object name.
void TestHealthDay::init()
{
    FWindow = std::make_unique<THealthDayWindow>(FSource);
    FWindow->resize(1130, 700);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QSignalSpy loaded(FWindow.get(), &THealthDayWindow::dayLoaded);
    FWindow->ShowDay(Day);
    QVERIFY(loaded.wait(5000));
    FView = FWindow->findChild<THealthDayView *>(u"HealthDayView"_s);
    QVERIFY(FView);
}

void TestHealthDay::cleanup()
{
    // Destroys the window, and with it the view FView points to; init sets FView again before the
    // next test.
    FWindow.reset();
}

void TestHealthDay::rowsShowTheirColours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("at");
    // The kind travels as an int and is cast back to THealthKind when the colour is looked up.
    QTest::addColumn<int>("kind");
    QTest::newRow("recorded") << 0 << u"03:00"_s << int(THealthKind::Recorded);
    QTest::newRow("gap") << 0 << u"12:30"_s << int(THealthKind::Gap);
    QTest::newRow("frozen over the recording") << 1 << u"07:00"_s << int(THealthKind::Frozen);
    QTest::newRow("same moment, another channel") << 2 << u"07:00"_s << int(THealthKind::Recorded);
    QTest::newRow("last row") << 15 << u"20:00"_s << int(THealthKind::Recorded);
}

void TestHealthDay::rowsShowTheirColours()
{
    QFETCH(int, row);
    QFETCH(QString, at);
    QFETCH(int, kind);
    // Renders the view as it is now and reads the one pixel under the bar point.
    const QImage shot = FView->grab().toImage();
    const QPoint p = BarPoint(*FView, row, At(at));
    QVERIFY2(Near(shot.pixel(p), HealthColor(THealthKind(kind))),
             qPrintable(QColor(shot.pixel(p)).name()));
}

void TestHealthDay::toolTipTellsFaultAndLength()
{
    // At 06:30 on row 1 the point lies inside both channel 2's frozen stretch and the title, so
    // the tip should name both.
    const QPoint p = BarPoint(*FView, 1, At(u"06:30"_s));
    QHelpEvent help(QEvent::ToolTip, p, FView->mapToGlobal(p));
    QApplication::sendEvent(FView, &help);
    // Polls until the tip is shown, since it appears only after the event has been handled.
    QTRY_VERIFY(QToolTip::isVisible());
    const QString text = QToolTip::text();
    QVERIFY2(text.contains(u"Channel 2"_s), qPrintable(text));
    // The length of 06:00-08:00 is given as hours:minutes:seconds, followed by the stretch's
    // start.
    QVERIFY2(text.contains(u"frozen 2:00:00 from 06:00:00"_s), qPrintable(text));
    QVERIFY2(text.contains(u"Morning news"_s), qPrintable(text));
}

void TestHealthDay::clickAsksToPlayThere()
{
    QSignalSpy play(FWindow.get(), &THealthDayWindow::playRequested);
    // Row 4 is channel 5; 18:00 falls three quarters of the way across the bar.
    const QPoint p = BarPoint(*FView, 4, At(u"18:00"_s));
    QTest::mouseClick(FView, Qt::LeftButton, Qt::NoModifier, p);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.at(0).at(0).toString(), u"Channel 5"_s);
    const QDateTime moment = play.at(0).at(1).toDateTime();
    // Up to 120 s of slack, because the click lands on a whole pixel that covers a span of time.
    QVERIFY2(qAbs(moment.secsTo(At(u"18:00"_s))) <= 120, qPrintable(moment.toString()));
}

void TestHealthDay::zoomsToAnHour()
{
    auto *bar = FWindow->findChild<QScrollBar *>(u"sbHealthTime"_s);
    QVERIFY(bar);
    const QPoint p = BarPoint(*FView, 1, At(u"07:00"_s));
    // Eight wheel steps of 120 angle units each, all at 07:00 on row 1, must zoom the view from
    // the whole day down to exactly one hour.
    for (int i = 0; i < 8; ++i) {
        QWheelEvent wheel(p, FView->mapToGlobal(p), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(FView, &wheel);
    }
    // An hour across, still around 07:00, and the frozen stretch fills the row's bar.
    QCOMPARE(FView->WindowSeconds(), qint64(3600));
    // The shown hour still contains 07:00, the moment under the wheel.
    QVERIFY(FView->WindowStart() <= 7 * 3600 && FView->WindowStart() + 3600 >= 7 * 3600);
    // The scroll bar counts in seconds of the day: its page is the window length and its value the
    // window start.
    QCOMPARE(bar->pageStep(), 3600);
    QCOMPARE(bar->value(), int(FView->WindowStart()));
    const QImage shot = FView->grab().toImage();
    // Three pixels below the title band, inside row 1's bar; both ends of the shown hour lie
    // within the frozen 06:00-08:00.
    const int y = THealthDayView::RowTop(1) + THealthDayView::TitleHeight + 3;
    QVERIFY(Near(shot.pixel(THealthDayView::NameWidth + 5, y), HealthColor(THealthKind::Frozen)));
    QVERIFY(Near(shot.pixel(FView->width() - 5, y), HealthColor(THealthKind::Frozen)));
    // The scroll bar moves the hour shown.
    bar->setValue(12 * 3600);
    QCOMPARE(FView->WindowStart(), qint64(12 * 3600));
    const QImage later = FView->grab().toImage();
    QVERIFY(Near(later.pixel(THealthDayView::NameWidth + 5, y), HealthColor(THealthKind::Gap)));
}

QTEST_MAIN(TestHealthDay)
#include "tst_healthday.moc"
