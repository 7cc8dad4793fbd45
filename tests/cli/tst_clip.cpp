// `tessaly clip` across a chunk boundary of a tiny archive dated today, and two
// `tessaly jobs --once` processes on one jobs folder running its job only once.
#include "TestFiles.h"
#include "../convert/TestMedia.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The test functions share one small archive, made once in initTestCase under FRoot.
class TestClip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clip_data();
    void clip();
    void clipOnATerminal();
    void signalEndsTheExport_data();
    void signalEndsTheExport();
    void twoJobRunners_data();
    void twoJobRunners();
    void jobsOnceEndsOnUnsettledInputs();

private:
    // FRoot holds four run folders: ch, fifo, broken and gap. FCli is the tool's path from
    // TESSALY_CLI.
    QString FRoot;
    QString FCli;
};

namespace {

// Computed once, this date names every day folder and every --from/--to value.
const QDate Today = QDate::currentDate();

// The yyyy/MM/dd form is used in arguments and in the messages the rows expect.
QString Day()
{
    return Today.toString(u"yyyy/MM/dd"_s);
}

} // namespace

void TestClip::initTestCase()
{
    FCli = qEnvironmentVariable("TESSALY_CLI");
    QVERIFY2(QFile::exists(FCli), "TESSALY_CLI is not set");
    FRoot = TestTmpDir(u"archive"_s);
    // Three 2-second chunks ending at 10:00:02, 10:00:04 and 10:00:06.
    const QString run = FRoot + u"/ch/"_s + Today.toString(u"yyyyMMdd"_s) + u"/run"_s;
    QVERIFY(QDir().mkpath(run));
    const QStringList made = MakeChunks(run, 6, 2);
    QCOMPARE(made.size(), 3);
    for (int i = 0; i < made.size(); ++i) {
        const QString chunk = run + u"/000%1.mpg"_s.arg(i + 1);
        // The made files become 0001.mpg to 0003.mpg. Each last-write time is the chunk's end: i =
        // 0 gives 10:00:02.
        QVERIFY(QFile::rename(made.at(i), chunk));
        QVERIFY(SetLastWrite(chunk, QDateTime(Today, QTime(10, 0, 2 * (i + 1)))));
        // The same run with its middle chunk a FIFO that nobody writes.
        const QString piped = QString(chunk).replace(u"/ch/"_s, u"/fifo/"_s);
        QVERIFY(QDir().mkpath(QFileInfo(piped).absolutePath()));
        // Here the middle chunk becomes a FIFO. Opening it for reading would block because nothing
        // writes to it, and the row expects "is not a regular file".
        if (i == 1)
            QCOMPARE(mkfifo(QFile::encodeName(piped).constData(), 0600), 0);
        else
            QVERIFY(QFile::copy(chunk, piped));
        QVERIFY(SetLastWrite(piped, QDateTime(Today, QTime(10, 0, 2 * (i + 1)))));
        // The same run whose first chunk holds no media.
        const QString broken = QString(chunk).replace(u"/ch/"_s, u"/broken/"_s);
        QVERIFY(QDir().mkpath(QFileInfo(broken).absolutePath()));
        if (i == 0) {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // These 4096 identical bytes hold no media, so this first chunk cannot be read as one.
            f.write(QByteArray(4096, '\x5a'));
        } else {
            QVERIFY(QFile::copy(chunk, broken));
        }
        QVERIFY(SetLastWrite(broken, QDateTime(Today, QTime(10, 0, 2 * (i + 1)))));
    }
    // A run with a gap: the recorder stopped at 10:00:05 inside the middle chunk, whose end
    // time still says 10:00:08; the next chunk's media follows on seamlessly.
    const QString gapRun = FRoot + u"/gap/"_s + Today.toString(u"yyyyMMdd"_s) + u"/run"_s;
    QVERIFY(QDir().mkpath(gapRun));
    QVERIFY(MakeTestTs(gapRun + u"/whole.tsx"_s, 10));
    QVERIFY(RunFFmpeg({u"-i"_s, gapRun + u"/whole.tsx"_s, u"-c"_s, u"copy"_s, u"-f"_s, u"segment"_s,
                       u"-segment_times"_s, u"4,5"_s, u"-segment_format"_s, u"mpegts"_s, gapRun + u"/part%d.ts"_s}));
    QVERIFY(QFile::remove(gapRun + u"/whole.tsx"_s));
    // Part2 is 5 s long ending at 10:00:13, so it starts at 10:00:08. Part1 plays 10:00:04 to
    // 10:00:05, which leaves 10:00:05 to 10:00:08 empty.
    const QTime gapEnds[] = {QTime(10, 0, 4), QTime(10, 0, 8), QTime(10, 0, 13)};
    for (int i = 0; i < 3; ++i) {
        const QString chunk = gapRun + u"/000%1.mpg"_s.arg(i + 1);
        QVERIFY(QFile::rename(gapRun + u"/part%1.ts"_s.arg(i), chunk));
        QVERIFY(SetLastWrite(chunk, QDateTime(Today, gapEnds[i])));
    }
    QVERIFY(qAbs(MediaSeconds(gapRun + u"/0002.mpg"_s) - 1.0) < 0.2);
}

