// Conversion jobs with the real ffmpeg over tiny chunk files, the job-file lock against a
// second process, job files, the scheduler and the watch definitions.
#include "TestMedia.h"
#include "UConfig.h"
#include "UConverterQueue.h"
#include "UPathMap.h"
#include "UConverterThread.h"
#include "UFormatOptions.h"
#include "UJobFileLock.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <sys/stat.h>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Most slots here run the real ffmpeg over the chunk files that initTestCase makes once; every
// later slot and data function reads FChunks or FChunkList, so a failing initTestCase ends the
// whole run.
class TestConverter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Each _data slot fills the table that QtTest runs its namesake over, one call per row, and
    // QFETCH or QTEST in the namesake reads that row's columns.
    void clipOverChunks_data();
    void clipOverChunks();
    void scaledSizesEven_data();
    void scaledSizesEven();
    void failures_data();
    void failures();
    void outputCheckedAgainstAskedLength_data();
    void outputCheckedAgainstAskedLength();
    void existingOutputUntouched();
    void neverWritesOverAFile_data();
    void neverWritesOverAFile();
    void stopFinalisesAndFails();
    void killedEncoderNeverDone_data();
    void killedEncoderNeverDone();
    void inputBusy_data();
    void inputBusy();
    void notRegularInputsRefused_data();
    void notRegularInputsRefused();
    void waitsBeforeTouchingInput_data();
    void waitsBeforeTouchingInput();
    void liveEndFollowsEditedLength();
    void stalledInputEnds();
    void stallWatchdog_data();
    void stallWatchdog();
    void networkOutputEnds_data();
    void networkOutputEnds();
    void schedulerParallelLimit();
    void jobFiles();
    void jobFileLockedBySecondProcess();
    void jobFilesRefused_data();
    void jobFilesRefused();
    void watchDefinitions_data();
    void watchDefinitions();

private:
    // Ticks the queue until no job is queued or running, then once more to show the ends.
    bool RunAll(TConverterQueue &queue, int timeoutMs = 60000);
    // Folder holding the chunk files, emptied and made again by TestTmpDir when the run starts.
    QString FChunkDir;
    // Absolute chunk paths sorted by name, so chunk000, chunk001, ... follow the stream's own
    // order; several tests use at(0), at(1) and at(2), so at least three are required.
    QStringList FChunks;
    // The chunks joined as one input, each path followed by "|" including the last, e.g.
    // "a.ts|b.ts|c.ts|"; InputFileName takes this form for a joined stream.
    QString FChunkList;
};

// The ffmpeg processes this test process started (from /proc: parent id and program name).
static QList<pid_t> FFmpegChildren()
{
    // Scans every /proc entry and keeps those whose program name is exactly "ffmpeg" and whose
    // parent is this process, so grandchildren and ffmpeg runs of other programs are not counted.
    QList<pid_t> found;
    // The parent field in /proc/<pid>/stat is decimal text, so this process's id is compared as
    // text, not as a number.
    const QString self = QString::number(getpid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        // Non-numeric entries such as "self" or "sys" fail toInt and are skipped.
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        // A process can end between the directory listing and this open; such an entry is simply
        // skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so split after its ")".
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        // The last ")" is used because the name itself may hold ")"; with "1234 (ff) x) S 99 ..."
        // the first ")" would split inside the name.
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " leaves "state ppid ...", so rest[0] is the state and rest[1] the parent;
        // "1234 (ffmpeg) S 999 ..." gives rest = {"S", "999", ...}.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "ffmpeg" && rest.size() > 1
            && rest.at(1) == self.toLatin1())
            found.append(pid);
    }
    return found;
}

// Polls every 100 ms until the deadline; true means the queue reported itself idle within
// timeoutMs, false means it was still busy when time ran out.
bool TestConverter::RunAll(TConverterQueue &queue, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Tick returns true once nothing is queued or running; the second Tick lets the queue show
        // the final states before the caller reads them.
        if (queue.Tick()) {
            queue.Tick();
            return true;
        }
        // qWait runs the event loop, so QProcess output, socket slots and the job signals the
        // tests connect to are handled between ticks.
        QTest::qWait(100);
    }
    return false;
}

void TestConverter::initTestCase()
{
    FChunkDir = TestTmpDir(u"chunks"_s);
    // Six seconds cut into about 2 s pieces; ffmpeg's segment muxer cuts on key frames, which
    // MakeTestTs places every 25 frames, so three or more chunks are expected.
    FChunks = MakeChunks(FChunkDir, 6, 2);
    QVERIFY2(FChunks.size() >= 3, "ffmpeg could not make the test chunks");
    // Builds the "a|b|c|" list with a trailing bar after each chunk.
    for (const QString &c : std::as_const(FChunks))
        FChunkList += c + u"|"_s;
}

void TestConverter::clipOverChunks_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("preview");
    // The format column is the index passed to FormatOptions and FormatExtension; the row names
    // pair 0 with stream copy and 3 with libx264 in MP4.
    QTest::newRow("stream copy") << 0 << false;
    QTest::newRow("libx264 mp4 with preview") << 3 << true;
}

