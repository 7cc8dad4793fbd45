#pragma once
// The fuzzer's input as a file, for readers that take a path: one temporary file for the
// whole run (rewritten for each input, removed at exit).
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

inline QString FuzzInputFile(const uint8_t *data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        std::abort(); // nothing to fuzz without a file
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    return file.fileName();
}
