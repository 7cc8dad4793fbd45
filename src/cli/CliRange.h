#pragma once
// The chunks of a time range of the archive, checked as every command over a range needs
// them: readable moments, a range that is not empty, its first chunk found and readable,
// nothing but regular files.
#include "CliArchive.h"

#include <QDateTime>

struct TCliRange {
    QDateTime Start;
    QDateTime End;
    qint64 Seconds = 0;
    TChunkRange Chunks;
    double FirstLength = 0; // seconds of media in the first chunk
};

// command names the tool's subcommand in the messages.
TCliProblem FindCliRange(const TCliArchive &archive, const QString &command, const QString &from, const QString &to,
                         TCliRange &range);
