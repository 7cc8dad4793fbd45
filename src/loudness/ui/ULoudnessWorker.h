#pragma once
// Runs one loudness measurement in a thread of its own and reports back on the thread
// that made it: progress, then the result. Cancel() stops it at the next block.
#include "ULoudnessMeasure.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class TLoudnessWorker : public QObject {
    Q_OBJECT
public:
    explicit TLoudnessWorker(QObject *parent = nullptr);
    ~TLoudnessWorker() override; // cancels and waits

    // job runs in the worker thread with the control to pass on; a new Start cancels the
    // one before (its result is dropped).
    void Start(std::function<void(const TLoudnessControl &)> job);
    void Cancel();
    bool Busy() const { return FThread && FThread->isRunning(); }

signals:
    void progress(double fraction);
    void finished();

private:
    void Stop();

    QThread *FThread = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancel;
    quint64 FTicket = 0;
};
