// The track bar: mouse events as the position bar's owner uses them, ticks placed by
// value, the selection range painted on the groove, and a groove and a knob in every look.
#include "TestLooks.h"
#include "UMyTrackBar.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void SendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(w, &event);
}

// Whether two colours differ enough to be told apart on screen.
bool Distinct(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) >= 40;
}

} // namespace

class TestTrackBar : public QObject {
    Q_OBJECT

private slots:
    void mouseEventsAndTracking();
    void enterAndLeave();
    void ticksAndSelectionArePainted();
    void stretchesArePaintedUnderTheBar();
    void grooveAndKnobInEveryLook_data();
    void grooveAndKnobInEveryLook();
    void cleanup() { ApplyLook(QString()); }
};

void TestTrackBar::mouseEventsAndTracking()
{
    TMyTrackBar tbPosition(Qt::Horizontal);
    tbPosition.setRange(0, 1000);
    tbPosition.resize(300, 32);
    tbPosition.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tbPosition));

    // Wired as the main window wires the position bar.
    QList<bool> trackingDuringMoves;
    connect(&tbPosition, &TMyTrackBar::mouseDown, this,
            [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { tbPosition.Tracking = true; });
    connect(&tbPosition, &TMyTrackBar::mouseMove, this,
            [&](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
                trackingDuringMoves.append(tbPosition.Tracking);
            });
    connect(&tbPosition, &TMyTrackBar::mouseUp, this,
            [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { tbPosition.Tracking = false; });
    QSignalSpy down(&tbPosition, &TMyTrackBar::mouseDown);
    QSignalSpy move(&tbPosition, &TMyTrackBar::mouseMove);
    QSignalSpy up(&tbPosition, &TMyTrackBar::mouseUp);

    QVERIFY(!tbPosition.Tracking);
    SendMouse(&tbPosition, QEvent::MouseMove, {50, 16}, Qt::NoButton, Qt::NoButton);
    SendMouse(&tbPosition, QEvent::MouseButtonPress, {100, 16}, Qt::LeftButton, Qt::LeftButton,
              Qt::ShiftModifier);
    QVERIFY(tbPosition.Tracking);
    SendMouse(&tbPosition, QEvent::MouseMove, {150, 16}, Qt::NoButton, Qt::LeftButton);
    SendMouse(&tbPosition, QEvent::MouseMove, {200, 17}, Qt::NoButton, Qt::LeftButton);
    SendMouse(&tbPosition, QEvent::MouseButtonRelease, {210, 17}, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!tbPosition.Tracking);

    QCOMPARE(down.size(), 1);
    QCOMPARE(down.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(down.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    QCOMPARE(down.at(0).at(2).toPoint(), QPoint(100, 16));
    // Hover moves are reported too, with no button.
    QCOMPARE(move.size(), 3);
    QCOMPARE(move.at(0).at(0).value<Qt::MouseButtons>(), Qt::NoButton);
    QCOMPARE(move.at(2).at(0).value<Qt::MouseButtons>(), Qt::LeftButton);
    QCOMPARE(move.at(2).at(2).toPoint(), QPoint(200, 17));
    QCOMPARE(trackingDuringMoves, QList<bool>({false, true, true}));
    QCOMPARE(up.size(), 1);
    QCOMPARE(up.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(up.at(0).at(2).toPoint(), QPoint(210, 17));

    // A right click (marks) is reported and leaves the position alone.
    const int before = tbPosition.value();
    SendMouse(&tbPosition, QEvent::MouseButtonPress, {250, 16}, Qt::RightButton, Qt::RightButton);
    SendMouse(&tbPosition, QEvent::MouseButtonRelease, {250, 16}, Qt::RightButton, Qt::NoButton);
    QCOMPARE(down.size(), 2);
    QCOMPARE(down.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(up.size(), 2);
    QCOMPARE(tbPosition.value(), before);
}

void TestTrackBar::enterAndLeave()
{
    TMyTrackBar bar;
    QSignalSpy enter(&bar, &TMyTrackBar::mouseEnter);
    QSignalSpy leave(&bar, &TMyTrackBar::mouseLeave);
    QEnterEvent in(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&bar, &in);
    QEvent out(QEvent::Leave);
    QApplication::sendEvent(&bar, &out);
    QCOMPARE(enter.size(), 1);
    QCOMPARE(leave.size(), 1);
}

void TestTrackBar::ticksAndSelectionArePainted()
{
    TMyTrackBar tbPosition(Qt::Horizontal);
    tbPosition.setRange(0, 1000);
    tbPosition.setValue(0);
    tbPosition.setTickPosition(QSlider::TicksAbove);
    tbPosition.resize(400, 32);
    const QImage plain = tbPosition.grab().toImage();

    // A tick at a chunk start changes the picture only in the column of that value.
    tbPosition.addTick(500);
    QCOMPARE(tbPosition.ticks(), QList<int>{500});
    const QImage ticked = tbPosition.grab().toImage();
    QList<int> changedColumns;
    for (int x = 0; x < plain.width(); ++x) {
        for (int y = 0; y < plain.height(); ++y) {
            if (plain.pixel(x, y) != ticked.pixel(x, y)) {
                changedColumns.append(x);
                break;
            }
        }
    }
    QCOMPARE(changedColumns.size(), 1);
    QVERIFY2(qAbs(changedColumns.first() - 200) <= 3, qPrintable(QString::number(changedColumns.first())));
    tbPosition.clearTicks();
    QCOMPARE(tbPosition.grab().toImage(), plain);

    // The selection colours part of the groove, between its two ends only.
    tbPosition.SetSelStart(250);
    tbPosition.SetSelEnd(750);
    const QImage selected = tbPosition.grab().toImage();
    const QRgb highlight = tbPosition.palette().color(QPalette::Highlight).rgb();
    auto columnHas = [&](const QImage &image, int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == highlight)
                return true;
        }
        return false;
    };
    // Value 250 sits near x 103 and 750 near x 297 (handle half-width on either end).
    QVERIFY(columnHas(selected, 110));
    QVERIFY(columnHas(selected, 290));
    QVERIFY(!columnHas(selected, 50));
    QVERIFY(!columnHas(selected, 350));
    tbPosition.SetShowSelRange(false);
    QCOMPARE(tbPosition.grab().toImage(), plain);
}

// Where the recording has a gap or a fault: a coloured strip under the bar over just
// those values, its text as the tool tip there, and the bar's own picture otherwise kept.
void TestTrackBar::stretchesArePaintedUnderTheBar()
{
    TMyTrackBar tbPosition(Qt::Horizontal);
    tbPosition.setRange(0, 1000);
    tbPosition.resize(400, 32);
    const QImage plain = tbPosition.grab().toImage();
    const QColor gap(200, 30, 30);
    const QColor frozen(30, 60, 220);
    tbPosition.SetStretches({{250, 500, gap, u"gap 2:00"_s}, {600, 750, frozen, u"frozen 1:00"_s}});
    const QImage drawn = tbPosition.grab().toImage();
    auto columnHas = [&](int x, const QColor &colour) {
        for (int y = 0; y < drawn.height(); ++y) {
            if (!Distinct(drawn.pixel(x, y), colour.rgb()))
                return true;
        }
        return false;
    };
    // Value 250 sits near x 103, 500 near 200, 600 near 239, 750 near 297.
    QVERIFY(columnHas(120, gap));
    QVERIFY(columnHas(190, gap));
    QVERIFY(!columnHas(220, gap));
    QVERIFY(columnHas(260, frozen));
    QVERIFY(!columnHas(50, gap) && !columnHas(350, frozen));
    // Only below the groove: the knob and groove rows are as they were.
    const QStyleOptionSlider opt = [&] {
        QStyleOptionSlider o;
        o.initFrom(&tbPosition);
        o.orientation = Qt::Horizontal;
        o.minimum = 0;
        o.maximum = 1000;
        return o;
    }();
    const QRect groove = tbPosition.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &tbPosition);
    for (int y = 0; y <= groove.bottom(); ++y)
        QCOMPARE(drawn.pixel(150, y), plain.pixel(150, y));

    QCOMPARE(tbPosition.StretchTextAt({150, 28}), u"gap 2:00"_s);
    QCOMPARE(tbPosition.StretchTextAt({260, 5}), u"frozen 1:00"_s);
    QCOMPARE(tbPosition.StretchTextAt({350, 28}), QString());
    tbPosition.SetStretches({});
    QCOMPARE(tbPosition.grab().toImage(), plain);
}

void TestTrackBar::grooveAndKnobInEveryLook_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("ticks");
    // The main window's three bars as it sets them up, each in every look.
    struct Bar {
        const char *Name;
        int Minimum, Maximum, Value, Height;
        QSlider::TickPosition Ticks;
    };
    const Bar bars[] = {
        {"tbPosition", 0, 1000, 5, 32, QSlider::TicksAbove},
        {"tbspeed", -5, 7, 0, 0, QSlider::NoTicks},
        {"SoundLevel", 0, 100, 100, 0, QSlider::NoTicks},
    };
    const auto looks = Looks();
    QCOMPARE_GE(looks.size(), 4);
    for (const auto &look : looks)
        for (const Bar &bar : bars)
            QTest::addRow("%s, %s", qPrintable(look.first), bar.Name)
                << look.second << bar.Minimum << bar.Maximum << bar.Value << bar.Height
                << int(bar.Ticks);
}

void TestTrackBar::grooveAndKnobInEveryLook()
{
    QFETCH(QString, sheet);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, height);
    QFETCH(int, ticks);
    ApplyLook(sheet);
    // The main window's panel styles its video panels by a sheet of its own, which puts
    // every bar on it under a style sheet even in the built-in look.
    QWidget parent;
    parent.setStyleSheet(u"#PGM1, #PGM2 { background-color: black; }"_s);
    TMyTrackBar bar(Qt::Horizontal, &parent);
    bar.setRange(minimum, maximum);
    bar.setValue(value);
    bar.setTickPosition(QSlider::TickPosition(ticks));
    bar.ensurePolished();
    bar.resize(300, height > 0 ? height : bar.sizeHint().height());
    SaveShot(&bar);
    const QImage image = bar.grab().toImage();

    QStyleOptionSlider opt;
    opt.initFrom(&bar);
    opt.orientation = Qt::Horizontal;
    const int handle = bar.style()->pixelMetric(QStyle::PM_SliderLength, &opt, &bar);
    const int knob = QStyle::sliderPositionFromValue(minimum, maximum, value, bar.width() - handle)
                     + handle / 2;
    const QRgb background = image.pixel(0, 0);
    auto marked = [&](int x, int y) { return Distinct(image.pixel(x, y), background); };

    // A groove: one row marked all along the bar away from the knob.
    QList<int> columns;
    for (int x = handle / 2 + 2; x < image.width() - handle / 2 - 2; x += 7)
        if (qAbs(x - knob) > handle)
            columns.append(x);
    QVERIFY(columns.size() > 20);
    bool groove = false;
    for (int y = 0; y < image.height() && !groove; ++y)
        groove = std::all_of(columns.cbegin(), columns.cend(), [&](int x) { return marked(x, y); });
    QVERIFY2(groove, "no groove");
    // A knob where the value sits: it changes the groove's column well beyond its edges.
    int knobRows = 0;
    for (int y = 0; y < image.height(); ++y)
        knobRows += Distinct(image.pixel(knob, y), image.pixel(columns.constFirst(), y));
    QVERIFY2(knobRows >= 6, "no knob");
}

QTEST_MAIN(TestTrackBar)
#include "tst_trackbar.moc"