void TestClip::clip_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("says");
    const QString ch = u"ch"_s;
    // 10:00:01 to 10:00:04 spans chunks 1 and 2 for 3 s.
    QTest::newRow("copy across a boundary") << u"10:00:01"_s << u"10:00:04"_s << 0 << 0 << 3.0 << ch << false << QString();
    QTest::newRow("mp3 over three chunks") << u"10:00:00"_s << u"10:00:05"_s << 5 << 0 << 5.0 << ch << false << QString();
    // Finding nothing in the range exits 1, while a reversed range exits 2.
    QTest::newRow("no chunk there") << u"11:00:00"_s << u"11:00:05"_s << 0 << 1 << 0.0 << ch << false << QString();
    QTest::newRow("end before start") << u"10:00:04"_s << u"10:00:01"_s << 0 << 2 << 0.0 << ch << false << QString();
    // The run starts at 10:00:00 and ends at 10:00:06.
    const QString starts = u"the archive starts at "_s + Day() + u" 10:00:00"_s;
    const QString ends = u"the archive ends at "_s + Day() + u" 10:00:06"_s;
    QTest::newRow("from before the archive") << u"09:59:50"_s << u"10:00:03"_s << 0 << 1 << 0.0 << ch << false << starts;
    // With --partial only what exists is exported, 10:00:00 to 10:00:03 = 3 s, and the start
    // message is still printed.
    QTest::newRow("from before the archive, partial")
        << u"09:59:50"_s << u"10:00:03"_s << 5 << 0 << 3.0 << ch << true << starts;
    QTest::newRow("to after the archive") << u"10:00:04"_s << u"10:00:20"_s << 0 << 1 << 0.0 << ch << false << ends;
    // With --partial the clip runs from 10:00:03 to the archive's end at 10:00:06, which is 3 s.
    QTest::newRow("to after the archive, partial")
        << u"10:00:03"_s << u"10:00:20"_s << 5 << 0 << 3.0 << ch << true << ends;
    QTest::newRow("a FIFO among the chunks")
        << u"10:00:01"_s << u"10:00:05"_s << 0 << 1 << 0.0 << u"fifo"_s << false << u"is not a regular file"_s;
    // The middle chunk holds 10:00:04 to 10:00:05 although its time says 10:00:08.
    const QString gap = u"the archive has a gap from "_s + Day() + u" 10:00:05 to "_s + Day() + u" 10:00:08"_s;
    QTest::newRow("a gap in the range") << u"10:00:02"_s << u"10:00:09"_s << 0 << 1 << 0.0 << u"gap"_s << false << gap;
    // 10:00:02 to 10:00:05 is 3 s, and 10:00:08 to 10:00:09 adds 1 s, for 4 s in all.
    QTest::newRow("a gap in the range, partial")
        << u"10:00:02"_s << u"10:00:09"_s << 5 << 0 << 4.0 << u"gap"_s << true << gap;
    const QString gapAtStart = u"the archive has a gap from "_s + Day() + u" 10:00:06 to "_s + Day() + u" 10:00:08"_s;
    // The gap is reported from the range start, 10:00:06, and the partial clip runs 10:00:08 to
    // 10:00:10 = 2 s.
    QTest::newRow("the range starts in the gap") << u"10:00:06"_s << u"10:00:10"_s << 0 << 1 << 0.0 << u"gap"_s << false
                                                 << gapAtStart;
    QTest::newRow("the range starts in the gap, partial")
        << u"10:00:06"_s << u"10:00:10"_s << 5 << 0 << 2.0 << u"gap"_s << true << gapAtStart;
    // The range ends at 10:00:05, exactly where the gap begins. Nothing is reported, and 10:00:01
    // to 10:00:05 gives 4 s.
    QTest::newRow("a gap after the range") << u"10:00:01"_s << u"10:00:05"_s << 5 << 0 << 4.0 << u"gap"_s << false
                                           << QString();
    QTest::newRow("first chunk unreadable")
        << u"10:00:01"_s << u"10:00:04"_s << 0 << 1 << 0.0 << u"broken"_s << false << u"cannot be read"_s;
}