// The clip from 1 s to 4 s crosses a chunk boundary of the joined stream.
void TestConverter::clipOverChunks()
{
    QFETCH(int, format);
    QFETCH(bool, preview);
    // "/sub" is not made by TestTmpDir, so the job itself must create the missing output folder
    // before writing.
    const QString out = TestTmpDir(u"clip%1"_s.arg(format)) + u"/sub/clip"_s + FormatExtension(format);
    TConverterQueue queue;
    queue.SetPreviewsWanted(preview);
    TConverterParams p;
    p.InputFileName = FChunkList;
    p.OutPutFileName = out;
    // A 1 s start and 3 s length give the 3000 ms maximum checked below and cross the 2 s chunk
    // boundary.
    p.SelStart = 1;
    p.SelDur = 3;
    p.Format = FormatOptions(format, u"300"_s, SizePiece(0), MappingPiece(false, false, false));
    TConverterJob *job = queue.AddJob(p);
    // Right after AddJob, before any Tick, a job is still waiting.
    QCOMPARE(job->StateText(), u"Wait"_s);
    QCOMPARE(job->MaxMs(), 3000);
    // The spy is attached before the first Tick so no preview signal is missed.
    QSignalSpy previews(job, &TConverterJob::previewChanged);
    // Every state shown while it runs: a percentage never beyond the clip's end.
    QStringList shown;
    // Records the state text at every change; the lambda holds shown by reference, which stays
    // valid because the job outlives this test body only inside the queue.
    connect(job, &TConverterJob::changed, this, [&] { shown << job->StateText(); });
    QVERIFY(RunAll(queue));
    // The job's log is the failure message, so a failed run shows ffmpeg's errors.
    QVERIFY2(job->StateText() == u"Done"_s, qPrintable(job->Log().join(u'\n')));
    QVERIFY(job->Log().last().startsWith(u"Completed at "_s));
    for (const QString &state : std::as_const(shown)) {
        // Percentage states end in "%"; chopping it off leaves the number, which must not pass 100
        // even if ffmpeg reports past the clip's end.
        if (state.endsWith(u'%'))
            QVERIFY2(state.chopped(1).toInt() <= 100, qPrintable(shown.join(u' ')));
    }
    // The reported progress may overshoot the 3 s clip by at most 600 ms, the same slack used for
    // the output's length below.
    QVERIFY2(job->ProgressMs() <= 3000 + 600, qPrintable(QString::number(job->ProgressMs())));
    // The log's figures are ffmpeg's own ("Bitrate=512.3"), not a float's binary noise.
    const QStringList reports = job->Log().filter(u"Frame="_s);
    QVERIFY(!reports.isEmpty());
    // Two spaces separate the fields and the bitrate has at most one decimal, so a value printed
    // from a float such as 512.29999 fails the match.
    static const QRegularExpression reportLine(uR"(^Frame=\d+  FPS=\d+  Bitrate=\d+(\.\d)?$)"_s);
    for (const QString &line : reports)
        QVERIFY2(reportLine.match(line).hasMatch(), qPrintable(line));
    // Reads the written file back with TMediaProbe; 0 from MediaSeconds (an unreadable output)
    // fails here too.
    QVERIFY(qAbs(MediaSeconds(out) - 3.0) < 0.6);
    // Previews are expected for every row whose format is not stream copy (format 0).
    QCOMPARE(job->CanPreview(), format != 0);
    if (preview)
        QVERIFY(previews.count() >= 1 && !job->Preview().isNull());
}

void TestConverter::scaledSizesEven_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // A 480x270 source halves to 240x135 and quarters to 120x67.5; the expected heights 134 and 66
    // are the even sizes the job is expected to produce.
    QTest::newRow("half mpg") << 2 << 1 << 240 << 134;
    QTest::newRow("half mp4") << 3 << 1 << 240 << 134;
    QTest::newRow("quarter mp4") << 3 << 2 << 120 << 66;
}

// Half and quarter of a 480x270 source are odd (135, 67.5): rounded to even sizes.
void TestConverter::scaledSizesEven()
{
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString dir = TestTmpDir(u"scaled"_s);
    const QString source = dir + u"/wide.ts"_s;
    // "-shortest" ends the file at the shorter of picture and tone; "file:" makes ffmpeg take the
    // path as a plain file name.
    QVERIFY(RunFFmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=480x270:rate=25:duration=1"_s,
                       u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-c:v"_s, u"mpeg2video"_s,
                       u"-c:a"_s, u"mp2"_s, u"-f"_s, u"mpegts"_s, u"-shortest"_s, u"file:"_s + source}));
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Backdating the modification time by a minute keeps IsInputBusy from taking the fresh file as
    // still being written (see the "settled" row of inputBusy).
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = source;
    p.OutPutFileName = dir + u"/o"_s + FormatExtension(format);
    p.Format = FormatOptions(format, u"300"_s, SizePiece(size), MappingPiece(false, false, false));
    TConverterJob *job = queue.AddJob(p);
    // Short retry pause so a failing attempt does not hold the test up between retries.
    job->SetRetryPauseMs(10);
    QVERIFY(RunAll(queue));
    QVERIFY2(job->StateText() == u"Done"_s, qPrintable(job->Log().join(u'\n')));
    TMediaProbe probe;
    QVERIFY(probe.Open(p.OutPutFileName));
    bool seen = false;
    // Only video streams are checked; seen makes an output without any video stream fail as well.
    for (const TStreamFacts &s : probe.Facts().Streams) {
        if (s.Kind == TStreamKind::Video) {
            QCOMPARE(s.Width, width);
            QCOMPARE(s.Height, height);
            seen = true;
        }
    }
    QVERIFY(seen);
}

void TestConverter::failures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("format");
    const QString dir = TestTmpDir(u"fail"_s);
    // A plain file named "ro" makes "ro/x" impossible to create as a folder, which drives the
    // second row's failure.
    QFile f(dir + u"/ro"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QTest::newRow("input does not exist") << dir + u"/none.ts"_s << dir + u"/o.ts"_s
                                          << FormatOptions(0, u"1"_s, {}, {});
    QTest::newRow("output folder cannot be made")
        << FChunks.first() << dir + u"/ro/x/o.ts"_s << FormatOptions(0, u"1"_s, {}, {});
    // The row expects format 4's encoder to be unavailable where the tests run, so ffmpeg fails on
    // every attempt.
    QTest::newRow("encoder missing (no GPU)")
        << FChunks.first() << dir + u"/n.mp4"_s << FormatOptions(4, u"300"_s, {}, {});
}

// Failures end with "Output is not valid!" after three attempts, never "Done".
void TestConverter::failures()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, format);
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = input;
    p.OutPutFileName = output;
    p.Format = format;
    TConverterJob *job = queue.AddJob(p);
    // Three attempts are made; a 10 ms pause keeps them quick.
    job->SetRetryPauseMs(10);
    QVERIFY(RunAll(queue));
    QCOMPARE(job->StateText(), u"Fail!"_s);
    QCOMPARE(job->Log().last(), u"Output is not valid!"_s);
    // Three attempt error lines plus the closing "Output is not valid!" make four.
    QCOMPARE(job->Log().size(), 4); // the error text of each attempt, then the outcome
}

