#pragma once
// "Channel C at moment T" -> the chunk that covers it and the seconds to its end; "the
// chunks of C from A to B". One locator serves the window, the session, the command-line
// tool and the benchmarks. Moments travel as wall-clock QDateTime (read date() and time());
// the display calendar only matters for the folder names, which the locator resolves.
#include "UArchive.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TChannelDirectory;

struct TLocation {
    bool Found = false;
    QString Channel;
    QString FileName;
    int SecondsToEnd = 0; // from the moment to the chunk's end
    QDateTime End;        // the chunk's end (its last-write time as the archive's clock reads it)
    bool FirstOfDay = false; // nothing of that day was recorded before this chunk
    QString Message;      // to show; empty when none
};

struct TChunkRange {
    TLocation First;
    QStringList Chunks; // in playing order
    QDateTime CoveredTo; // the end of the last chunk
    bool Complete = false; // the chunks reach the end of the range
};

class TArchiveLocator {
public:
    explicit TArchiveLocator(TChannelDirectory &directory, TFileEndTime fileEnd = {});

    TChannelDirectory &Directory() const { return FDirectory; }
    // The list of the last lookup's channel and day; the Files page shows it.
    TDayFileList &DayList() { return FList; }
    QDateTime ChunkEnd(const QString &path) const { return FFileEnd(path); }

    // An unknown channel finds nothing and says nothing (no channel is selected); the
    // folder messages always come back, "not found!" only with showMessages.
    TLocation Locate(const QString &channel, const QDateTime &moment, bool showMessages = true);
    // The chunks from one moment to another: the next chunk of the same run, and where a
    // run or a day ends, the chunk that covers the moment reached.
    TChunkRange ChunksBetween(const QString &channel, const QDateTime &from, const QDateTime &to);
    // Fills the day list for the Files page; message: what to show, empty when none.
    bool LoadDay(const QString &channel, const QDateTime &day, bool force, QString &message);

private:
    TChannelDirectory &FDirectory;
    TFileEndTime FFileEnd;
    TDayFileList FList;
};
