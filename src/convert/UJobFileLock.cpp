/*
 * Implements the job-file lock with POSIX open-file-description locks. Lock opens the file
 * read-write and sets a whole-file write lock without waiting, and the lock lives as long as the
 * descriptor in FFd stays open. Unlock and the destructor release the lock by closing that
 * descriptor, and RemoveAndUnlock unlinks the file first. IsHeld probes through a separate
 * descriptor, and RetainUntilExit parks locks in a static list so that they are never closed.
 */
#include "UJobFileLock.h"

#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

struct flock WholeFile(short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // A length of 0 from offset 0 covers the whole file, however far it grows.
    fl.l_len = 0;
    fl.l_pid = 0; // must be 0 for open-file-description locks
    return fl;
}

} // namespace

TJobFileLock::~TJobFileLock()
{
    Unlock();
}

bool TJobFileLock::Lock(const QString &fileName)
{
    // Any earlier lock is given up first, so one object holds at most one file.
    Unlock();
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FFileName = fileName;
    return true;
}

void TJobFileLock::Unlock()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

bool TJobFileLock::RemoveAndUnlock()
{
    const bool removed = FFd >= 0 && ::unlink(QFile::encodeName(FFileName).constData()) == 0;
    Unlock();
    return removed;
}

bool TJobFileLock::IsHeld(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl = WholeFile(F_WRLCK);
    // OFD locks taken through different open files conflict even within one process, so this probe
    // also sees locks held by this process.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void RetainUntilExit(TJobFileLock *lock)
{
    static QMutex mutex;
    static std::vector<std::unique_ptr<TJobFileLock>> kept;
    QMutexLocker locker(&mutex);
    kept.emplace_back(lock);
}