void TestConverter::outputCheckedAgainstAskedLength_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("says");
    const QString dir = TestTmpDir(u"short_inputs"_s);
    // The joined 6 s cut to its first 64 KiB, and the list with its last chunk cut short.
    QByteArray joined;
    for (const QString &c : std::as_const(FChunks)) {
        QFile f(c);
        QVERIFY(f.open(QIODevice::ReadOnly));
        joined += f.readAll();
    }
    // More than three times 64 KiB guarantees the head file is a small part of the stream, well
    // short of 6 s.
    QVERIFY(joined.size() > 3 * 65536);
    QFile head(dir + u"/head.ts"_s);
    QVERIFY(head.open(QIODevice::WriteOnly));
    head.write(joined.left(65536));
    // Flushed before setting the time, else closing would write the buffered bytes and set the
    // time to now again.
    QVERIFY(head.flush());
    // Not "being written" any more.
    QVERIFY(head.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    head.close();
    // The third chunk, cut to a quarter and rounded down to whole 188-byte packets: 100000 bytes
    // give 25000, then 132 packets, 24816 bytes.
    QFile last(FChunks.at(2));
    QVERIFY(last.open(QIODevice::ReadOnly));
    QByteArray quarter = last.readAll();
    quarter.truncate(quarter.size() / 4 / 188 * 188);
    QFile cut(dir + u"/cut.ts"_s);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(quarter);
    cut.close();
    // The list keeps the first two chunks whole and puts the shortened one last, in the same
    // "a|b|c|" form as FChunkList.
    const QString cutList = FChunks.at(0) + u'|' + FChunks.at(1) + u'|' + cut.fileName() + u'|';
    QTest::newRow("64 KiB of a stream for 6 s") << head.fileName() << 0.0 << 6.0 << u"6 s asked"_s;
    // A start an hour in on a 2 s chunk with length -1 leaves nothing to write; the message is
    // expected to report 0 s asked.
    QTest::newRow("start past the end") << FChunks.first() << 3600.0 << -1.0 << u"0 s asked"_s;
    QTest::newRow("zero duration") << FChunkList << 0.0 << 0.0 << u"0 s asked"_s;
    QTest::newRow("chunk cut while read") << cutList << 0.0 << 6.0 << u"6 s asked"_s;
    // An empty says column marks the one row expected to succeed: 1 s to 5 s of the joined stream.
    QTest::newRow("the whole clip") << FChunkList << 1.0 << 4.0 << QString();
}

// An output with streams but far from the length asked is no success: the job says so with
// both lengths and keeps its job file.
void TestConverter::outputCheckedAgainstAskedLength()
{
    QFETCH(QString, input);
    QFETCH(double, start);
    QFETCH(double, duration);
    QFETCH(QString, says);
    const QString dir = TestTmpDir(u"asked"_s);
    // A minimal job file; with DeleteJobFile set, its survival shows whether the job counted as
    // done.
    const QString jobFile = dir + u"/job.ini"_s;
    QFile f(jobFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[]\n");
    f.close();
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = input;
    p.OutPutFileName = dir + u"/o.ts"_s;
    p.Format = FormatOptions(0, u"1"_s, {}, {});
    p.SelStart = start;
    p.SelDur = duration;
    p.JobFileName = jobFile;
    p.DeleteJobFile = true;
    TConverterJob *job = queue.AddJob(p);
    job->SetRetryPauseMs(10);
    QVERIFY(RunAll(queue));
    const QString log = job->Log().join(u'\n');
    // Success deletes the job file; every other row must fail and keep it.
    if (says.isEmpty()) {
        QVERIFY2(job->StateText() == u"Done"_s, qPrintable(log));
        QVERIFY(!QFile::exists(jobFile));
        return;
    }
    QVERIFY2(job->StateText() == u"Fail!"_s, qPrintable(log));
    // The last log line must name the length written and end with the asked length, e.g. "... s
    // written, 6 s asked".
    QVERIFY2(job->Log().last().startsWith(u"Output is not valid! "_s) && job->Log().last().contains(u" s written, "_s)
                 && job->Log().last().endsWith(says),
             qPrintable(log));
    QVERIFY(QFile::exists(jobFile));
    // Nothing is left under the output's name (nor beside it), so a retry is not refused.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{u"job.ini"_s});
}

// A file that is there before the job is never written over, whatever the job's format.
void TestConverter::existingOutputUntouched()
{
    const QString dir = TestTmpDir(u"existing"_s);
    const QString out = dir + u"/o.ts"_s;
    QFile f(out);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Known contents so the check below can prove the file was not rewritten, not just that it
    // still exists.
    f.write("the operator's file");
    f.close();
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = FChunkList;
    p.OutPutFileName = out;
    p.Format = FormatOptions(0, u"1"_s, {}, {});
    TConverterJob *job = queue.AddJob(p);
    job->SetRetryPauseMs(10);
    QVERIFY(RunAll(queue));
    QVERIFY2(job->StateText() == u"Fail!"_s, qPrintable(job->Log().join(u'\n')));
    // The job ends on this exact line naming the output, without starting ffmpeg over it.
    QCOMPARE(job->Log().last(), out + u" already Exist!"_s);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("the operator's file"));
    // The job left no other file, hidden or not, beside the existing one.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{u"o.ts"_s});
}

void TestConverter::neverWritesOverAFile_data()
{
    QTest::addColumn<bool>("outputIsInput");
    QTest::addColumn<QString>("says");
    QTest::newRow("options name another file") << false << QString();
    QTest::newRow("output is one of the input chunks") << true << u" is one of the job's inputs!"_s;
}

// Neither a file that the job's options name nor one of its own inputs is written over.
void TestConverter::neverWritesOverAFile()
{
    QFETCH(bool, outputIsInput);
    QFETCH(QString, says);
    const QString dir = TestTmpDir(u"overwrite"_s);
    QStringList copies;
    // Copies in the test's own folder keep the shared chunks intact whatever the job does to its
    // inputs.
    for (const QString &c : std::as_const(FChunks)) {
        copies << dir + u'/' + QFileInfo(c).fileName();
        QVERIFY(QFile::copy(c, copies.last()));
    }
    const QString victim = outputIsInput ? copies.at(1) : dir + u"/victim.ts"_s;
    if (!outputIsInput) {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The victim gets known contents, read back into before for the comparison at the end.
        f.write("someone else's file");
    }
    QFile v(victim);
    QVERIFY(v.open(QIODevice::ReadOnly));
    const QByteArray before = v.readAll();
    v.close();
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = copies.join(u'|') + u'|';
    // "/./" makes the output's text differ from the input path while naming the same file, so the
    // job must compare resolved paths, not strings.
    p.OutPutFileName = outputIsInput ? dir + u"/./"_s + QFileInfo(victim).fileName() : dir + u"/o.ts"_s;
    // In the first row the victim is named inside the options as an extra ffmpeg output; in the
    // second the output is a plain copy over one input chunk.
    p.Format = outputIsInput ? u"-c copy -f mpegts"_s : u"-c copy -f mpegts "_s + victim + u" -c copy -f mpegts"_s;
    TConverterJob *job = queue.AddJob(p);
    job->SetRetryPauseMs(10);
    QVERIFY(RunAll(queue));
    const QString log = job->Log().join(u'\n');
    QVERIFY2(job->StateText() == u"Fail!"_s, qPrintable(log));
    // For the first row says is empty and contains("") always holds, so that row is judged only by
    // the failed state and the untouched victim.
    QVERIFY2(log.contains(says), qPrintable(log));
    QVERIFY(v.open(QIODevice::ReadOnly));
    // Byte-for-byte equal to the contents read before the job ran.
    QVERIFY(v.readAll() == before);
}

