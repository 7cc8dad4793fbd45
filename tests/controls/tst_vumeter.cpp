// The level meter: decibel ranges, peak hold and fall, sinking without audio, and the
// bars as painted.
#include "VULevel.h"
#include "VUMeter.h"

#include <QTest>

#include <cmath>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb DimRed = qRgb(85, 0, 0);
const QRgb DimGreen = qRgb(0, 85, 0);
const QRgb Yellow = qRgb(255, 255, 0);

// Colour in the middle of vertical bar i (1 = top).
QRgb BarPixel(const TVUMeter &meter, int i)
{
    return meter.BitMap.pixel(meter.width() / 2, (i - 1) * meter.BarSize() + 3);
}

// A meter with a clock the test moves by hand; the timer is driven by TimerTick.
struct TSteppedMeter {
    qint64 Now = 1000000;
    TVUMeter Meter;
    TSteppedMeter() { Meter.SetClock([this] { return Now; }); }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            Now += TVUMeter::TimerInterval;
            Meter.TimerTick();
        }
    }
};

} // namespace

class TestVUMeter : public QObject {
    Q_OBJECT

private slots:
    void dbfsGroups_data();
    void dbfsGroups();
    void peakHoldsOneSecondThenFalls();
    void levelSinksOnlyWithoutAudio();
    void barsOfTallMeter();
    void leftOnlySignal();
    void horizontalFillsFromTheLeft();
};

void TestVUMeter::dbfsGroups_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("dbfs");
    QTest::addColumn<int>("breakPos");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("minus12"); // meter value of a -12 dBFS peak

    QTest::newRow("24") << 24 << 24 << 55 << 24 << 12;
    QTest::newRow("48") << 48 << 48 << 28 << 48 << 36;
    QTest::newRow("96") << 96 << 96 << 14 << 96 << 84;
    QTest::newRow("60 gives 48") << 60 << 48 << 28 << 48 << 36;
    QTest::newRow("0 gives 48") << 0 << 48 << 28 << 48 << 36;
}

void TestVUMeter::dbfsGroups()
{
    QFETCH(int, set);
    TVUMeter meter;
    meter.RawToDBFS(32767); // leaves smoothing state behind
    meter.SetDBFS(set);
    QTEST(meter.DBFS(), "dbfs");
    QTEST(meter.BreakPos(), "breakPos");
    QTEST(meter.MaxValue(), "maxValue");
    QCOMPARE(meter.FLastPosition, 0.0);
    QTEST(meter.RawToDBFS(8231), "minus12");
}

void TestVUMeter::peakHoldsOneSecondThenFalls()
{
    TSteppedMeter m;
    m.Meter.SetDBFS(48);
    m.Meter.SetPosition(48);
    m.Meter.SetPosition(20); // a quieter buffer neither lowers nor re-arms the marker
    QCOMPARE(m.Meter.OldMax(), 48);

    m.Tick(40); // one second
    QCOMPARE(m.Meter.OldMax(), 48);
    m.Tick();
    QCOMPARE(m.Meter.OldMax(), 47);
    m.Tick(40); // then 40 steps a second
    QCOMPARE(m.Meter.OldMax(), 7);

    // A louder level during the fall holds again for a second.
    m.Meter.SetPosition(30);
    QCOMPARE(m.Meter.OldMax(), 30);
    m.Tick(40);
    QCOMPARE(m.Meter.OldMax(), 30);
    m.Tick(100);
    QCOMPARE(m.Meter.OldMax(), 0);
}

void TestVUMeter::levelSinksOnlyWithoutAudio()
{
    TSteppedMeter m;
    m.Meter.SetDBFS(48);
    // Audio keeps coming: the bar stays.
    for (int i = 0; i < 80; ++i) {
        m.Meter.SetPosition(40);
        m.Tick();
    }
    QCOMPARE(m.Meter.Position(), 40);

    // Audio stops (the last level came one tick ago): once more than a second has
    // passed the bar sinks one step per tick, down to 0.
    m.Tick(39);
    QCOMPARE(m.Meter.Position(), 40);
    m.Tick();
    QCOMPARE(m.Meter.Position(), 39);
    m.Tick(10);
    QCOMPARE(m.Meter.Position(), 29);
    m.Tick(100);
    QCOMPARE(m.Meter.Position(), 0);
}

