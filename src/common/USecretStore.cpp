/*
 * Wraps QtKeychain's asynchronous password jobs into blocking calls. Read, Write and Remove each
 * check MayWork, build a job for the service and key, and hand it to RunJob. RunJob spins a local
 * event loop until the job finishes or the wait runs out. An Unavailable answer sets FBroken,
 * after which every later call on the same object answers Unavailable without asking. A NotFound
 * from Read or Remove does not set it.
 */
#include "USecretStore.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Without a session bus address D-Bus would try to start a bus of its own ("autolaunch"),
// which would outlive the program: ask only where a bus is already there.
bool SessionBusPresent()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + u"/bus"_s);
}

TSecretStore::TStatus StatusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return TSecretStore::TStatus::Ok;
    case QKeychain::EntryNotFound:
        return TSecretStore::TStatus::NotFound;
    default:
        return TSecretStore::TStatus::Unavailable;
    }
}

// Starts the job and waits for it at most `wait`; the job deletes itself when it ends,
// also after a wait that ran out.
template <typename Job, typename OnFinished>
TSecretStore::TStatus RunJob(Job *job, std::chrono::milliseconds wait, OnFinished onFinished)
{
    job->setAutoDelete(true);
    QEventLoop loop;
    bool finished = false;
    TSecretStore::TStatus status = TSecretStore::TStatus::Unavailable;
    // The connection's context is the loop, so the connection is dropped when the loop goes out of
    // scope. A job that ends after the wait ran out therefore no longer writes into this
    // function's locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        finished = true;
        status = StatusOf(job->error());
        if (status == TSecretStore::TStatus::Ok)
            onFinished(job);
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    timer.start(wait);
    // A job that finished inside start() has already set finished, and the loop is skipped.
    // Otherwise the loop runs until the job's signal or the timer quits it; on a timeout status
    // stays Unavailable. ExcludeUserInputEvents keeps the operator's clicks and keys from being
    // processed meanwhile.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return status;
}

} // namespace

TSecretStore::TSecretStore(QString service, std::chrono::milliseconds wait)
    : FService(std::move(service))
    , FWait(wait)
{
}

bool TSecretStore::MayWork() const
{
    return !FBroken && SessionBusPresent();
}

TSecretStore::TRead TSecretStore::Read(const QString &key)
{
    TRead result;
    if (!MayWork())
        return result;
    auto *job = new QKeychain::ReadPasswordJob(FService);
    job->setKey(key);
    result.Status = RunJob(job, FWait, [&](QKeychain::ReadPasswordJob *done) { result.Value = done->textData(); });
    FBroken = result.Status == TStatus::Unavailable;
    return result;
}

TSecretStore::TStatus TSecretStore::Write(const QString &key, const QString &value)
{
    if (!MayWork())
        return TStatus::Unavailable;
    auto *job = new QKeychain::WritePasswordJob(FService);
    job->setKey(key);
    job->setTextData(value);
    const TStatus status = RunJob(job, FWait, [](QKeychain::WritePasswordJob *) {});
    // Unlike Read, any failure of a write, NotFound included, marks the store broken and is
    // reported as Unavailable.
    FBroken = status != TStatus::Ok;
    return status == TStatus::Ok ? TStatus::Ok : TStatus::Unavailable;
}

TSecretStore::TStatus TSecretStore::Remove(const QString &key)
{
    if (!MayWork())
        return TStatus::Unavailable;
    auto *job = new QKeychain::DeletePasswordJob(FService);
    job->setKey(key);
    const TStatus status = RunJob(job, FWait, [](QKeychain::DeletePasswordJob *) {});
    // A missing entry counts as removed and does not mark the store broken.
    if (status == TStatus::NotFound)
        return TStatus::Ok;
    FBroken = status == TStatus::Unavailable;
    return status;
}