void TestConverter::stopFinalisesAndFails()
{
    const QString dir = TestTmpDir(u"stop"_s);
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = FChunkList;
    p.OutPutFileName = dir + u"/slow.mp4"_s;
    // Real-time pace, so the job is still running when stopped.
    p.Format = u"-vcodec libx264 -vf realtime -an"_s;
    TConverterJob *job = queue.AddJob(p);
    // One Tick starts the only job; progress then comes from ffmpeg's reports handled in the event
    // loop.
    queue.Tick();
    QTRY_VERIFY_WITH_TIMEOUT(job->ProgressMs() > 0, 10000);
    // Stop is expected to end the job as failed while still letting ffmpeg close the file it was
    // writing.
    job->Stop();
    QVERIFY(RunAll(queue, 20000));
    QCOMPARE(job->StateText(), u"Fail!"_s);
    QVERIFY(job->Log().last().startsWith(u"Failed at "_s));
    // "q" let ffmpeg finish the file: what was written plays.
    QVERIFY(MediaSeconds(p.OutPutFileName) > 0);
}

void TestConverter::killedEncoderNeverDone_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<QString>("says");
    // MP4 is unreadable without the index written at the end; a transport stream cut
    // anywhere still opens, so only the job's own account of ffmpeg's end can fail it
    // (flushed per packet, else ffmpeg holds this small stream in memory until its end).
    QTest::newRow("libx264 mp4") << u"-vcodec libx264 -vf realtime -an"_s << u".mp4"_s << false
                                 << u"The encoder died: killed by signal SIGKILL"_s;
    QTest::newRow("mpeg2video ts")
        << u"-vcodec mpeg2video -vf realtime -an -flush_packets 1 -f mpegts"_s << u".ts"_s << false
        << u"The encoder died: killed by signal SIGKILL"_s;
    // ffmpeg itself gives up on a damaged middle chunk: its error line, once, and its exit code.
    QTest::newRow("error mid-stream") << u"-xerror -vcodec libx264 -vf realtime -an"_s << u".mp4"_s
                                      << true << u": corrupt "_s;
}

