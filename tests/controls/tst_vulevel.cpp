// Level arithmetic of the audio meters: decibel scale and smoothing, buffer peaks,
// dBFS levels from the player.
#include "VULevel.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestVULevel : public QObject {
    Q_OBJECT

private slots:
    void rawToDBFS_data();
    void rawToDBFS();
    void silenceFallsOneEleventhPerBuffer();
    void roundsHalvesToEven();
    void bufferPeaks_data();
    void bufferPeaks();
    void dbfsToMagnitude_data();
    void dbfsToMagnitude();
};

void TestVULevel::rawToDBFS_data()
{
    QTest::addColumn<int>("dbfs");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    // Magnitudes: 2068 is -24 dBFS, 8231 is -12 dBFS, 130 is -48 dBFS.
    QTest::newRow("48: full scale") << 48 << 32767 << 48;
    QTest::newRow("48: -32768 counts as full") << 48 << 32768 << 48;
    QTest::newRow("48: -24 dBFS") << 48 << 2068 << 24;
    // Traced: 8231 is −12 dBFS, and 48 − 12 gives 36.
    QTest::newRow("48: -12 dBFS") << 48 << 8231 << 36;
    QTest::newRow("48: -48 dBFS") << 48 << 130 << 0;
    // Values below the bottom of the scale are clamped to 0 rather than shown negative.
    QTest::newRow("48: far below the range") << 48 << 1 << 0;
    QTest::newRow("48: silence") << 48 << 0 << 0;
    QTest::newRow("24: full scale") << 24 << 32767 << 24;
    QTest::newRow("24: -12 dBFS") << 24 << 8231 << 12;
    QTest::newRow("24: -24 dBFS") << 24 << 2068 << 0;
    QTest::newRow("96: full scale") << 96 << 32767 << 96;
    QTest::newRow("96: -48 dBFS") << 96 << 130 << 48;
    // Traced: 20·log10(1/32767) is about −90.3 dBFS, and 96 − 90.3 = 5.7 rounds to 6.
    QTest::newRow("96: smallest sample") << 96 << 1 << 6;
}

void TestVULevel::rawToDBFS()
{
    QFETCH(int, dbfs);
    QFETCH(int, value);
    QFETCH(int, expected);
    const TDbfsGroup group = DbfsGroup(dbfs);
    // Starting from a smoothed value of 0 makes every row a rise, which the meter takes at once,
    // so no smoothing shows.
    double last = 0;
    QCOMPARE(RawToDBFS(value, group.MaxValue, group.R2, last), expected);
}

void TestVULevel::silenceFallsOneEleventhPerBuffer()
{
    const TDbfsGroup g = DbfsGroup(48);
    double last = 0;
    QCOMPARE(RawToDBFS(32767, g.MaxValue, g.R2, last), 48);
    // The smoothed 96 (48 + R2) moves one eleventh of the way to 0 per buffer: 87.3, 79.3 ...
    const QList<int> expected = {39, 31, 24, 18, 12, 6, 1, 0, 0};
    QList<int> seen;
    for (int i = 0; i < expected.size(); ++i)
        seen.append(RawToDBFS(0, g.MaxValue, g.R2, last));
    QCOMPARE(seen, expected);
    // A rise is taken at once.
    QCOMPARE(RawToDBFS(2068, g.MaxValue, g.R2, last), 24);
    // A fall to a quieter but audible level also glides.
    QCOMPARE(RawToDBFS(130, g.MaxValue, g.R2, last), 22);
}

void TestVULevel::roundsHalvesToEven()
{
    QCOMPARE(RoundHalfEven(0.5), 0);
    QCOMPARE(RoundHalfEven(1.5), 2);
    QCOMPARE(RoundHalfEven(2.5), 2);
    QCOMPARE(RoundHalfEven(2.5000001), 3);
    // Ties go to the even neighbour on both sides of zero; anything past the tie rounds away from
    // it.
    QCOMPARE(RoundHalfEven(-1.5), -2);
}

