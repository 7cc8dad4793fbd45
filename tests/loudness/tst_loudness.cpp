// The measurement against references made in the style of EBU Tech 3341/3342: tones of
// known level cut into archive chunks (MPEG-TS with a picture), measured as the archive
// is, across chunk boundaries, and placed on the seconds of a day.
#include "LoudnessMedia.h"
#include "ULoudnessMeasure.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;


class TestLoudness : public QObject {
    Q_OBJECT
private slots:
    void references_data();
    void references();
    void rangeInsideChunks();
    void dayPlacesSeconds();
    void cancelStops();
};

void TestLoudness::references_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("integrated");
    QTest::addColumn<double>("range");    // NaN: not checked
    QTest::addColumn<double>("truePeak"); // NaN: not checked
    const double none = std::nan("");
    const auto tone = [](double db) { return Amp(db) + u"*sin(2*PI*1000*t)"_s; };
    // PCM in the transport stream, so that the reference is exact.
    const QString pcm = u"s302m"_s;
    QTest::newRow("stereo -23 dBFS, 20 s") << pcm << QStringList{tone(-23), tone(-23)} << 20.0 << -23.0 << none << -23.0;
    QTest::newRow("stereo -33 dBFS, 20 s") << pcm << QStringList{tone(-33), tone(-33)} << 20.0 << -33.0 << none << -33.0;
    // Mean power of 20 s at -20 and 10 s at -30 dBFS: 10 log10((20e-2 + 10e-3) / 30); the
    // -30 part passes the relative gate (-31.5). Loudness range: the two levels, 10 LU.
    const QString steps = Steps({{-20, 10}, {-30, 10}, {-20, 10}});
    QTest::newRow("-20/-30/-20 dBFS steps") << pcm << QStringList{steps, steps} << 30.0 << 10 * std::log10(0.21 / 30)
                                            << 10.0 << -20.0;
    const QString gated = Steps({{-26, 20}, {-20, 20.1}, {-26, 20}});
    QTest::newRow("-26/-20/-26 dBFS (Tech 3341 case 5)") << pcm << QStringList{gated, gated} << 60.1 << -23.0 << none
                                                         << none;
    // A quarter of the sampling rate at 45 degrees: every sample is 3 dB below the
    // waveform's peak, which only an oversampling meter sees.
    const QString between = Amp(-6) + u"*sin(2*PI*12000*t+PI/4)"_s;
    QTest::newRow("true peak between samples") << pcm << QStringList{between, between} << 10.0 << none << none << -6.0;
    // As the recorders write it: MP2, and AC-3 for 5.1. A lossy codec moves the peaks
    // (MP2 adds about 0.5 dB of true peak to a tone), not the loudness.
    QTest::newRow("MP2, stereo -23 dBFS") << u"mp2"_s << QStringList{tone(-23), tone(-23)} << 20.0 << -23.0 << none
                                          << none;
    // Five full-band channels at -28, -28, -24, -30, -30 dBFS and a silent LFE (case 6).
    QTest::newRow("AC-3 5.1 (Tech 3341 case 6)")
        << u"ac3"_s << QStringList{tone(-28), tone(-28), tone(-24), u"0"_s, tone(-30), tone(-30)} << 20.0 << -23.0
        << none << none;
}

void TestLoudness::references()
{
    QFETCH(QString, codec);
    QFETCH(QStringList, channels);
    QFETCH(double, seconds);
    QFETCH(double, integrated);
    QFETCH(double, range);
    QFETCH(double, truePeak);
    const QString dir = TmpDir(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u'/'));
    // 6-second chunks, so that the measurement runs across several boundaries.
    const QStringList chunks = MakeChunks(dir, channels, seconds, 6, codec);
    QVERIFY(chunks.size() >= 2);
    const TRangeLoudness r = MeasureRange(chunks, 0, 0);
    QCOMPARE(r.Status, TLoudnessStatus::Measured);
    QVERIFY2(std::abs(r.Seconds - seconds) < 0.1, qPrintable(QString::number(r.Seconds)));
    if (!std::isnan(integrated))
        QVERIFY2(std::abs(r.Integrated - integrated) <= 0.1,
                 qPrintable(u"integrated %1, expected %2"_s.arg(r.Integrated).arg(integrated)));
    if (!std::isnan(range))
        QVERIFY2(std::abs(r.Range - range) <= 1.0, qPrintable(u"range %1, expected %2"_s.arg(r.Range).arg(range)));
    if (!std::isnan(truePeak))
        QVERIFY2(std::abs(r.TruePeak - truePeak) <= 0.2,
                 qPrintable(u"true peak %1, expected %2"_s.arg(r.TruePeak).arg(truePeak)));
}

