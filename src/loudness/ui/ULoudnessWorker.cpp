/*
 * Runs each job on a QThread of its own and shares an atomic cancel flag with it through
 * TLoudnessControl. Progress and finished are posted back to the worker's own thread as queued
 * calls. Each Start raises a ticket, and a queued call is dropped when its ticket is no longer
 * current or the worker is gone, which the QPointer shows.
 */
#include "ULoudnessWorker.h"

#include <QPointer>

TLoudnessWorker::TLoudnessWorker(QObject *parent)
    : QObject(parent)
{
}

TLoudnessWorker::~TLoudnessWorker()
{
    Stop();
}

void TLoudnessWorker::Stop()
{
    if (!FThread)
        return;
    // Raises the flag and then blocks until the job notices it and returns.
    FCancel->store(true);
    FThread->wait();
    delete FThread;
    FThread = nullptr;
}

void TLoudnessWorker::Start(std::function<void(const TLoudnessControl &)> job)
{
    Stop();
    FCancel = std::make_shared<std::atomic<bool>>(false);
    const quint64 ticket = ++FTicket;
    QPointer<TLoudnessWorker> self(this);
    auto cancel = FCancel;
    FThread = QThread::create([self, job = std::move(job), cancel, ticket] {
        TLoudnessControl control;
        control.Cancel = cancel.get();
        double last = -1;
        // last belongs to the thread; a fraction is posted only after a rise of 0.01 or at 1, so
        // 0.005 is skipped and 0.012 is posted.
        control.Progress = [&](double fraction) {
            // A few steps a second are enough for a bar.
            if (fraction - last < 0.01 && fraction < 1.0)
                return;
            last = fraction;
            QMetaObject::invokeMethod(self, [self, fraction, ticket] {
                if (self && self->FTicket == ticket)
                    emit self->progress(fraction);
            }, Qt::QueuedConnection);
        };
        job(control);
        QMetaObject::invokeMethod(self, [self, ticket] {
            if (self && self->FTicket == ticket)
                emit self->finished();
        }, Qt::QueuedConnection);
    });
    FThread->start();
}

void TLoudnessWorker::Cancel()
{
    if (FCancel)
        FCancel->store(true);
}
