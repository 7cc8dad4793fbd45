// Black, frozen and silent stretches found in generated MPEG-2 chunks with planted faults,
// against where they were planted and where the ffmpeg program's own filters (same
// thresholds) put them: within one picture (40 ms) and 50 ms of sound.
#include "UConfig.h"
#include "UContentScan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// 70 s of moving test picture and tone: black 10-18 s, a still picture 25-45 s (coded
// as MPEG-2, so not the same from picture to picture), silence 50-58 s.
const QString Picture =
    u"testsrc2=size=320x240:rate=25:d=25[a];"
    "testsrc2=size=320x240:rate=25:d=0.04,loop=loop=499:size=1,setpts=N/25/TB[b];"
    "testsrc2=size=320x240:rate=25:d=25[c];"
    "[a][b][c]concat=n=3:v=1:a=0,drawbox=c=black:t=fill:enable='between(t,10,18)'[v]"_s;
const QString Sound = u"sine=frequency=700:sample_rate=48000:d=70,volume=enable='between(t,50,58)':volume=0,asetnsamples=n=1152:p=0[s]"_s;

struct TRef {
    double From = -1;
    double To = -1;
};

} // namespace

class TestContentScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stretches_data();
    void stretches();
    void nothingElseIsFound();
    void thresholdsComeFromTheSettings();

private:
    TRef Reference(const QString &kind) const;
    std::unique_ptr<QTemporaryDir> FDir;
    QStringList FChunks;
    QList<TContentStretch> FFound;
    QString FReferenceLog;
};

void TestContentScan::initTestCase()
{
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    FDir = std::make_unique<QTemporaryDir>(tmp + u"/content-XXXXXX"_s);
    const QString whole = FDir->filePath(u"whole.ts"_s);
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s,
                                 u"-filter_complex"_s, Picture + u";"_s + Sound,
                                 u"-map"_s, u"[v]"_s, u"-map"_s, u"[s]"_s,
                                 u"-c:v"_s, u"mpeg2video"_s, u"-b:v"_s, u"800k"_s, u"-g"_s, u"25"_s,
                                 u"-motion_est"_s, u"zero"_s,
                                 u"-c:a"_s, u"mp2"_s, u"-b:a"_s, u"128k"_s, u"-f"_s, u"mpegts"_s, whole});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QCOMPARE(ffmpeg.exitCode(), 0);

    // Three chunks cut at packet boundaries, as a recorder leaves them.
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const qsizetype packets = bytes.size() / 188;
    for (int i = 0; i < 3; ++i) {
        const qsizetype from = packets * i / 3 * 188;
        const qsizetype to = i == 2 ? bytes.size() : packets * (i + 1) / 3 * 188;
        const QString path = FDir->filePath(u"0000%1.mpg"_s.arg(i + 1));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.mid(from, to - from));
        FChunks << path;
    }

    QString error;
    FFound = ScanChunks(FChunks, TContentRules{}, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The reference: the ffmpeg program's filters with the same thresholds on the same bytes.
    const TContentRules r;
    QProcess reference;
    reference.setProcessChannelMode(QProcess::MergedChannels);
    reference.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-nostats"_s, u"-i"_s, whole, u"-vf"_s,
                                    u"blackdetect=d=%1:pic_th=%2:pix_th=%3,freezedetect=n=%4dB:d=%5"_s
                                        .arg(r.BlackSeconds).arg(r.BlackRatio).arg(r.BlackPixel)
                                        .arg(r.FreezeNoiseDb).arg(r.FreezeSeconds),
                                    u"-af"_s, u"silencedetect=n=%1dB:d=%2"_s.arg(r.SilenceNoiseDb).arg(r.SilenceSeconds),
                                    u"-f"_s, u"null"_s, u"-"_s});
    QVERIFY(reference.waitForFinished(120000));
    FReferenceLog = QString::fromUtf8(reference.readAll());
}

TRef TestContentScan::Reference(const QString &kind) const
{
    auto first = [this](const QString &pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(FReferenceLog);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const QString number = u"(-?[0-9.]+)"_s;
    if (kind == u"black"_s)
        return {first(u"black_start:"_s + number), first(u"black_end:"_s + number)};
    if (kind == u"frozen"_s)
        return {first(u"freeze_start: "_s + number), first(u"freeze_end: "_s + number)};
    return {first(u"silence_start: "_s + number), first(u"silence_end: "_s + number)};
}

void TestContentScan::stretches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("plantedFrom");
    QTest::addColumn<double>("plantedTo");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("black") << u"black"_s << 10.0 << 18.0 << 0.040;
    QTest::newRow("frozen MPEG-2 picture") << u"frozen"_s << 25.0 << 45.0 << 0.040;
    QTest::newRow("silent") << u"silent"_s << 50.0 << 58.0 << 0.050;
}

void TestContentScan::stretches()
{
    QFETCH(QString, kind);
    QFETCH(double, plantedFrom);
    QFETCH(double, plantedTo);
    QFETCH(double, tolerance);
    THealthKind wanted;
    QVERIFY(HealthKindFromName(kind, wanted));
    const auto it = std::find_if(FFound.cbegin(), FFound.cend(),
                                 [&](const TContentStretch &s) { return s.Kind == wanted; });
    QVERIFY2(it != FFound.cend(), qPrintable(kind + u" not found"_s));
    // Near where it was planted (the coder blurs the edges by a picture or two)...
    QVERIFY2(std::abs(it->From - plantedFrom) < 0.2, qPrintable(QString::number(it->From)));
    QVERIFY2(std::abs(it->To - plantedTo) < 0.2, qPrintable(QString::number(it->To)));
    // ...and where the ffmpeg program's filters put it.
    const TRef ref = Reference(kind);
    QVERIFY2(ref.From >= 0 && ref.To >= 0, qPrintable(FReferenceLog.right(2000)));
    QVERIFY2(std::abs(it->From - ref.From) <= tolerance + 1e-6,
             qPrintable(u"%1 vs %2"_s.arg(it->From).arg(ref.From)));
    QVERIFY2(std::abs(it->To - ref.To) <= tolerance + 1e-6, qPrintable(u"%1 vs %2"_s.arg(it->To).arg(ref.To)));
}

// The moving pictures and the tone around the faults are not taken for any.
void TestContentScan::nothingElseIsFound()
{
    QCOMPARE(FFound.size(), 3);
}

void TestContentScan::thresholdsComeFromTheSettings()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"TConfig.ini"_s);
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Health]\nSilenceSeconds=10\nFreezeNoise=-60\nBlackSeconds=9\n");
    f.close();
    TConfigFile config;
    config.Open(ini);
    const TContentRules rules = TContentRules::Read(config);
    QString error;
    const QList<TContentStretch> found = ScanChunks(FChunks, rules, error);
    // Silence and black are too short now; the coded still picture is above -60 dB.
    QCOMPARE(found.size(), 0);
}

QTEST_GUILESS_MAIN(TestContentScan)
#include "tst_contentscan.moc"
