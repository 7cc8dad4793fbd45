// `tessaly info` run as a process on a file made by ffmpeg, a missing file and bad usage.
#include <QDir>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Result of one CLI run; ExitCode stays -1 and both texts stay empty when the process times out or
// crashes.
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Args are passed as given, subcommand included; stdout and stderr are read only after a normal
// exit.
TRun Run(const QStringList &args)
{
    TRun run;
    QProcess p;
    p.start(qEnvironmentVariable("TESSALY_CLI"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = p.exitCode();
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace

class TestInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printsRows();
    void failures_data();
    void failures();

private:
    QString FDir;
    QString FFile;
};

void TestInfo::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("TESSALY_CLI")), "TESSALY_CLI is not set");
    // TESSALY_TEST_TMP, when set, is used as the folder itself; the ffmpeg -y flag below
    // overwrites a clip left from an earlier run.
    FDir = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath() + u"/tst_info"_s);
    QVERIFY(QDir().mkpath(FDir));
    FFile = FDir + u"/-clip.ts"_s; // a leading '-' must still be read as a name after "--"
    QProcess ffmpeg;
    // One second of a 160x120, 25 fps test pattern with a 1000 Hz tone at 48000 Hz, coded as
    // MPEG-2 video and 128k MP2 audio in MPEG-TS: the values printsRows reads back.
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"testsrc=size=160x120:rate=25"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"sine=frequency=1000:sample_rate=48000"_s, u"-t"_s, u"1"_s, u"-c:v"_s,
                  u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s, u"-b:a"_s, u"128k"_s, u"-f"_s,
                  u"mpegts"_s, FFile});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    // mkfifo fails when the path already exists, so a FIFO from an earlier run is removed first.
    QFile::remove(FDir + u"/fifo.ts"_s);
    QCOMPARE(mkfifo(QFile::encodeName(FDir + u"/fifo.ts"_s).constData(), 0600), 0);
}

void TestInfo::printsRows()
{
    const TRun run = Run({u"info"_s, u"--"_s, FFile});
    // The clip must print without anything on standard error.
    QCOMPARE(run.Err, QString());
    QCOMPARE(run.ExitCode, 0);
    const QStringList lines = run.Out.split(u'\n');
    // Splitting on '\n' leaves an empty last element only when the output ends with a line break.
    QCOMPARE(lines.last(), QString()); // ends with a line break
    QCOMPARE(lines.at(0), u"FileName:"_s);
    QCOMPARE(lines.at(1), u"ID: "_s + FFile);
    QVERIFY2(lines.at(2).startsWith(u"File Size: "_s) && lines.at(2).endsWith(u" KB"_s),
             qPrintable(lines.at(2)));
    QVERIFY2(lines.at(3).startsWith(u"File Duration: 00:00:01."_s), qPrintable(lines.at(3)));
    // Property rows are indented by twelve spaces; stream headings are not.
    const QString in = QString(12, u' ');
    QCOMPARE(lines.at(4), u"Stream #0: Video"_s);
    QCOMPARE(lines.at(6), in + u"Video Frame Rate: 25"_s);
    // Rows without a fixed place are checked by presence, not by index.
    QVERIFY(lines.contains(in + u"Frame size(W X H): 160 x 120"_s));
    QVERIFY(lines.contains(in + u"Display Aspect Ratio: 4/3"_s));
    QVERIFY(lines.contains(u"Stream #1: Audio"_s));
    QVERIFY(lines.contains(in + u"Audio Sample Rate: 48000 hz"_s));
    // lines.size() - 2 is the last row, since the final element is the empty string after the
    // closing break.
    QCOMPARE(lines.at(lines.size() - 2), in + u"Audio Bit Rate: 128 kb"_s);
}

void TestInfo::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    // A missing file exits with 1 and quotes the system error text.
    QTest::newRow("missing file") << QStringList{u"info"_s, u"/nonexistent/a.ts"_s} << 1
                                  << u"tessaly info: cannot open '/nonexistent/a.ts': No such file or directory"_s;
    // Argument mistakes exit with 2.
    QTest::newRow("no file") << QStringList{u"info"_s} << 2 << u"no file given"_s;
    // Nobody writes to it: a probe would wait for ever.
    QTest::newRow("a FIFO") << QStringList{u"info"_s, FDir + u"/fifo.ts"_s} << 1
                            << u"cannot open '%1': not a regular file"_s.arg(FDir + u"/fifo.ts"_s);
    QTest::newRow("two files") << QStringList{u"info"_s, u"a.ts"_s, u"b.ts"_s} << 2
                               << u"too many arguments"_s;
    QTest::newRow("unknown option") << QStringList{u"info"_s, u"--deep"_s, u"a.ts"_s} << 2
                                    << u"unknown option '--deep'"_s;
}

void TestInfo::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const TRun run = Run(args);
    QCOMPARE(run.ExitCode, exitCode);
    // A failure prints nothing on standard output.
    QCOMPARE(run.Out, QString());
    // contains() lets the message carry a prefix such as "tessaly info: ".
    QVERIFY2(run.Err.contains(error), qPrintable(run.Err));
}

QTEST_GUILESS_MAIN(TestInfo)
#include "tst_info.moc"
