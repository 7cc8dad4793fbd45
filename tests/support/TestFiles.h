#pragma once
// Files with chosen last-write times: a chunk's last-write time is its end.
#include <QDateTime>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

// Works for folders too (run folders carry a last-write time of their own).
inline bool SetLastWrite(const QString &path, const QDateTime &moment)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = moment.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