void TestVULevel::bufferPeaks_data()
{
    QTest::addColumn<QList<qint16>>("samples");
    QTest::addColumn<int>("byteSize"); // -1: all samples
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");

    QTest::newRow("stereo") << QList<qint16>{100, -200, -300, 50} << -1 << 2 << 300 << 200;
    QTest::newRow("mono drives left only") << QList<qint16>{100, -32767, 5} << -1 << 1 << 32767 << 0;
    QTest::newRow("left-only full scale") << QList<qint16>{32767, 0, -32767, 0} << -1 << 2 << 32767 << 0;
    // A qint16 peak of −32768 would not fit after negation, so the result is expected in a wider
    // int as 32768.
    QTest::newRow("-32768 stays positive") << QList<qint16>{-32768, -32768} << -1 << 2 << 32768 << 32768;
    // Traced: the even positions hold 1, 30, 5, 7, so left is 30; the odd positions hold 2, 4, 60,
    // 8, so right is 60.
    QTest::newRow("four channels: even left, odd right")
        << QList<qint16>{1, 2, 30, 4, 5, 60, 7, 8} << -1 << 4 << 30 << 60;
    // Traced: 6 bytes are three samples, which make one whole stereo frame plus one leftover
    // sample, so 999 is never read.
    QTest::newRow("incomplete last frame ignored") << QList<qint16>{1, 2, 999} << 6 << 2 << 1 << 2;
    // Traced: 7 bytes make three whole samples, and only the first frame (10, 20) is complete.
    QTest::newRow("odd byte size") << QList<qint16>{10, 20, 30, 40} << 7 << 2 << 10 << 20;
    QTest::newRow("empty") << QList<qint16>{} << -1 << 2 << 0 << 0;
    // Zero channels must give zero peaks, not a division by zero.
    QTest::newRow("no channels") << QList<qint16>{5, 6} << -1 << 0 << 0 << 0;
}

void TestVULevel::bufferPeaks()
{
    QFETCH(QList<qint16>, samples);
    QFETCH(int, byteSize);
    QFETCH(int, channels);
    QFETCH(int, left);
    QFETCH(int, right);
    // A negative byteSize in the data stands for two bytes per sample over the whole list.
    const qsizetype bytes = byteSize < 0 ? samples.size() * 2 : byteSize;
    const TPeaks peaks = BufferPeaks(samples.constData(), bytes, channels);
    QCOMPARE(peaks.Left, left);
    QCOMPARE(peaks.Right, right);
}

void TestVULevel::dbfsToMagnitude_data()
{
    QTest::addColumn<double>("dbfs");
    QTest::addColumn<int>("magnitude");
    QTest::addColumn<int>("meter48"); // what a DBFS 48 meter shows for it

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("silence (-inf)") << -inf << 0 << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << 0;
    QTest::newRow("0 dBFS") << 0.0 << 32767 << 48;
    QTest::newRow("over full scale") << 3.0 << 32767 << 48;
    // Traced: −6.0206 dBFS is half of 32767, which is 16383.5, rounded to 16384. On a 48 meter it
    // shows 48 − 6.02, which rounds to 42.
    QTest::newRow("-6.0206 dBFS") << -6.0206 << 16384 << 42;
    QTest::newRow("-24 dBFS") << -24.0 << 2068 << 24;
    // Traced: 32767·10^−6 is about 0.03, which rounds to 0.
    QTest::newRow("-120 dBFS") << -120.0 << 0 << 0;
}

void TestVULevel::dbfsToMagnitude()
{
    QFETCH(double, dbfs);
    QFETCH(int, magnitude);
    QFETCH(int, meter48);
    QCOMPARE(DbfsToMagnitude(dbfs), magnitude);
    const TDbfsGroup g = DbfsGroup(48);
    double last = 0;
    // Feeds the magnitude back through the meter, so both conversions are checked to agree.
    QCOMPARE(RawToDBFS(DbfsToMagnitude(dbfs), g.MaxValue, g.R2, last), meter48);
}

QTEST_GUILESS_MAIN(TestVULevel)
#include "tst_vulevel.moc"
