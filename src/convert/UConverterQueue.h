#pragma once
// The conversion jobs of a run and their scheduler: jobs added by the Extract dialog, read
// from job files in a jobs folder, or made from dropped media files by the watch
// definitions. The converter window and `tessaly jobs` both drive this queue. Everything
// here lives on the thread that created the queue; each running job has its own worker
// thread, which reports back through queued signals only.
#include "UConverterParams.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class TConfigFile;
class TConverterThread;
struct TJobShared;

// Job states. The worker sets Completed or Failed as its last act; the scheduler turns
// them into CompletedShown ("Done") and FailedShown ("Fail!") at its next tick.
enum TJobStatus : int {
    JobQueued = 1,
    JobRunning = 2,
    JobCompleted = 3,
    JobFailed = 4,
    JobCompletedShown = 30,
    JobFailedShown = 40,
};

class TConverterJob : public QObject {
    Q_OBJECT
public:
    explicit TConverterJob(const TConverterParams &params, QObject *parent = nullptr);
    ~TConverterJob() override;

    const TConverterParams &Params() const { return FParams; }
    int Status() const { return FStatus; }
    // "Wait", "Open", "42%", "Done" or "Fail!".
    QString StateText() const { return FStateText; }
    // The title: the output path, or input + " ; " + output for a job from a job file.
    QString Title() const;
    QStringList Log() const { return FLog; }
    qint64 ProgressMs() const { return FProgressMs; }
    qint64 MaxMs() const;
    bool CanPreview() const { return FCanPreview; }
    QImage Preview() const { return FPreview; }
    bool IsRunning() const { return FStatus == JobRunning; }

    // Ends the job as failed; a running encoder is told to finish its output first.
    void Stop();
    // Ends the job as failed and removes what its encoder wrote (the program closes).
    void Abort();
    // "Edit settings": the new length in ms. A live recording then ends there; for other
    // inputs only the base of the percentage changes.
    void EditEndMs(qint64 maxMs);
    // Preview pictures about once a second while video is re-encoded (set before start).
    void SetPreviewWanted(bool on) { FPreviewWanted = on; }
    // The pause between the up to three attempts (5000 ms).
    void SetRetryPauseMs(int ms) { FRetryPauseMs = ms; }
    // How long an input still being written is waited for before the job fails; -1 (the
    // default): as long as it takes.
    void SetInputWaitMs(int ms);
    // The stall watchdog (set before start): once the media time has moved, how long it
    // may stand still (10 s); before it first moves, how long the encoder may take (60 s).
    void SetStallMs(int stallMs, int startMs);
    // The job file was deleted or held by another process: that one runs the job, and this
    // job's "Fail!" is no failure of the run.
    bool TakenElsewhere() const;

    // Starts the worker (the scheduler does this); startDelayMs spaces starts of one tick.
    void Start(int startDelayMs = 0);
    // Blocks until the worker has ended (used on shutdown).
    void WaitForWorker();
    // Called by the scheduler: 3 -> 30 "Done", 4 -> 40 "Fail!".
    void MarkShown();

signals:
    void changed();
    void logAppended(const QString &line);
    void previewChanged();

private slots:
    void OnLog(const QString &line);
    void OnStateText(const QString &text);
    void OnProgress(qint64 positionMs, qint64 totalMs, qint64 frame, double fps, double bitrate);
    void OnPreview(const QImage &image);
    void OnCanPreview(bool on);
    void OnFinished(int status);

private:
    void AppendLog(const QString &line);

    TConverterParams FParams;
    int FStatus = JobQueued;
    QString FStateText;
    QStringList FLog;
    qint64 FProgressMs = 0;
    bool FCanPreview = false;
    bool FPreviewWanted = false;
    int FRetryPauseMs = 5000;
    QImage FPreview;
    std::shared_ptr<TJobShared> FShared;
    TConverterThread *FThread = nullptr;
};