// A range that starts inside one chunk and ends inside another measures that part only:
// -30 dBFS from 10 to 20 s between -20 dBFS, range 11..19 s.
void TestLoudness::rangeInsideChunks()
{
    const QString steps = Steps({{-20, 10}, {-30, 10}, {-20, 10}});
    const QStringList chunks = MakeChunks(TmpDir(u"range"_s), {steps, steps}, 30, 4);
    QVERIFY(chunks.size() >= 5);
    const TRangeLoudness r = MeasureRange(chunks, 11, 8);
    QCOMPARE(r.Status, TLoudnessStatus::Measured);
    QVERIFY2(std::abs(r.Seconds - 8) < 0.05, qPrintable(QString::number(r.Seconds)));
    QVERIFY2(std::abs(r.Integrated + 30) <= 0.1, qPrintable(QString::number(r.Integrated)));
}

// The chunks of a day placed by their ends: a gap stays empty, the loud part lands on
// its seconds.
void TestLoudness::dayPlacesSeconds()
{
    const QString steps = Steps({{-30, 10}, {-20, 10}});
    const QStringList chunks = MakeChunks(TmpDir(u"day"_s), {steps, steps}, 20, 10);
    QCOMPARE(chunks.size(), 2);
    const QDateTime midnight(QDate(2026, 3, 1), QTime(0, 0));
    // The first chunk ends at 01:00:10, the second, after a gap of 50 s, at 01:01:10.
    const QList<TDayChunk> day{{chunks.at(0), midnight.addSecs(3610)}, {chunks.at(1), midnight.addSecs(3670)}};
    const TDayLoudness d = MeasureDay(midnight, midnight.addDays(1), day);
    QCOMPARE(d.Status, TLoudnessStatus::Measured);
    QCOMPARE(d.ShortTerm.size(), size_t(86400));
    QVERIFY(!d.HasValue(3599));
    QVERIFY(d.HasValue(3600));
    QVERIFY(d.HasValue(3609));
    QVERIFY(!d.HasValue(3610));
    QVERIFY(!d.HasValue(3659));
    QVERIFY(d.HasValue(3660));
    QVERIFY(!d.HasValue(3670));
    // Three seconds in, the short-term window holds one level only.
    QVERIFY2(std::abs(d.ShortTerm[3605] + 30) <= 0.1, qPrintable(QString::number(d.ShortTerm[3605])));
    QVERIFY2(std::abs(d.ShortTerm[3665] + 20) <= 0.1, qPrintable(QString::number(d.ShortTerm[3665])));
}

void TestLoudness::cancelStops()
{
    const QString tone = Amp(-23) + u"*sin(2*PI*1000*t)"_s;
    const QStringList chunks = MakeChunks(TmpDir(u"cancel"_s), {tone, tone}, 12, 4);
    QVERIFY(chunks.size() >= 2);
    std::atomic<bool> cancel{false};
    double last = 0;
    TLoudnessControl control;
    control.Cancel = &cancel;
    control.Progress = [&](double fraction) {
        last = fraction;
        cancel = true;
    };
    QCOMPARE(MeasureRange(chunks, 0, 0, control).Status, TLoudnessStatus::Cancelled);
    QVERIFY(last < 1.0);
    // Progress reaches the end when nobody cancels.
    cancel = false;
    control.Progress = [&](double fraction) { last = fraction; };
    QCOMPARE(MeasureRange(chunks, 0, 0, control).Status, TLoudnessStatus::Measured);
    QCOMPARE(last, 1.0);
}

QTEST_GUILESS_MAIN(TestLoudness)
#include "tst_loudness.moc"
