/*
 * Turns a channel name and a wall-clock moment into archive chunks by looking the channel up in
 * the directory and handing its mapped Record template and the moment's display text to the shared
 * day list. Locate answers one moment, ChunksBetween chains chunks forward from Locate's answer,
 * and LoadDay fills the same list for the Files page, so any lookup may reload what that page
 * shows.
 */
#include "UArchiveLocator.h"
#include "DateFunc.h"
#include "UChannelDirectory.h"
#include "ULog.h"
#include "UPathMap.h"

using namespace Qt::StringLiterals;

// FFileEnd is declared before FList, so it is already set when FList is built from it; an empty
// function falls back to LocalFileEndTime.
TArchiveLocator::TArchiveLocator(TChannelDirectory &directory, TFileEndTime fileEnd)
    : FDirectory(directory)
    , FFileEnd(fileEnd ? std::move(fileEnd) : TFileEndTime(LocalFileEndTime))
    , FList(FFileEnd)
{
}

TLocation TArchiveLocator::Locate(const QString &channel, const QDateTime &moment, bool showMessages)
{
    TLocation location;
    location.Channel = channel;
    const std::optional<TChannel> row = FDirectory.Find(channel);
    // An unknown channel or an invalid moment gives an empty location with no message.
    if (!row || !moment.isValid())
        return location;
    if (row->ID <= 0) {
        location.Message = u"Please select a channel"_s;
        return location;
    }
    // A template written as a network path opens through the share's local folder.
    const TFindResult found = FindFileInTime(FList, MapPath(row->Record), DateTimeToDisplayStr(moment), row->ID,
                                             row->Name, showMessages);
    location.Message = found.Message;
    if (!found.Found) {
        qCInfo(lcArchive).noquote() << "nothing of" << row->Name << "at" << DateTimeToDisplayStr(moment);
        return location;
    }
    location.Found = true;
    location.FileName = found.FileName;
    location.SecondsToEnd = found.FileTime;
    location.End = FFileEnd(found.FileName);
    // Row 0 is the day's first chunk, so nothing of that day lies before it.
    location.FirstOfDay = found.Row == 0;
    return location;
}

TChunkRange TArchiveLocator::ChunksBetween(const QString &channel, const QDateTime &from,
                                           const QDateTime &to)
{
    TChunkRange range;
    range.First = Locate(channel, from, true);
    if (!range.First.Found)
        return range;
    range.Chunks << range.First.FileName;
    range.CoveredTo = range.First.End;
    // A chunk ends at its last-write time: the run covers the range once a chunk ends at
    // or after its end.
    while (range.CoveredTo.isValid() && range.CoveredTo < to) {
        QString next = NextChunkFileName(range.Chunks.last(), false);
        if (next.isEmpty()) {
            // No later file in this chunk's folder: the moment one second past the covered end is
            // looked up again, which can land in another day's folder; a chunk already collected
            // would loop, so the walk stops there.
            const TLocation further = Locate(channel, range.CoveredTo.addSecs(1), false);
            if (!further.Found || range.Chunks.contains(further.FileName))
                break;
            next = further.FileName;
        }
        range.Chunks << next;
        range.CoveredTo = FFileEnd(next);
    }
    // Example: from 10:00 to 11:00 with chunks ending 10:20, 10:40 and 11:05, three chunks are
    // collected and Complete is true; had the second been the last one found, CoveredTo stays
    // 10:40 and Complete is false.
    range.Complete = range.CoveredTo.isValid() && range.CoveredTo >= to;
    return range;
}

bool TArchiveLocator::LoadDay(const QString &channel, const QDateTime &day, bool force,
                              QString &message)
{
    message.clear();
    const std::optional<TChannel> row = FDirectory.Find(channel);
    if (!row)
        return false;
    if (row->ID <= 0) {
        message = u"Please select a channel"_s;
        return false;
    }
    bool exists = false;
    return FList.LoadDayFileList(MapPath(row->Record), DateTimeToDisplayStr(day), force, row->ID, row->Name, exists,
                                 message);
}
