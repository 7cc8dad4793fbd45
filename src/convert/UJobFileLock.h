#pragma once
// The job-file lock: the job file held open with an exclusive open-file-description lock
// (fcntl F_OFD_SETLK), so that another job of this process, another process on this
// machine, or another machine on the same NFS share never takes the same job up.
#include <QString>

class TJobFileLock {
public:
    TJobFileLock() = default;
    ~TJobFileLock();
    TJobFileLock(const TJobFileLock &) = delete;
    TJobFileLock &operator=(const TJobFileLock &) = delete;

    // Opens the file for writing and takes the lock without waiting; false when the file
    // cannot be opened for writing or someone else holds a lock on it.
    bool Lock(const QString &fileName);
    bool IsLocked() const { return FFd >= 0; }
    // Closes the file, which gives up the lock.
    void Unlock();
    // Deletes the file while still holding it (no one can take it up in between), then
    // closes it.
    bool RemoveAndUnlock();

    // True when some open file (of any process, this one included) holds a lock on it.
    static bool IsHeld(const QString &fileName);

private:
    int FFd = -1;
    QString FFileName;
};

// Keeps a failed job's lock until the process ends, so that no converter takes the job up
// again during this run.
void RetainUntilExit(TJobFileLock *lock);
