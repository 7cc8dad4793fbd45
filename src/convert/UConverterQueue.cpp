/*
 * Holds one conversion job, the reading of job files, the watch definitions and the scheduler that
 * runs jobs. Jobs enter through AddJob: from the Extract dialog, from ScanJobsFolder's job files,
 * or from DropFiles and AddJobBaseOnWatch. Each one-second Tick starts queued jobs up to
 * FParallel, turns finished jobs into "Done" or "Fail!", and removes them when FDeleteFinished is
 * set. A started job copies its parameters and preview and retry settings into its own worker
 * thread, so those settings must be made before Start. The job and its worker share one TJobShared
 * record, whose flags and limits either side may change while the worker runs; the worker's
 * reports come back as queued signals.
 */
#include "UConverterQueue.h"

#include "Common.h"
#include "DateFunc.h"
#include "UConfig.h"
#include "UConverterThread.h"
#include "UJobFileLock.h"
#include "ULog.h"
#include "UMediaInfo.h"
#include "UPathMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTime>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A job's log keeps at most this many lines, and the oldest line is dropped first.
constexpr int LogLinesKept = 2000;
// The n-th job started in one tick waits n times this before opening its input: the third start (n
// = 2) waits 1000 ms.
constexpr int StartSpacingMs = 500;

// Id128 gives 32 hex digits without braces or dashes, upper-cased here to match the JobID format.
QString NewJobID()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// "a" becomes "a/", and "a/" is returned unchanged; an empty folder becomes "/".
QString WithDelimiter(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The folder part of a path, with its trailing delimiter ("" when it has none).
QString FolderOf(const QString &path)
{
    // "/m/in/a.ts" gives "/m/in/".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A dot only counts after the last slash, so "/m/v.1/clip" gives "" and "/m/a.mp4" gives ".mp4"; a
// name with no slash compares against -1, so any dot in it counts.
QString ExtensionOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > path.lastIndexOf(u'/') ? path.mid(dot) : QString();
}

// Only the first match is replaced, found without regard to case; an empty what leaves text as it
// is.
QString ReplaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = what.isEmpty() ? -1 : text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    return text.left(at) + with + text.mid(at + what.size());
}

} // namespace

// ---------------------------------------------------------------- the job

TConverterJob::TConverterJob(const TConverterParams &params, QObject *parent)
    : QObject(parent)
    , FParams(params)
    , FStateText(u"Wait"_s)
    , FShared(std::make_shared<TJobShared>())
{
    if (FParams.Description.isEmpty())
        FParams.Description = JobDescription(FParams);
    // SelDur -1 gives -1000, which is clamped to 0, meaning the length is not known yet; SelDur
    // 12.3456 gives 12345 ms.
    FShared->MaxMs = qMax<qint64>(0, qint64(std::trunc(FParams.SelDur * 1000)));
}

// KillRequest makes the worker's loops end; disconnecting keeps its last queued reports from
// reaching this job while it is destroyed.
TConverterJob::~TConverterJob()
{
    if (FThread) {
        FShared->KillRequest = true;
        FThread->disconnect(this);
        FThread->wait();
        delete FThread;
    }
}

QString TConverterJob::Title() const
{
    if (!FParams.JobFileName.isEmpty())
        return FParams.InputFileName + u" ; "_s + FParams.OutPutFileName;
    return FParams.OutPutFileName;
}

qint64 TConverterJob::MaxMs() const
{
    return FShared->MaxMs;
}

// This only sets the flag; the worker sees it in its waits and encoder loop and then lets the
// encoder finish its output.
void TConverterJob::Stop()
{
    FShared->KillRequest = true;
}

void TConverterJob::Abort()
{
    // Discard makes the worker remove what it wrote instead of keeping it under the output's name.
    FShared->Discard = true;
    FShared->KillRequest = true;
}

void TConverterJob::EditEndMs(qint64 maxMs)
{
    // The worker reads MaxMs at each progress report, so a live recording ends at the new value on
    // the next report.
    FShared->MaxMs = qMax<qint64>(0, maxMs);
    emit changed();
}