void TestVUMeter::barsOfTallMeter()
{
    TSteppedMeter m;
    m.Meter.resize(15, 469);
    m.Meter.SetDBFS(48);
    m.Meter.SetPosition(48);
    m.Tick();
    QCOMPARE(m.Meter.BarCount(), 116);
    QCOMPARE(m.Meter.BitMap.size(), QSize(15, 469));

    // Full level: the peak marker sits on bar 1, 2 ... 31 are red, the rest green.
    QCOMPARE(BarPixel(m.Meter, 1), Yellow);
    for (int i = 2; i <= 116; ++i)
        QCOMPARE(BarPixel(m.Meter, i), i <= 31 ? Red : Green);
    QCOMPARE(m.Meter.BitMap.pixel(0, 100), qRgb(0, 0, 0)); // border

    // Half level (after the hold): the lower 58 bars are lit, the upper ones dimmed.
    TSteppedMeter h;
    h.Meter.resize(15, 469);
    h.Meter.SetDBFS(48);
    h.Meter.SetPosition(24);
    h.Tick();
    for (int i = 1; i <= 116; ++i) {
        const QRgb expected = i <= 31 ? DimRed : i <= 58 ? DimGreen : Green;
        if (i == 59) // (48 - 24) x 4 x 116 / 48 = 232: the marker covers bar 59
            QCOMPARE(BarPixel(h.Meter, i), Yellow);
        else
            QCOMPARE(BarPixel(h.Meter, i), expected);
    }
}

void TestVUMeter::leftOnlySignal()
{
    // A full-scale tone on the left channel only: every bar of the left meter, none of
    // the right.
    QList<qint16> samples;
    for (int i = 0; i < 480; ++i) {
        samples.append(qint16(32767 * std::sin(i * 2 * M_PI / 48)));
        samples.append(0);
    }
    TVUMeter vumLeft;
    TVUMeter vumRigth;
    for (TVUMeter *meter : {&vumLeft, &vumRigth}) {
        meter->resize(15, 469);
        meter->SetDBFS(48);
    }
    const TPeaks peaks = BufferPeaks(samples.constData(), samples.size() * 2, 2);
    vumLeft.SetPosition(vumLeft.RawToDBFS(peaks.Left));
    vumRigth.SetPosition(vumRigth.RawToDBFS(peaks.Right));
    vumLeft.TimerTick();
    vumRigth.TimerTick();
    QCOMPARE(vumLeft.Position(), 48);
    QCOMPARE(vumRigth.Position(), 0);
    int litLeft = 0;
    int litRight = 0;
    for (int i = 1; i <= vumLeft.BarCount(); ++i) {
        litLeft += vumLeft.InPos(i);
        litRight += vumRigth.InPos(i);
    }
    QCOMPARE(litLeft, 116);
    QCOMPARE(litRight, 0);
    QCOMPARE(BarPixel(vumRigth, 2), DimRed);
    QCOMPARE(BarPixel(vumRigth, 100), DimGreen);
}

void TestVUMeter::horizontalFillsFromTheLeft()
{
    TSteppedMeter m;
    m.Meter.SetOrientation(Qt::Horizontal);
    QCOMPARE(m.Meter.size(), QSize(152, 25));
    m.Meter.SetDBFS(48);
    m.Meter.SetPosition(24);
    m.Tick();
    QCOMPARE(m.Meter.BarCount(), 37);
    const int y = 12;
    auto pixel = [&](int i) { return m.Meter.BitMap.pixel((i - 1) * 4 + 3, y); };
    // L = round(37 / 100 x 50) = 18 lit from the left; R = round(37 / 100 x 28) = 10.
    QCOMPARE(pixel(1), Green);
    QCOMPARE(pixel(18), Green);
    QCOMPARE(pixel(20), DimGreen);
    QCOMPARE(pixel(27), DimGreen);
    QCOMPARE(pixel(28), DimRed);
    QCOMPARE(pixel(37), DimRed);
    // Marker at 24 x 4 x 37 / 48 = 74: columns 76 and 77, between bars 19 and 20.
    QCOMPARE(m.Meter.BitMap.pixel(77, y), Yellow);
}

QTEST_MAIN(TestVUMeter)
#include "tst_vumeter.moc"
