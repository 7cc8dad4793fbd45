#include "USingleInstance.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

TSingleInstance::TSingleInstance()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    FLock = std::make_unique<QLockFile>(QDir(dir).filePath(u"TessalyViewer.lock"_s));
    FLock->setStaleLockTime(0); // a crashed viewer's lock is taken over by its process check
    FAcquired = FLock->tryLock(0);
}
