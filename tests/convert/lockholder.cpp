// A second process for the job-file lock tests: holds the lock on argv[1], says "locked",
// and keeps it until its standard input closes.
#include "UJobFileLock.h"

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    TJobFileLock lock;
    if (!lock.Lock(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