void TConverterJob::SetInputWaitMs(int ms)
{
    FShared->InputWaitMs = ms;
}

void TConverterJob::SetStallMs(int stallMs, int startMs)
{
    FShared->StallMs = stallMs;
    FShared->StartMs = startMs;
}

bool TConverterJob::TakenElsewhere() const
{
    return FShared->TakenElsewhere;
}

void TConverterJob::Start(int startDelayMs)
{
    // A job starts only once and only from JobQueued; the worker gets copies of FParams,
    // FPreviewWanted and FRetryPauseMs, so later changes to these do not reach it.
    if (FThread || FStatus != JobQueued)
        return;
    FThread = new TConverterThread(FParams, FShared, FPreviewWanted, FRetryPauseMs, startDelayMs);
    connect(FThread, &TConverterThread::logLine, this, &TConverterJob::OnLog, Qt::QueuedConnection);
    connect(FThread, &TConverterThread::stateText, this, &TConverterJob::OnStateText,
            Qt::QueuedConnection);
    connect(FThread, &TConverterThread::progress, this, &TConverterJob::OnProgress,
            Qt::QueuedConnection);
    connect(FThread, &TConverterThread::preview, this, &TConverterJob::OnPreview,
            Qt::QueuedConnection);
    connect(FThread, &TConverterThread::canPreview, this, &TConverterJob::OnCanPreview,
            Qt::QueuedConnection);
    connect(FThread, &TConverterThread::done, this, &TConverterJob::OnFinished,
            Qt::QueuedConnection);
    // The status becomes JobRunning before the thread runs, so the next Tick counts this job
    // against the parallel limit.
    FStatus = JobRunning;
    FThread->start();
    emit changed();
}

void TConverterJob::WaitForWorker()
{
    // Only blocks: OnFinished arrives later as a queued call and is what clears FThread and sets
    // the status.
    if (FThread)
        FThread->wait();
}

void TConverterJob::MarkShown()
{
    // Only the worker's two final states move on; any other status leaves the job alone and emits
    // nothing. DeleteCompleted looks for the "Done" text set here.
    if (FStatus == JobCompleted) {
        FStatus = JobCompletedShown;
        FStateText = u"Done"_s;
    } else if (FStatus == JobFailed) {
        FStatus = JobFailedShown;
        FStateText = u"Fail!"_s;
    } else {
        return;
    }
    emit changed();
}

void TConverterJob::AppendLog(const QString &line)
{
    // What the job says, not its progress counters, goes to the program's log too, from
    // the window as from the command-line tool, named by its job file or output.
    if (!line.startsWith(u"Frame="_s)) {
        const QString name = QFileInfo(FParams.JobFileName.isEmpty() ? FParams.OutPutFileName
                                                                     : FParams.JobFileName).fileName();
        qCInfo(lcConvert).noquote() << name + u": "_s + line;
    }
    // Progress lines count toward the cap as well, so a long job keeps only its latest progress
    // and messages.
    FLog.append(line);
    if (FLog.size() > LogLinesKept)
        FLog.removeFirst();
    emit logAppended(line);
}

void TConverterJob::OnLog(const QString &line)
{
    // Empty lines are dropped here, so an attempt that reports no error text adds nothing to the
    // log.
    if (!line.isEmpty())
        AppendLog(line);
}

void TConverterJob::OnStateText(const QString &text)
{
    FStateText = text;
    emit changed();
}