// ffmpeg dying mid-job (killed from outside, or ending on an error) is a failure, never
// "Done", whatever it left; the log says why, each line once.
void TestConverter::killedEncoderNeverDone()
{
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QFETCH(bool, corrupt);
    QFETCH(QString, says);
    // Any ffmpeg left from an earlier test would be counted by FFmpegChildren and make the
    // single-child check below pick the wrong process.
    QVERIFY(FFmpegChildren().isEmpty());
    const QString dir = TestTmpDir(u"killed"_s);
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = FChunkList;
    if (corrupt) {
        // The middle chunk with its packets' payload scrambled (sync bytes kept).
        QFile f(FChunks.at(1));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        // Scrambling starts at the packet boundary nearest below the chunk's middle and leaves the
        // first 8 bytes of each 188-byte packet as they were.
        for (qsizetype i = bytes.size() / 2 / 188 * 188; i < bytes.size(); i += 188) {
            for (qsizetype j = i + 8; j < qMin(i + 188, bytes.size()); ++j)
                bytes[j] = char(bytes.at(j) * 7 + 13);
        }
        QFile damaged(dir + u"/damaged.ts"_s);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
        damaged.close();
        // The damaged copy takes the middle chunk's place, so ffmpeg meets it after a good first
        // chunk.
        p.InputFileName = FChunks.at(0) + u'|' + damaged.fileName() + u'|' + FChunks.at(2) + u'|';
    }
    p.OutPutFileName = dir + u"/out/killed"_s + extension;
    // Real-time pace: the job runs for the input's 6 s, long enough to be killed in it.
    p.Format = format;
    TConverterJob *job = queue.AddJob(p);
    job->SetRetryPauseMs(10);
    // Starts the job; ffmpeg runs at real-time pace, leaving several seconds to observe and kill
    // it.
    queue.Tick();
    if (!corrupt) {
        // Progress first, and some of the output on disk: ffmpeg dies while writing it.
        auto written = [&] {
            const QFileInfoList files = QDir(dir + u"/out"_s).entryInfoList(QDir::Files | QDir::Hidden);
            return files.size() == 1 && files.first().size() > 0;
        };
        // Waits for at least 1 s of progress and a non-empty output file, so the kill lands while
        // ffmpeg is writing.
        QTRY_VERIFY_WITH_TIMEOUT(job->ProgressMs() >= 1000 && written(), 10000);
        const QList<pid_t> children = FFmpegChildren();
        // Exactly one ffmpeg child must exist, the job's encoder, before it is killed.
        QCOMPARE(children.size(), 1);
        QCOMPARE(::kill(children.first(), SIGKILL), 0);
    }
    QVERIFY(RunAll(queue, 30000));
    const QString log = job->Log().join(u'\n');
    QVERIFY2(job->StateText() == u"Fail!"_s, qPrintable(log));
    QVERIFY2(!log.contains(u"Completed at "_s), qPrintable(log));
    // Each cause appears exactly once in the log, not once per retry or per report.
    QVERIFY2(log.count(says) == 1, qPrintable(log));
    if (corrupt)
        QVERIFY2(log.contains(u"The encoder died: exit code 1"_s), qPrintable(log));
    // The cut output is gone, not left under the output's name.
    QVERIFY(QDir(dir + u"/out"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A stream URL (served over loopback HTTP at real-time pace by the format's filter) ends
// when the media time reaches the bar's maximum, which "Edit settings" moves while it runs.
void TestConverter::liveEndFollowsEditedLength()
{
    // The whole stream is served in one HTTP response; the realtime filter in the format still
    // limits ffmpeg to real-time pace.
    QByteArray body;
    for (const QString &c : std::as_const(FChunks)) {
        QFile f(c);
        QVERIFY(f.open(QIODevice::ReadOnly));
        body += f.readAll();
    }
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                // Answers only once the request's blank line has arrived; a request without one
                // gets no reply.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // HTTP/1.0 with a Content-Length, then the server closes the connection after
                // sending the body.
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            // Each socket deletes itself once the client is gone.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString out = TestTmpDir(u"live"_s) + u"/live.ts"_s;
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = u"http://127.0.0.1:%1/live.ts"_s.arg(server.serverPort());
    p.OutPutFileName = out;
    // The asked length of 1 s gives the 1000 ms maximum checked next, before any edit.
    p.SelDur = 1;
    p.Format = u"-vcodec mpeg2video -vf realtime -an -f mpegts"_s;
    TConverterJob *job = queue.AddJob(p);
    QCOMPARE(job->MaxMs(), 1000);
    queue.Tick();
    QTRY_VERIFY_WITH_TIMEOUT(job->ProgressMs() > 0, 15000);
    // Moves the end to 3 s while ffmpeg runs; the output must then hold about 3 s, not the first 1
    // s or the whole 6 s.
    job->EditEndMs(3000);
    QVERIFY(RunAll(queue, 30000));
    QVERIFY2(job->StateText() == u"Done"_s, qPrintable(job->Log().join(u'\n')));
    const double seconds = MediaSeconds(out);
    QVERIFY2(seconds > 2.5 && seconds < 4.5, qPrintable(QString::number(seconds)));
}

// An input that stops delivering ends the job after 10 s; what was written counts.
void TestConverter::stalledInputEnds()
{
    // The whole stream is sent once and the connection is then kept open without more data, so
    // ffmpeg waits rather than sees an end.
    QByteArray part;
    for (const QString &c : std::as_const(FChunks)) {
        QFile f(c);
        QVERIFY(f.open(QIODevice::ReadOnly));
        part += f.readAll();
    }
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Sockets are kept here and never closed, so the stall lasts until the job gives up.
    QList<QTcpSocket *> open;
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            open.append(socket);
            connect(socket, &QTcpSocket::readyRead, socket, [socket, part] {
                // No Content-Length is sent, so the reader cannot tell the body has ended.
                if (socket->readAll().contains("\r\n\r\n"))
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n" + part);
            });
        }
    });
    const QString out = TestTmpDir(u"stall"_s) + u"/stall.ts"_s;
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = u"http://127.0.0.1:%1/stall.ts"_s.arg(server.serverPort());
    p.OutPutFileName = out;
    // A 60 s length means only the stall, not the asked length, can end this job.
    p.SelDur = 60;
    p.Format = u"-c copy -f mpegts"_s;
    TConverterJob *job = queue.AddJob(p);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(RunAll(queue, 40000));
    // The job must have waited at least the 10 s stall time before ending.
    QVERIFY(timer.elapsed() >= 10000);
    // A stall after real data still counts as done, with what was written kept.
    QVERIFY2(job->StateText() == u"Done"_s, qPrintable(job->Log().join(u'\n')));
    QVERIFY(MediaSeconds(out) > 3.0);
    // The log says why it ended there.
    QVERIFY2(job->Log().join(u'\n').contains(u"The encoder stalled: no progress for "_s),
             qPrintable(job->Log().join(u'\n')));
}

void TestConverter::stallWatchdog_data()
{
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("says");
    // An encoder that takes longer to start than the stall time (a loaded machine) is
    // watched from its first progress on.
    QTest::newRow("slow start is no stall") << 3 << false << u"Done"_s << u"Completed at "_s;
    // Reports whose media time stands still are no progress: a chunk of zeros after a
    // real one ends the job, it does not read on for an hour.
    QTest::newRow("time standing still is a stall")
        << 0 << true << u"Fail!"_s << u"The encoder stalled: no progress for 1.5 s"_s;
}

void TestConverter::stallWatchdog()
{
    QFETCH(int, startDelay);
    QFETCH(bool, sparse);
    QFETCH(QString, state);
    QFETCH(QString, says);
    const QString dir = TestTmpDir(u"watchdog"_s);
    const QString wrapper = dir + u"/slowffmpeg"_s;
    {
        QFile f(wrapper);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A shell wrapper that sleeps, then replaces itself with the real ffmpeg and all its
        // arguments.
        f.write("#!/bin/sh\nsleep " + QByteArray::number(startDelay) + "\nexec ffmpeg \"$@\"\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    // The queue is expected to start the program named in TESSALY_FFMPEG; the scope guard clears
    // it even when a check fails early.
    qputenv("TESSALY_FFMPEG", QFile::encodeName(wrapper));
    const auto restore = qScopeGuard([] { qunsetenv("TESSALY_FFMPEG"); });
    TConverterParams p;
    p.InputFileName = FChunkList;
    if (sparse) {
        // 10 GB that take no disk: all zeros, no packet in them.
        QFile zeros(dir + u"/zeros.ts"_s);
        QVERIFY(zeros.open(QIODevice::WriteOnly));
        // resize extends the file without writing data, giving a sparse 10 GiB file.
        QVERIFY(zeros.resize(10LL * 1024 * 1024 * 1024));
        zeros.close();
        p.InputFileName = FChunks.first() + u'|' + zeros.fileName() + u'|';
    }
    p.OutPutFileName = dir + u"/out/o.ts"_s;
    p.Format = u"-c copy -f mpegts"_s;
    TConverterQueue queue;
    TConverterJob *job = queue.AddJob(p);
    job->SetRetryPauseMs(10);
    // 1.5 s is the stall time whose value the expected failure message repeats.
    job->SetStallMs(1500, 20000);
    QVERIFY(RunAll(queue, 30000));
    const QString log = job->Log().join(u'\n');
    QVERIFY2(job->StateText() == state, qPrintable(log));
    QVERIFY2(log.contains(says), qPrintable(log));
    // A failing stall must leave no partial output behind.
    if (state != u"Done"_s)
        QVERIFY(QDir(dir + u"/out"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestConverter::networkOutputEnds_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
}

// A network output is judged by the encoder's own end: reading it back would listen on it
// or wait on it for ever. Nothing is made in the working folder for it.
void TestConverter::networkOutputEnds()
{
    QFETCH(QString, scheme);
    const QString dir = TestTmpDir(u"network_"_s + scheme);
    // The working folder is switched to the empty test folder, and put back by the guard, to catch
    // any stray file made for a network output.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir));
    const auto back = qScopeGuard([before] { QDir::setCurrent(before); });
    QUdpSocket udp;
    QTcpServer tcp;
    qint64 received = 0;
    quint16 port = 0;
    if (scheme == u"udp"_s) {
        // Port 0 asks the system for a free port, read back right after.
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        port = udp.localPort();
        connect(&udp, &QUdpSocket::readyRead, &udp, [&] {
            while (udp.hasPendingDatagrams())
                received += udp.receiveDatagram().data().size();
        });
    } else {
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        port = tcp.serverPort();
        connect(&tcp, &QTcpServer::newConnection, &tcp, [&] {
            while (QTcpSocket *socket = tcp.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket] { received += socket->readAll().size(); });
        });
    }
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = FChunkList;
    p.OutPutFileName = u"%1://127.0.0.1:%2"_s.arg(scheme).arg(port);
    // A 4 s length lets the job end on its own, as nothing can be read back from a network output.
    p.SelDur = 4;
    p.Format = u"-c copy -f mpegts"_s;
    TConverterJob *job = queue.AddJob(p);
    QVERIFY(RunAll(queue, 30000));
    QVERIFY2(job->StateText() == u"Done"_s, qPrintable(job->Log().join(u'\n')));
    // QTRY_VERIFY keeps the event loop running, so datagrams or socket data still queued are
    // counted.
    QTRY_VERIFY(received > 0);
    // Nothing at all, hidden files included, may appear in the working folder.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestConverter::inputBusy_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("writtenAgo"); // seconds; negative: in the future
    QTest::addColumn<bool>("busy");
    // An input counts as busy when written within the last moments or when it is very small; a
    // future time does not count as being written.
    QTest::newRow("settled") << 4096 << 60 << false;
    QTest::newRow("just written") << 4096 << 0 << true;
    QTest::newRow("tiny") << 100 << 60 << true;
    // A modification time an hour ahead is expected to be treated as settled.
    QTest::newRow("last write an hour ahead") << 4096 << -3600 << false;
}

void TestConverter::inputBusy()
{
    QFETCH(int, bytes);
    QFETCH(int, writtenAgo);
    QFETCH(bool, busy);
    const QString path = TestTmpDir(u"busy"_s) + u"/in.ts"_s;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    QVERIFY(f.flush()); // else closing writes it and sets the time again
    // addSecs(-writtenAgo) with writtenAgo -3600 sets the time an hour ahead.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-writtenAgo), QFileDevice::FileModificationTime));
    f.close();
    QCOMPARE(IsInputBusy(path), busy);
}

void TestConverter::notRegularInputsRefused_data()
{
    QTest::addColumn<bool>("inList");
    QTest::newRow("a FIFO as the input") << false;
    QTest::newRow("a FIFO among the chunks") << true;
}

// A FIFO nobody writes would block the job for ever: only regular files are read.
void TestConverter::notRegularInputsRefused()
{
    QFETCH(bool, inList);
    const QString dir = TestTmpDir(u"fifo"_s);
    const QString fifo = dir + u"/chunk.ts"_s;
    // A FIFO with no writer; opening it for reading would block, so the job must refuse it before
    // opening.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TConverterQueue queue;
    TConverterParams p;
    // The FIFO alone, or in the middle of a list of real chunks.
    p.InputFileName = inList ? FChunks.at(0) + u'|' + fifo + u'|' + FChunks.at(2) + u'|' : fifo;
    p.OutPutFileName = dir + u"/o.ts"_s;
    p.Format = FormatOptions(0, u"1"_s, {}, {});
    TConverterJob *job = queue.AddJob(p);
    QVERIFY(RunAll(queue, 30000));
    QCOMPARE(job->StateText(), u"Fail!"_s);
    // The refusal is the first log line, naming the FIFO.
    QCOMPARE(job->Log().first(), fifo + u" is not a regular file!"_s);
}

void TestConverter::waitsBeforeTouchingInput_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<bool>("busy");
    QTest::newRow("start moment ahead") << true << false;
    QTest::newRow("input still being written") << false << true;
}

// Until its moment and while its input is being written, a job stays "Wait" and does not
// open its job file; a Stop then ends it as failed.
void TestConverter::waitsBeforeTouchingInput()
{
    QFETCH(bool, later);
    QFETCH(bool, busy);
    const QString dir = TestTmpDir(u"wait"_s);
    const QString input = dir + u"/growing.ts"_s;
    QFile f(input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 100 bytes match the "tiny" inputBusy row, so the input counts as busy despite its old time;
    // 4096 bytes count as settled.
    f.write(QByteArray(busy ? 100 : 4096, 'x'));
    f.flush();
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    TConverterQueue queue;
    TConverterParams p;
    p.InputFileName = input;
    p.OutPutFileName = dir + u"/o.ts"_s;
    // This job file does not exist; an empty log shows the job never tried to open it.
    p.JobFileName = dir + u"/missing.ini"_s;
    if (later)
        p.When = QDateTime::currentDateTime().addSecs(60);
    TConverterJob *job = queue.AddJob(p);
    queue.Tick();
    // 2.5 s of event processing in which the job could have started if it were not held back.
    QTest::qWait(2500);
    QCOMPARE(job->StateText(), u"Wait"_s);
    QVERIFY(job->Log().isEmpty()); // the job file was not looked at yet
    // Stopping a job that never started must still end it as failed.
    job->Stop();
    QVERIFY(RunAll(queue, 10000));
    QCOMPARE(job->StateText(), u"Fail!"_s);
    QVERIFY(job->Log().last().startsWith(u"Failed at "_s));
}

void TestConverter::schedulerParallelLimit()
{
    const QString dir = TestTmpDir(u"parallel"_s);
    TConverterQueue queue;
    // At most two jobs run at once; the third stays queued until a slot frees.
    queue.SetParallel(2);
    QList<TConverterJob *> jobs;
    for (int i = 0; i < 3; ++i) {
        TConverterParams p;
        p.InputFileName = FChunkList;
        p.OutPutFileName = dir + u"/p%1.mp4"_s.arg(i);
        // Real-time pace keeps the first two running for several seconds, long enough to check the
        // slots.
        p.Format = u"-vcodec libx264 -vf realtime -an"_s;
        jobs.append(queue.AddJob(p));
    }
    // One Tick fills both slots and leaves the third job queued.
    queue.Tick();
    QCOMPARE(jobs.at(0)->Status(), int(JobRunning));
    QCOMPARE(jobs.at(1)->Status(), int(JobRunning));
    QCOMPARE(jobs.at(2)->Status(), int(JobQueued));
    jobs.at(0)->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(jobs.at(0)->Status(), int(JobFailed), 20000);
    // The spy starts after the failure so it counts only the removal done by the next Tick.
    QSignalSpy removed(&queue, &TConverterQueue::jobRemoved);
    queue.SetDeleteFinished(true);
    // Removing the stopped job and starting the queued one happen in this single Tick.
    queue.Tick(); // shows the end, removes it and starts the next job in the freed slot
    QCOMPARE(removed.count(), 1);
    QCOMPARE(queue.Jobs().size(), 2);
    QCOMPARE(jobs.at(2)->Status(), int(JobRunning));
    QCOMPARE(jobs.at(1)->Status(), int(JobRunning));
    // Ends the running jobs so no encoder outlives the test.
    queue.StopAll();
}

void TestConverter::jobFiles()
{
    const QString dir = TestTmpDir(u"jobfiles"_s);
    QDir().mkpath(dir + u"/deeper"_s);
    auto write = [](const QString &path, const QByteArray &text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QString out = dir + u"/out.ts"_s;
    // Keys before the "[]" header are ignored, key case does not matter (INPUT, start), a
    // non-numeric Duration becomes -1 and the later [other] section does not change Start.
    write(dir + u"/deeper/good.ini"_s,
          "ignored=1\n[]\nINPUT=" + FChunkList.toUtf8() + "\nstart=2\nDuration=abc\nFormat=-c copy -f mpegts\nOutput="
              + out.toUtf8() + "\n[other]\nStart=5\n");
    // No "[]" header: still listed, but with empty input and output, so it fails when run.
    write(dir + u"/noheader.ini"_s, "Input=/x.ts\nOutput=/y.ts\n");
    // Not an .ini file, so the scan passes over it.
    write(dir + u"/skip.txt"_s, "[]\nInput=/x.ts\n");

    TConverterParams p;
    QVERIFY(ReadJobFile(dir + u"/deeper/good.ini"_s, p));
    QCOMPARE(p.SelStart, 2.0);
    // Duration=abc was not a number, so the length falls back to -1, to the end of the input.
    QCOMPARE(p.SelDur, -1.0);
    QCOMPARE(p.OutPutFileName, out);
    // Reading from a job file sets DeleteJobFile, so success removes the file.
    QVERIFY(p.DeleteJobFile);
    QVERIFY(!p.When.isValid());

    TConverterQueue queue;
    QSignalSpy messages(&queue, &TConverterQueue::message);
    queue.SetJobsFolder(dir);
    queue.ScanJobsFolder();
    // good.ini in the sub-folder and noheader.ini are listed; the folder is scanned below its top
    // level.
    QCOMPARE(queue.Jobs().size(), 2);
    queue.ScanJobsFolder(); // already listed: nothing new
    QCOMPARE(queue.Jobs().size(), 2);
    // Two messages in all: the second scan added none.
    QCOMPARE(messages.count(), 2);
    TConverterJob *good = queue.Jobs().at(0);
    TConverterJob *bare = queue.Jobs().at(1);
    // The title is input and output joined by " ; ".
    QCOMPARE(good->Title(), FChunkList + u" ; "_s + out);
    QVERIFY(bare->Params().InputFileName.isEmpty() && bare->Params().OutPutFileName.isEmpty());
    for (TConverterJob *job : queue.Jobs())
        job->SetRetryPauseMs(10);
    queue.SetParallel(2);
    QVERIFY(RunAll(queue));
    QVERIFY2(good->StateText() == u"Done"_s, qPrintable(good->Log().join(u'\n')));
    QVERIFY(!QFile::exists(dir + u"/deeper/good.ini"_s)); // completed: job file deleted
    // Start 2 s with no length runs to the end of the 6 s stream, about 4 s.
    QVERIFY(qAbs(MediaSeconds(out) - 4.0) < 0.6);
    QCOMPARE(bare->StateText(), u"Fail!"_s);
    QVERIFY(QFile::exists(dir + u"/noheader.ini"_s)); // failed: job file kept

    // A job whose file went away before it started.
    TConverterParams gone = p;
    gone.JobFileName = dir + u"/gone.ini"_s;
    TConverterJob *deleted = queue.AddJob(gone);
    QVERIFY(RunAll(queue));
    QCOMPARE(deleted->Log().first(), u"Job is deleted!"_s);
    // A vanished job file marks the job as taken elsewhere, unlike an ordinary failure.
    QVERIFY(deleted->TakenElsewhere());
    QVERIFY(!bare->TakenElsewhere());
    QVERIFY(deleted->Log().last().startsWith(u"Failed at "_s));
    QCOMPARE(deleted->StateText(), u"Fail!"_s);
}

void TestConverter::jobFileLockedBySecondProcess()
{
    const QString dir = TestTmpDir(u"locked"_s);
    const QString jobFile = dir + u"/job.ini"_s;
    {
        QFile f(jobFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[]\nInput=" + FChunks.first().toUtf8() + "\nOutput=" + dir.toUtf8() + "/o.ts\n");
    }
    QProcess holder;
    // TESSALY_LOCKHOLDER is expected to name the lockholder program, which locks the file given as
    // its only argument.
    holder.start(QStringLiteral(TESSALY_LOCKHOLDER), {jobFile});
    // The holder prints "locked" only after it has the lock, so the checks below start with the
    // lock held.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    QVERIFY(TJobFileLock::IsHeld(jobFile));
    TJobFileLock mine;
    // A lock held by another process refuses this one.
    QVERIFY(!mine.Lock(jobFile));

    TConverterQueue queue;
    QSignalSpy messages(&queue, &TConverterQueue::message);
    queue.SetJobsFolder(dir);
    queue.ScanJobsFolder();
    // A job file locked elsewhere is not listed; the queue reports it as in use instead.
    QCOMPARE(queue.Jobs().size(), 0);
    QCOMPARE(messages.value(0).value(0).toString(), jobFile + u" is in use!"_s);

    // A job listed before the other process took the file is refused when it starts.
    TConverterParams p;
    // Reading the file still works while another process holds its lock.
    QVERIFY(ReadJobFile(jobFile, p));
    TConverterJob *job = queue.AddJob(p);
    QVERIFY(RunAll(queue));
    // The lock is checked again when the job starts, not only when the folder is scanned.
    QCOMPARE(job->Log().first(), u"Job is inprogress with another apps!"_s);
    QCOMPARE(job->StateText(), u"Fail!"_s);
    QVERIFY(job->TakenElsewhere());
    // A refused job leaves the other process's file where it is.
    QVERIFY(QFile::exists(jobFile));

    // Closing its standard input ends the holder's read loop; it exits and its lock goes with it.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(!TJobFileLock::IsHeld(jobFile));
    QVERIFY(mine.Lock(jobFile));
    // Within one process a second holder is refused as well.
    TJobFileLock again;
    // The second lock in the same process fails while mine still holds it.
    QVERIFY(!again.Lock(jobFile));
}

void TestConverter::jobFilesRefused_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("says");
    const QByteArray input = "Input=" + FChunks.first().toUtf8() + "\n";
    // One 20 MiB line pushes the file past the 1048576-byte limit.
    QTest::newRow("one 20 MB line") << "[]\n" + input + "Format=" + QByteArray(20 * 1024 * 1024, 'x') + "\n"
                                    << u"the job file is larger than 1048576 bytes"_s;
    // The Duration range is 1 to 2678400 s, 31 days of 86400 s; the int maximum lies far beyond
    // it.
    QTest::newRow("Duration past int") << "[]\n" + input + "Duration=2147483647\n"
                                       << u"Duration=2147483647 is out of range (1 to 2678400 s)"_s;
    // A number too large even for a 64-bit integer must be refused, not wrapped.
    QTest::newRow("Duration past int64") << "[]\n" + input + "Duration=99999999999999999999\n"
                                         << u"Duration=99999999999999999999 is out of range"_s;
    QTest::newRow("Duration 0") << "[]\n" + input + "Duration=0\n" << u"Duration=0 is out of range"_s;
    QTest::newRow("Start negative") << "[]\n" + input + "Start=-5\n" << u"Start=-5 is out of range (0 to 2678400 s)"_s;
    // 4294967296 is 2 to the 32nd power, refused rather than cut to 32 bits.
    QTest::newRow("Start past a month") << "[]\n" + input + "Start=4294967296\n" << u"Start=4294967296 is out of range"_s;
}

// A job file is bounded in size and in its numbers: what lies outside is refused with a
// message, once, and never run with a wrapped or cut value.
void TestConverter::jobFilesRefused()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, says);
    const QString dir = TestTmpDir(u"refused"_s);
    const QString name = dir + u"/job.ini"_s;
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    TConverterParams p;
    QString problem;
    // ReadJobFile fills problem with the reason when it refuses the file.
    QVERIFY(!ReadJobFile(name, p, &problem));
    QVERIFY2(problem.contains(says), qPrintable(problem));
    TConverterQueue queue;
    QSignalSpy messages(&queue, &TConverterQueue::message);
    queue.SetJobsFolder(dir);
    queue.ScanJobsFolder();
    // A second scan must not report the same refused file again.
    queue.ScanJobsFolder();
    QCOMPARE(queue.Jobs().size(), 0);
    QCOMPARE(messages.count(), 1);
    // The queue's message starts with the file name, ": " and the same reason ReadJobFile gave.
    QVERIFY2(messages.at(0).at(0).toString().startsWith(name + u": "_s + says), qPrintable(messages.at(0).at(0).toString()));
    // A refused job file is kept.
    QVERIFY(QFile::exists(name));
}

void TestConverter::watchDefinitions_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QStringList>("outputs");
    const QString root = TestTmpDir(u"watch"_s);
    QTest::newRow("sub-folder kept, type changed")
        << root + u"/Watch/Sub/a.ts"_s << QStringList{root + u"/Out/Sub/a.mp4"_s, root + u"/Out2/Sub/a.ts"_s};
    QTest::newRow("letter case of extension ignored")
        << root + u"/Watch/b.TS"_s << QStringList{root + u"/Out/b.mp4"_s, root + u"/Out2/b.TS"_s};
    // Neither c.mp4 in the watched folder nor a file in an unwatched folder gives any job.
    QTest::newRow("other extension") << root + u"/Watch/c.mp4"_s << QStringList();
    QTest::newRow("other folder") << root + u"/Else/d.ts"_s << QStringList();
    QTest::newRow("related server path")
        << root + u"/Mirror/e.mpg"_s << QStringList{root + u"/Srv/Out3/e.mpg"_s};
    // Folders written as a server's share reach it through the path map.
    QTest::newRow("watched share")
        << root + u"/Share/In/Sub/f.avi"_s << QStringList{root + u"/Share/Out4/Sub/f.avi"_s};
}

void TestConverter::watchDefinitions()
{
    QFETCH(QString, dropped);
    QFETCH(QStringList, outputs);
    const QString root = QFileInfo(dropped).absolutePath().section(u'/', 0, -1);
    // Must be the same folder that TestTmpDir("watch") made in watchDefinitions_data, since the
    // rows' paths were built from it.
    const QString base = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath() + u"/tessaly_convert_tests"_s)
                       + u"/watch"_s;
    const QString ini = base + u"/TConfig.ini"_s;
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray b = base.toUtf8();
        // Four watch definitions; Job2's folder Never is expected never to be made.
        f.write("[Jobs]\nCount=4\n"
                "[Job1]\nJobPath=" + b + "/Watch/*.ts\nTargetPath1=" + b + "/Out\nTargetFileType1=.mp4\n"
                "Format1=-c copy\nTargetPath3=" + b + "/Out2\nFormat3=-f mpegts\n"
                "[Job2]\nJobPath=" + b + "/Watch/*.*\nTargetPath1=" + b + "/Never\n"
                "[Job3]\nJobPath=" + b + "/Mirror/*.mpg\nRelatedServerPath=" + b + "/Srv\n"
                "TargetPath1=" + b + "/Srv/Out3\n"
                "[Job4]\nJobPath=\\\\wsrv\\watch\\In\\*.avi\nTargetPath1=//WSRV/Watch/Out4\n");
    }
    TPathMap map;
    // Maps the share root to a local folder under base, so Job4 can be tested without a server.
    map.Add(u"\\\\wsrv\\watch"_s, base + u"/Share"_s);
    SetPathMap(map);
    // Restores an empty path map when the test ends, even on a failing check.
    const auto unmap = qScopeGuard([] { SetPathMap(TPathMap()); });
    Q_UNUSED(root)
    TConfigFile config;
    QVERIFY(config.Open(ini));
    TConverterQueue queue;
    // notes.txt is dropped beside every row's file and must never give a job.
    queue.DropFiles({dropped, base + u"/Watch/notes.txt"_s}, config);
    QStringList made;
    for (TConverterJob *job : queue.Jobs()) {
        made.append(job->Params().OutPutFileName);
        // Each dropped job gets a 32-character id, a length of -1 (whole file) and a positive
        // target number.
        QCOMPARE(job->Params().JobID.size(), 32);
        QCOMPARE(job->Params().SelDur, -1.0);
        QVERIFY(job->Params().Target > 0);
        // DropFiles is expected to create each output's folder.
        QVERIFY(QFileInfo(QFileInfo(job->Params().OutPutFileName).absolutePath()).isDir());
    }
    // Compared as ordered lists, so the jobs must come in target order, TargetPath1 before
    // TargetPath3.
    QCOMPARE(made, outputs);
    QVERIFY(!QFileInfo::exists(base + u"/Never"_s));
    if (dropped.contains(u"Mirror"_s))
        QCOMPARE(queue.Jobs().first()->Params().InputFileName, base + u"/Srv/e.mpg"_s);
}

// Runs without a GUI; QTest's waits still drive a QCoreApplication event loop for the processes
// and sockets used above.
QTEST_GUILESS_MAIN(TestConverter)
#include "tst_converter.moc"