void TestClip::clip()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, format);
    QFETCH(int, exitCode);
    QFETCH(double, seconds);
    QFETCH(QString, folder);
    QFETCH(bool, partial);
    QFETCH(QString, says);
    // Each row writes into a folder named after its tag, with spaces turned into underscores.
    // Format 5 writes c.mp3 and the others write c.ts.
    const QString out = TestTmpDir(u"clip_%1"_s.arg(QString::fromLatin1(QTest::currentDataTag())).replace(u' ', u'_'))
                      + (format == 5 ? u"/c.mp3"_s : u"/c.ts"_s);
    QStringList args{u"clip"_s, u"--folder"_s, FRoot + u'/' + folder + u"/#Date"_s, u"--from"_s,
                     Day() + u' ' + from, u"--to"_s, Day() + u' ' + to, u"--format"_s,
                     QString::number(format), u"--bitrate"_s, u"64"_s, u"-o"_s, out};
    if (partial)
        args << u"--partial"_s;
    QProcess p;
    p.start(FCli, args);
    QVERIFY(p.waitForFinished(60000));
    // Both streams are joined, so the expected text may appear in either.
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(p.exitCode() == exitCode, qPrintable(said));
    QVERIFY2(said.contains(says), qPrintable(said));
    // A failed export must leave no output file behind.
    if (exitCode != 0)
        QVERIFY(!QFile::exists(out));
    if (exitCode == 0) {
        QVERIFY2(said.contains(u"Done"_s) && said.contains(u"Completed at "_s), qPrintable(said));
        QVERIFY2(qAbs(MediaSeconds(out) - seconds) < 0.6, qPrintable(QString::number(MediaSeconds(out))));
        // Never over an existing file.
        QProcess again;
        // Running the same arguments again must refuse to overwrite the file: exit 1, with "
        // already Exist!" on standard error.
        again.start(FCli, p.arguments());
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 1);
        QVERIFY(again.readAllStandardError().contains(" already Exist!"));
    }
}