// The job description: "InputFileName : ...", "OutPutFileName : ...", "Format : ...",
// "Start : ...", "Duration : ..." and, for a timed job, "When : ...", each ended by "\r\n".
QString JobDescription(const TConverterParams &params);

// A job file: ini lines whose keys lie below the "[]" header (Input, Start, Duration,
// Format, Output; names not case-sensitive). False when it cannot be read, or, with the
// reason in problem, when it is larger than JobFileMaxBytes or Start or Duration lies
// out of its range (-1 for none, else 0 or 1 to JobSecondsMax).
constexpr qint64 JobFileMaxBytes = 1024 * 1024;
constexpr qint64 JobSecondsMax = 31LL * 24 * 3600;
bool ReadJobFile(const QString &fileName, TConverterParams &params, QString *problem = nullptr);

// The watch definitions' job for one dropped file and target, as the queue makes them.
struct TWatchJob {
    int Definition = 0;
    QString Input;
    QString Output;
    QString Format;
};
// Watch definitions i (1..[Jobs] Count) whose JobPath extension and folder match file.
QList<int> MatchWatchDefinitions(const QString &file, const TConfigFile &config);
// The jobs of definition i for file, one per configured target; creates their folders.
QList<TWatchJob> WatchJobs(int definition, const QString &file, const TConfigFile &config);

class TConverterQueue : public QObject {
    Q_OBJECT
public:
    explicit TConverterQueue(QObject *parent = nullptr);
    ~TConverterQueue() override;

    // Queues a job (state "Wait"); createThread has no effect: the scheduler starts jobs.
    TConverterJob *AddJob(const TConverterParams &params, bool createThread = true);
    const QList<TConverterJob *> &Jobs() const { return FJobs; }

    int Parallel() const { return FParallel; }
    void SetParallel(int count); // clamped to 1..10
    bool DeleteFinished() const { return FDeleteFinished; }
    void SetDeleteFinished(bool on) { FDeleteFinished = on; }
    // Previews for the jobs started from now on (the window wants them, `tessaly jobs` not).
    void SetPreviewsWanted(bool on) { FPreviewsWanted = on; }
    // The input wait of the jobs started from now on (see TConverterJob::SetInputWaitMs).
    void SetInputWaitMs(int ms) { FInputWaitMs = ms; }

    // The one-second scheduler; the queue's own timer calls it once Start() ran. At second
    // 0 it scans the jobs folder. Returns true when nothing is queued or running.
    bool Tick();
    void Start();
    void StopTimer();

    QString JobsFolder() const { return FJobsFolder; }
    void SetJobsFolder(const QString &folder);
    // Lists the job files ("*.ini", sub-folders included) not yet listed; a file another
    // process holds gives the message path + " is in use!".
    void ScanJobsFolder();

    // Dropped files: each media file matched against the watch definitions of config.
    void DropFiles(const QStringList &files, const TConfigFile &config);
    // "i>path": the jobs of definition i for that file.
    void AddJobBaseOnWatch(const QString &text, const TConfigFile &config);

    // Removes every job whose state text is "Done".
    void DeleteCompleted();
    // Stops every running job and waits for the workers (shutdown).
    void StopAll();
    // As StopAll, but a cut output is removed, never left under the output's name.
    void AbortAll();
    // A job's worker is running (an encoder may be writing).
    bool AnyRunning() const;

signals:
    void jobAdded(TConverterJob *job);
    void jobRemoved(TConverterJob *job); // emitted before the job is deleted
    void message(const QString &text);   // a line for the window's log
    void nothingToRun();                 // a tick found nothing queued or running

private:
    void RemoveJob(TConverterJob *job);
    // A line for the window's log and the program's log.
    void Say(const QString &text);

    QList<TConverterJob *> FJobs;
    int FParallel = 1;
    bool FDeleteFinished = false;
    bool FPreviewsWanted = false;
    int FInputWaitMs = -1;
    bool FTickBusy = false;
    QString FJobsFolder;
    QSet<QString> FRefused; // job files refused, with their last-write time
    QTimer FTimer;
};