void TConverterJob::OnProgress(qint64 positionMs, qint64 totalMs, qint64 frame, double fps,
                               double bitrate)
{
    // The worker sends -1 once at its end. Setting the maximum to the last position reached makes
    // the bar full, even for a cut that stopped early.
    if (positionMs < 0) {
        // The end: the bar is filled.
        if (FProgressMs > 0)
            FShared->MaxMs = FProgressMs;
        emit changed();
        return;
    }
    // Without a set duration MaxMs is still 0, so the worker's total (input length minus start)
    // becomes the base of the bar; if that total is also 0, no percentage is shown.
    if (FShared->MaxMs == 0)
        FShared->MaxMs = qMax<qint64>(0, totalMs);
    FProgressMs = positionMs;
    const qint64 maxMs = FShared->MaxMs;
    // A cut ends on a whole frame or packet, a little past the length asked: still 100 %.
    if (maxMs > 0)
        FStateText = QString::number(qMin<qint64>(100, qint64(std::nearbyint(double(positionMs) / maxMs * 100)))) + u"%"_s;
    // FPS is truncated to a whole number.
    AppendLog(u"Frame=%1  FPS=%2  Bitrate=%3"_s.arg(frame).arg(qint64(fps)).arg(
        GeneralNumberText(bitrate)));
    emit changed();
}

void TConverterJob::OnPreview(const QImage &image)
{
    FPreview = image;
    emit previewChanged();
}

void TConverterJob::OnCanPreview(bool on)
{
    FCanPreview = on;
}

void TConverterJob::OnFinished(int status)
{
    if (FThread) {
        // Waiting makes sure the thread's run has returned before it is deleted; status is
        // JobCompleted or JobFailed, as returned by the worker.
        FThread->wait();
        FThread->deleteLater();
        FThread = nullptr;
    }
    FStatus = status;
    emit changed();
}

QString JobDescription(const TConverterParams &params)
{
    QString text = u"InputFileName : "_s + params.InputFileName + u"\r\n"_s
                 + u"OutPutFileName : "_s + params.OutPutFileName + u"\r\n"_s
                 + u"Format : "_s + params.Format + u"\r\n"_s
                 + u"Start : "_s + GeneralNumberText(params.SelStart) + u"\r\n"_s
                 + u"Duration : "_s + GeneralNumberText(params.SelDur) + u"\r\n"_s;
    if (params.When.isValid())
        text += u"When : "_s + DateToDisplayStr(params.When.date()) + u"  "_s
              + params.When.time().toString(u"HH:mm:ss"_s) + u"\r\n"_s;
    return text;
}

// When the file cannot be opened the result is false with problem left empty, and ScanJobsFolder
// reports that case as "in use". On any false return params is untouched.
bool ReadJobFile(const QString &fileName, TConverterParams &params, QString *problem)
{
    auto refuse = [&](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (problem)
        problem->clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A job file holds a few keys, a chunk list the longest of them; what is larger is no
    // job, and reading it whole would take many times its size in memory. Read bounded,
    // the file may grow meanwhile.
    if (file.size() > JobFileMaxBytes)
        return refuse(u"the job file is larger than %1 bytes"_s.arg(JobFileMaxBytes));
    // Reading one byte more than the limit catches a file that grew past it after the size check.
    const QByteArray bytes = file.read(JobFileMaxBytes + 1);
    if (bytes.size() > JobFileMaxBytes)
        return refuse(u"the job file is larger than %1 bytes"_s.arg(JobFileMaxBytes));
    QTextStream in(bytes);
    bool inSection = false;
    QString input, start, duration, format, output;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Only keys under a header exactly "[]" count; any other header closes that section until
        // the next "[]".
        if (line.startsWith(u'[')) {
            inSection = line == u"[]"_s;
            continue;
        }
        if (!inSection || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // Matching quotes around a value are stripped, so '"a b"' gives a b; '"a b' is kept as
        // written.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        QString *target = key == u"input"_s      ? &input
                        : key == u"start"_s    ? &start
                        : key == u"duration"_s ? &duration
                        : key == u"format"_s   ? &format
                        : key == u"output"_s   ? &output
                                               : nullptr;
        // A repeated key is ignored once a value has been taken for it.
        if (target && target->isNull())
            *target = value;
    }
    // A number out of its range is refused, never wrapped or cut to another value; a
    // key that is missing or no whole number keeps its "none" (-1).
    auto integerOr = [](const QString &text, bool &inRange, qint64 lowest) {
        // Cases for Start: "90" gives 90; "-5" parses but is below 0 and is refused; "abc", "1.5"
        // or a missing key give -1 and count as none; "99999999999999999999" does not fit a
        // qint64, matches the digit pattern and is refused. For Duration "0" is refused, since its
        // lowest value is 1.
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok) {
            // Digits that do not fit are a number out of range, not a missing one.
            static const QRegularExpression digits(u"^[+-]?\\d+$"_s);
            inRange = !digits.match(text).hasMatch();
            return qint64(-1);
        }
        inRange = v == -1 || (v >= lowest && v <= JobSecondsMax);
        return v;
    };
    bool startInRange = true;
    bool durationInRange = true;
    const qint64 selStart = integerOr(start, startInRange, 0);
    const qint64 selDur = integerOr(duration, durationInRange, 1);
    if (!startInRange)
        return refuse(u"Start=%1 is out of range (0 to %2 s)"_s.arg(start).arg(JobSecondsMax));
    if (!durationInRange)
        return refuse(u"Duration=%1 is out of range (1 to %2 s)"_s.arg(duration).arg(JobSecondsMax));
    // Every other field goes back to its default, so When, Target and JobID are empty for a job
    // from a file.
    params = {};
    // Paths written for the Windows machines open through the path map; URLs stay.
    params.InputFileName = MapPathList(input);
    params.SelStart = double(selStart);
    params.SelDur = double(selDur);
    params.Format = format;
    params.OutPutFileName = MapPath(output);
    params.JobFileName = QFileInfo(fileName).absoluteFilePath();
    // A job that completes removes its job file.
    params.DeleteJobFile = true;
    return true;
}