// Under `script` standard output is a terminal: one bar redrawn in place, no line per step.
void TestClip::clipOnATerminal()
{
    const QString out = TestTmpDir(u"clip_terminal"_s) + u"/c.mp3"_s;
    QStringList words{FCli, u"clip"_s, u"--folder"_s, FRoot + u"/ch/#Date"_s, u"--from"_s, Day() + u" 10:00:00"_s,
                      u"--to"_s, Day() + u" 10:00:05"_s, u"--format"_s, u"5"_s, u"-o"_s, out};
    // Each word is single-quoted because script runs the command as one shell string.
    for (QString &word : words)
        word = u'\'' + word + u'\'';
    QProcess p;
    // script runs the tool on a pseudo-terminal. -q keeps it quiet, -e passes on the tool's exit
    // code, and the typescript goes to /dev/null.
    p.start(u"script"_s, {u"-qec"_s, words.join(u' '), u"/dev/null"_s});
    QVERIFY(p.waitForFinished(60000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(said));
    // The bar is redrawn after a carriage return. The terminal turns each newline into "\r\n",
    // hence the "\nDone\r\n" below.
    QVERIFY2(said.contains(u"\r["_s) && said.contains(u"left "_s), qPrintable(said));
    // A line holding only a percentage would mean the tool printed one line per step.
    static const QRegularExpression stepLine(u"(^|\n)\\d+%\r?\n"_s);
    QVERIFY2(!stepLine.match(said).hasMatch(), qPrintable(said));
    QVERIFY2(said.contains(u"\nDone\r\n"_s), qPrintable(said));
    QVERIFY(qAbs(MediaSeconds(out) - 5.0) < 0.6);
}

void TestClip::signalEndsTheExport_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("terminal closed") << int(SIGHUP);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

// Ended by a signal mid-export, the tool takes its encoder with it and leaves no file; a
// SIGKILL leaves no time to clean up, but the encoder still does not run on.
void TestClip::signalEndsTheExport()
{
    QFETCH(int, signalNumber);
    const QString dir = TestTmpDir(u"signal_%1"_s.arg(signalNumber));
    const QString out = dir + u"/out/c.mp4"_s;
    QVERIFY(QDir().mkpath(dir + u"/out"_s));
    // The encoder reads at real-time pace and says who it is.
    const QString wrapper = dir + u"/ffmpeg-re"_s;
    {
        QFile f(wrapper);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(dir) + "/encoder.pid'\nexec ffmpeg -re \"$@\"\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TESSALY_FFMPEG points the tool at the wrapper, and XDG_STATE_HOME keeps the tool's state
    // inside this test's folder.
    env.insert(u"TESSALY_FFMPEG"_s, wrapper);
    env.insert(u"XDG_STATE_HOME"_s, dir + u"/state"_s);
    p.setProcessEnvironment(env);
    p.start(FCli, {u"clip"_s, u"--folder"_s, FRoot + u"/ch/#Date"_s, u"--from"_s, Day() + u" 10:00:00"_s,
                   u"--to"_s, Day() + u" 10:00:06"_s, u"--format"_s, u"3"_s, u"-o"_s, out});
    // Encoding, with its temporary file written.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir + u"/encoder.pid"_s)
                                 && QDir(dir + u"/out"_s).entryInfoList(QDir::Files | QDir::Hidden).size() == 1
                                 && QDir(dir + u"/out"_s).entryInfoList(QDir::Files | QDir::Hidden).first().size() > 0,
                             15000);
    QFile pidFile(dir + u"/encoder.pid"_s);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const QByteArray encoder = pidFile.readAll().trimmed();
    // The encoder must still be alive when the signal is sent, or its disappearance afterwards
    // would prove nothing.
    QVERIFY(QFile::exists(u"/proc/"_s + QString::fromLatin1(encoder)));
    QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
    QVERIFY(p.waitForFinished(20000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // The encoder is gone (a zombie waiting for its new parent counts as gone).
    auto encoderGone = [&] {
        QFile stat(u"/proc/"_s + QString::fromLatin1(encoder) + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // In /proc/PID/stat the state letter follows ") " after the command name. The last ')' is
        // used in case the name itself contains one.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    QTRY_VERIFY_WITH_TIMEOUT(encoderGone(), 5000);
    QVERIFY(!QFile::exists(out));
    // SIGKILL lets the tool print nothing and clean nothing, so only the encoder's end and the
    // missing output are checked.
    if (signalNumber == SIGKILL)
        return;
    // The tool must exit normally with 128 + signal, for example 143 for SIGTERM, and must not die
    // by the signal itself.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 128 + signalNumber, qPrintable(said));
    QVERIFY2(said.contains(u"stopped by signal %1; nothing exported"_s.arg(signalNumber)), qPrintable(said));
    // The temporary file must be gone as well.
    QVERIFY2(QDir(dir + u"/out"_s).entryList(QDir::Files | QDir::Hidden).isEmpty(), qPrintable(said));
}

void TestClip::twoJobRunners_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("parallel");
    QTest::newRow("one job") << 1 << 1;
    QTest::newRow("thirty jobs, three at a time each") << 30 << 3;
}

// Two `tessaly jobs --once` on one folder: every job runs exactly once, and a job the other
// process took is no failure of this one: both end with 0.
void TestClip::twoJobRunners()
{
    QFETCH(int, jobs);
    QFETCH(int, parallel);
    const QString dir = TestTmpDir(u"jobs_%1"_s.arg(jobs));
    QStringList chunks;
    for (int i = 1; i <= 3; ++i)
        chunks << FRoot + u"/ch/"_s + Today.toString(u"yyyyMMdd"_s) + u"/run/000%1.mpg"_s.arg(i);
    QVERIFY(QDir().mkpath(dir + u"/queue"_s));
    // One job at real-time pace, so that both runners overlap; the many are quick copies.
    const QByteArray format = jobs == 1 ? "-vcodec libx264 -vf realtime -an -f mpegts" : "-c copy -f mpegts";
    for (int n = 0; n < jobs; ++n) {
        // Job files are named job00.ini, job01.ini and so on, and each writes out/c<n>.ts.
        QFile f(dir + u"/queue/job%1.ini"_s.arg(n, 2, 10, QChar(u'0')));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Input lists the three chunks of the ch run, joined by '|' with a trailing bar.
        f.write("[]\nInput=" + chunks.join(u'|').toUtf8() + "|\nFormat=" + format + "\nOutput=" + dir.toUtf8()
                + "/out/c" + QByteArray::number(n) + ".ts\n");
    }
    QProcess a, b;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_STATE_HOME"_s, dir + u"/state"_s);
    a.setProcessEnvironment(env);
    b.setProcessEnvironment(env);
    const QStringList args{u"jobs"_s, u"--folder"_s, dir, u"--once"_s, u"--parallel"_s, QString::number(parallel)};
    // Both runners start before either is waited for, so they race over the same queue.
    a.start(FCli, args);
    b.start(FCli, args);
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    const QString saidA = QString::fromUtf8(a.readAllStandardOutput() + a.readAllStandardError());
    const QString saidB = QString::fromUtf8(b.readAllStandardOutput() + b.readAllStandardError());
    const QString said = saidA + saidB;
    // "Completed at" appears once per job across both outputs, so no job ran twice.
    QCOMPARE(said.count(u"Completed at "_s), jobs);
    QVERIFY2(a.exitCode() == 0, qPrintable(saidA));
    QVERIFY2(b.exitCode() == 0, qPrintable(saidB));
    // A finished job's file leaves the queue, so an empty queue means every job was taken.
    QVERIFY2(QDir(dir + u"/queue"_s).entryList(QDir::Files).isEmpty(), qPrintable(said));
    for (int n = 0; n < jobs; ++n)
        QVERIFY(qAbs(MediaSeconds(dir + u"/out/c%1.ts"_s.arg(n)) - 6.0) < 0.6);
    // Both runners log to the one state folder; each job's end is there once, with the time.
    QFile log(dir + u"/state/tessaly/tessaly.log"_s);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // The expected line is a timestamp, the program name, the level, the category, the job file
    // and "Completed at". A '\n' is put in front so the first log line can match too.
    static const QRegularExpression completed(u"\\n\\d{4}-\\d{2}-\\d{2}T[\\d:.]+ tessaly-jobs \\[info\\] tessaly.convert: job00.ini: Completed at "_s);
    QVERIFY2(completed.match(u'\n' + logged).hasMatch(), qPrintable(logged));
    QCOMPARE(logged.count(u": Completed at "_s), jobs);
    // Each runner logs " watching " once.
    QCOMPARE(logged.count(u" watching "_s), 2);
}

// A run with --once ends: an input under 1024 bytes is waited for a bounded time, then its
// job fails and keeps its file; an input whose last-write time is in the future is no
// input still being written.
void TestClip::jobsOnceEndsOnUnsettledInputs()
{
    const QString dir = TestTmpDir(u"unsettled"_s);
    QVERIFY(QDir().mkpath(dir + u"/queue"_s));
    const QString tiny = dir + u"/tiny.ts"_s;
    const QString future = dir + u"/future.ts"_s;
    {
        QFile f(tiny);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    // The hour-old time means tiny.ts is held back only by its size of 100 bytes, which is under
    // 1024.
    QVERIFY(SetLastWrite(tiny, QDateTime::currentDateTime().addSecs(-3600)));
    QVERIFY(QFile::copy(FRoot + u"/ch/"_s + Today.toString(u"yyyyMMdd"_s) + u"/run/0001.mpg"_s, future));
    // future.ts gets a last-write time an hour ahead, and it must still be converted.
    QVERIFY(SetLastWrite(future, QDateTime::currentDateTime().addSecs(3600)));
    auto job = [&](const QString &name, const QString &input) {
        QFile f(dir + u"/queue/"_s + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[]\nInput=" + input.toUtf8() + "\nFormat=-c copy -f mpegts\nOutput=" + dir.toUtf8() + "/out/"
                + name.toUtf8() + ".ts\n");
    };
    job(u"tiny.ini"_s, tiny);
    job(u"future.ini"_s, future);
    QProcess p;
    // --wait 3 bounds how long an input under 1024 bytes is waited for, as the "after 3 s" message
    // shows.
    p.start(FCli, {u"jobs"_s, u"--folder"_s, dir + u"/queue"_s, u"--parallel"_s, u"2"_s, u"--once"_s,
                   u"--wait"_s, u"3"_s});
    QVERIFY(p.waitForFinished(60000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // One failed job makes the run exit 1 even though the other job completed.
    QVERIFY2(p.exitCode() == 1, qPrintable(said));
    QVERIFY2(said.contains(u"tiny.ini: Input is still being written after 3 s!"_s), qPrintable(said));
    QVERIFY2(said.contains(u"future.ini: Completed at "_s), qPrintable(said));
    // The failed job keeps its file in the queue, while the completed one is removed.
    QVERIFY(QFile::exists(dir + u"/queue/tiny.ini"_s));
    QVERIFY(!QFile::exists(dir + u"/queue/future.ini"_s));
    QVERIFY(!QFile::exists(dir + u"/out/tiny.ini.ts"_s));
}

// Only a QCoreApplication is created, because these tests start processes and need no widgets.
QTEST_GUILESS_MAIN(TestClip)
#include "tst_clip.moc"
