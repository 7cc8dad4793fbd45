/*
 * Builds the list of a channel's day chunks to be measured. A locator of its own loads the day's
 * folder. Each regular file in its list is paired with the end time the same locator gives it, and
 * the list is then sorted by that end.
 */
#include "ULoudnessArchive.h"

#include "UArchiveLocator.h"

#include <QFileInfo>

#include <algorithm>

QList<TDayChunk> DayChunksOf(TChannelDirectory &directory, const TFileEndTime &fileEnd, const QString &channel,
                             const QDate &day, QString *message)
{
    TArchiveLocator locator(directory, fileEnd);
    QString said;
    locator.LoadDay(channel, QDateTime(day, QTime(0, 0)), true, said);
    if (message)
        *message = said;
    QList<TDayChunk> chunks;
    for (const TFileRow &row : locator.DayList().Rows()) {
        // Only regular files: a FIFO or a device would block the reader for ever.
        if (QFileInfo(row.Path).isFile())
            chunks.append({row.Path, locator.ChunkEnd(row.Path)});
    }
    // A stable sort keeps chunks with equal ends in the order the folder listed them.
    std::stable_sort(chunks.begin(), chunks.end(), [](const TDayChunk &a, const TDayChunk &b) { return a.End < b.End; });
    return chunks;
}