// ---------------------------------------------------------------- watch definitions

QList<int> MatchWatchDefinitions(const QString &file, const TConfigFile &config)
{
    QList<int> matches;
    const QString lowerFile = file.toLower();
    // Definitions are the sections Job1 to JobCount.
    const int count = config.ReadInteger(u"Jobs"_s, u"Count"_s, 0);
    for (int i = 1; i <= count; ++i) {
        const QString jobPath = MapPath(config.ReadString(u"Job%1"_s.arg(i), u"JobPath"_s, QString()));
        // "*.*" gives ".*", compared literally, so such a definition never matches.
        const QString ext = ExtensionOf(jobPath).toLower();
        const QString folder = FolderOf(jobPath).toLower();
        if (ExtensionOf(lowerFile) != ext)
            continue;
        if (lowerFile.startsWith(folder))
            matches.append(i);
    }
    return matches;
}

QList<TWatchJob> WatchJobs(int definition, const QString &dropped, const TConfigFile &config)
{
    QList<TWatchJob> jobs;
    const QString section = u"Job%1"_s.arg(definition);
    // Folders on the servers' shares are opened through the path map.
    const QString jobPath = MapPath(config.ReadString(section, u"JobPath"_s, QString()));
    const QString related = MapPath(config.ReadString(section, u"RelatedServerPath"_s, QString()));
    QString file = dropped;
    if (!related.isEmpty())
        file = ReplaceFirst(file, WithDelimiter(FolderOf(jobPath)), WithDelimiter(related));
    // Up to ten targets, TargetPath1 to TargetPath10; an empty one is skipped and does not end the
    // list.
    for (int n = 1; n <= 10; ++n) {
        const QString targetPath = MapPath(config.ReadString(section, u"TargetPath%1"_s.arg(n), QString()));
        if (targetPath.isEmpty())
            continue;
        const QString target = WithDelimiter(targetPath);
        const QString base = !related.isEmpty() ? WithDelimiter(related)
                           : jobPath.isEmpty()  ? QDir::rootPath()
                                                : FolderOf(jobPath);
        // Continuing the example, target "/out" gives "/out/x/a.mxf", and TargetFileType ".mp4"
        // then replaces everything from the last dot, giving "/out/x/a.mp4".
        QString output = ReplaceFirst(file, base, target);
        // Separators are made uniform: a path with ":/" gets forward slashes; a drive path with
        // ":\" or a "\\" share name gets backslashes.
        if (output.contains(u":/"_s))
            output.replace(u'\\', u'/');
        else if (output.contains(u":\\"_s) || output.startsWith(u"\\\\"_s))
            output.replace(u'/', u'\\');
        const QString fileType = config.ReadString(section, u"TargetFileType%1"_s.arg(n), QString());
        if (!fileType.isEmpty())
            output = ExtensionOf(output).isEmpty() ? output + fileType
                                                   : output.left(output.lastIndexOf(u'.')) + fileType;
        // The output's folder is created here, when the job is made, before any job runs.
        QDir().mkpath(QFileInfo(output).absolutePath());
        jobs.append({definition, file, output,
                     config.ReadString(section, u"Format%1"_s.arg(n), QString())});
    }
    return jobs;
}

