#pragma once
// The worker of one running job: waits for its moment and its input, takes the job-file
// lock, runs the encoder (up to three attempts), watches it, checks the output. It talks
// to its job only through queued signals and the shared flags below.
#include "UConverterParams.h"

#include <QImage>
#include <QThread>

#include <atomic>
#include <memory>

class TJobFileLock;

struct TJobShared {
    std::atomic<bool> KillRequest{false};
    // With KillRequest: the program is closing, what the encoder wrote is removed rather
    // than kept under the output's name.
    std::atomic<bool> Discard{false};
    std::atomic<qint64> MaxMs{0}; // the bar's maximum; a live recording ends there
    std::atomic<int> InputWaitMs{-1}; // how long an input being written is waited for; -1: no end
    // The stall watchdog: how long the media time may stand still once it has moved, and
    // how long the encoder may take to move it at all (opening, probing, a loaded machine).
    std::atomic<int> StallMs{10000};
    std::atomic<int> StartMs{60000};
    // The job file was deleted or is held by another process: that one runs the job.
    std::atomic<bool> TakenElsewhere{false};
};

class TConverterThread : public QThread {
    Q_OBJECT
public:
    TConverterThread(const TConverterParams &params, std::shared_ptr<TJobShared> shared,
                     bool previewWanted, int retryPauseMs, int startDelayMs);
    ~TConverterThread() override;

signals:
    void logLine(const QString &line);
    void stateText(const QString &text);
    void progress(qint64 positionMs, qint64 totalMs, qint64 frame, double fps, double bitrate);
    void preview(const QImage &image);
    void canPreview(bool on);
    void done(int status);

protected:
    void run() override;

private:
    int Execute();
    // Sleeps up to ms in short steps; false when the job was stopped meanwhile.
    bool Pause(int ms);
    // Why the output is no success: empty when it has streams and, where the job gives a
    // duration (or a start within a known input), that duration within the tolerance.
    // A network output cannot be read back (it would be listened to or waited on): the
    // encoder's own end tells, encoderOk.
    QString OutputProblem(const QString &output, bool inputIsURL, qint64 inputUs, bool encoderOk) const;

    TConverterParams FParams;
    std::shared_ptr<TJobShared> FShared;
    bool FPreviewWanted;
    int FRetryPauseMs;
    int FStartDelayMs;
};

// A file input still being written: it exists and is shorter than 1024 bytes or was
// modified within the last two seconds (a last-write time in the future is not). URLs and
// chunk lists are never busy.
bool IsInputBusy(const QString &input);

// How far an output's length may stray from the length asked, in seconds.
double DurationTolerance(double askedSeconds);