// ---------------------------------------------------------------- the queue

TConverterQueue::TConverterQueue(QObject *parent)
    : QObject(parent)
{
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TConverterQueue::~TConverterQueue()
{
    // The timer is stopped first so that no Tick starts jobs while the workers are being stopped.
    FTimer.stop();
    StopAll();
    // The jobs' destructors wait again, but StopAll has already let every worker end.
    qDeleteAll(FJobs);
}

TConverterJob *TConverterQueue::AddJob(const TConverterParams &params, bool createThread)
{
    Q_UNUSED(createThread) // every job is started by the scheduler
    auto *job = new TConverterJob(params, this);
    // The job is parented to the queue, but the queue's destructor deletes its jobs itself.
    FJobs.append(job);
    emit jobAdded(job);
    return job;
}

void TConverterQueue::SetParallel(int count)
{
    // 0 becomes 1 and 25 becomes 10.
    FParallel = qBound(1, count, 10);
}

void TConverterQueue::Start()
{
    FTimer.start();
}

void TConverterQueue::StopTimer()
{
    FTimer.stop();
}

bool TConverterQueue::Tick()
{
    // Guards against Tick running again while one is under way.
    if (FTickBusy)
        return false;
    FTickBusy = true;
    // The scan runs only on a tick that lands on second 0, which is about once a minute.
    if (QTime::currentTime().second() == 0 && !FJobsFolder.isEmpty())
        ScanJobsFolder();
    int free = FParallel;
    int started = 0;
    bool nothingToRunNow = true;
    // Jobs are visited in list order, so the earliest queued job is started first.
    for (qsizetype i = 0; i < FJobs.size();) {
        TConverterJob *job = FJobs.at(i);
        switch (job->Status()) {
        case JobQueued:
            if (free > 0) {
                job->SetPreviewWanted(FPreviewsWanted);
                job->SetInputWaitMs(FInputWaitMs);
                // Starts of one tick are spaced so that inputs are not all opened at once.
                job->Start(started * StartSpacingMs);
                ++started;
                --free;
                nothingToRunNow = false;
            }
            break;
        case JobRunning:
            --free;
            nothingToRunNow = false;
            break;
        case JobCompleted:
        case JobFailed:
            job->MarkShown();
            if (FDeleteFinished) {
                // RemoveJob shortens the list, so the index stays where it is for the next job.
                RemoveJob(job);
                continue;
            }
            break;
        default:
            break;
        }
        ++i;
    }
    FTickBusy = false;
    if (nothingToRunNow)
        emit nothingToRun();
    return nothingToRunNow;
}

void TConverterQueue::SetJobsFolder(const QString &folder)
{
    FJobsFolder = folder;
}

void TConverterQueue::ScanJobsFolder()
{
    if (FJobsFolder.isEmpty() || !QDir(FJobsFolder).exists())
        return;
    QStringList found;
    QDirIterator it(FJobsFolder, {u"*.ini"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QFileInfo(it.next()).absoluteFilePath());
    // Sorted absolute paths queue job files in path order and match the JobFileName that
    // ReadJobFile stores, which keeps a job from being listed twice.
    found.sort();
    for (const QString &path : std::as_const(found)) {
        const bool listed = std::any_of(FJobs.cbegin(), FJobs.cend(), [&](TConverterJob *job) {
            return job->Params().JobFileName == path;
        });
        if (listed)
            continue;
        TConverterParams params;
        // A job file another converter holds is busy: it is tried again at the next scan.
        QString problem;
        if (TJobFileLock::IsHeld(path) || !ReadJobFile(path, params, &problem)) {
            if (problem.isEmpty()) {
                // A held lock, and a file that could not be opened, are both reported at every
                // scan.
                Say(path + u" is in use!"_s);
            } else {
                // Said once per version of the file, not at every scan.
                const QString seen = path + u'\n' + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
                if (!FRefused.contains(seen)) {
                    FRefused.insert(seen);
                    Say(path + u": "_s + problem + u"; not run!"_s);
                }
            }
            continue;
        }
        AddJob(params, true);
        Say(path);
    }
}

void TConverterQueue::Say(const QString &text)
{
    qCInfo(lcConvert).noquote() << text;
    emit message(text);
}

void TConverterQueue::DropFiles(const QStringList &files, const TConfigFile &config)
{
    for (const QString &file : files) {
        if (!IsMediaFile(file))
            continue;
        // A file that matches several definitions gives jobs for each of them, passed on in the
        // "i>path" form.
        for (int i : MatchWatchDefinitions(file, config))
            AddJobBaseOnWatch(QString::number(i) + u">"_s + file, config);
    }
}

void TConverterQueue::AddJobBaseOnWatch(const QString &text, const TConfigFile &config)
{
    const qsizetype gt = text.indexOf(u'>');
    if (gt < 0)
        return;
    // Everything before the first '>' is the definition number and everything after it the path,
    // so a path that contains '>' still works.
    const int definition = text.left(gt).toInt();
    for (const TWatchJob &w : WatchJobs(definition, text.mid(gt + 1), config)) {
        TConverterParams params;
        params.JobID = NewJobID();
        params.Target = w.Definition;
        params.InputFileName = w.Input;
        params.OutPutFileName = w.Output;
        params.Format = w.Format;
        AddJob(params, true);
    }
}

void TConverterQueue::RemoveJob(TConverterJob *job)
{
    if (job->Status() == JobQueued || job->Status() == JobRunning)
        return;
    FJobs.removeOne(job);
    emit jobRemoved(job);
    job->deleteLater();
}

void TConverterQueue::DeleteCompleted()
{
    // A copy is taken because RemoveJob changes FJobs; only "Done" jobs go, so jobs shown as
    // "Fail!" stay.
    const QList<TConverterJob *> jobs = FJobs;
    for (TConverterJob *job : jobs) {
        if (job->StateText() == u"Done"_s)
            RemoveJob(job);
    }
}

void TConverterQueue::StopAll()
{
    // Every job is flagged before any wait, so the workers wind down together instead of one after
    // another.
    for (TConverterJob *job : std::as_const(FJobs))
        job->Stop();
    for (TConverterJob *job : std::as_const(FJobs))
        job->WaitForWorker();
}

void TConverterQueue::AbortAll()
{
    for (TConverterJob *job : std::as_const(FJobs))
        job->Abort();
    for (TConverterJob *job : std::as_const(FJobs)) {
        job->WaitForWorker();
        // The worker's last reports are queued: deliver them now, the program may end
        // before its loop runs again, and the log is to say how the job ended.
        QCoreApplication::sendPostedEvents(job, QEvent::MetaCall);
    }
}

bool TConverterQueue::AnyRunning() const
{
    // Goes by status: a worker that has sent done still counts as running until its OnFinished has
    // been delivered.
    return std::any_of(FJobs.cbegin(), FJobs.cend(), [](const TConverterJob *job) { return job->IsRunning(); });
}
