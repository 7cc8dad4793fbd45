#include "CliRange.h"
#include "DateFunc.h"
#include "UMediaInfo.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

TCliProblem FindCliRange(const TCliArchive &archive, const QString &command, const QString &from, const QString &to,
                         TCliRange &range)
{
    try {
        range.Start = DisplayStrToDateTime(from);
        range.End = DisplayStrToDateTime(to);
    } catch (const EConvertError &) {
        return {u"the moments are not valid dates"_s, true};
    }
    range.Seconds = range.Start.secsTo(range.End);
    if (range.Seconds <= 0)
        return {u"--to must be after --from"_s, true};
    // The chunks that cover the range, found as the viewer finds them.
    range.Chunks = archive.Locator->ChunksBetween(archive.Channel, range.Start, range.End);
    if (!range.Chunks.First.Found) {
        QString message = range.Chunks.First.Message.isEmpty() ? from + u"\r\nnot found!"_s : range.Chunks.First.Message;
        return {message.replace(u"\r\n"_s, u"\n"_s), false};
    }
    // Only regular files are chunks: reading a FIFO or a device would block for ever.
    for (const QString &chunk : std::as_const(range.Chunks.Chunks)) {
        if (!QFileInfo(chunk).isFile())
            return {command + u": "_s + chunk + u" is not a regular file"_s, false};
    }
    // The first chunk tells where the range starts in the joined stream; one that cannot be
    // read (a dangling link, a device) would shift the whole range by its length.
    range.FirstLength = FileDuration(range.Chunks.First.FileName) / 1e6;
    if (range.FirstLength <= 0)
        return {command + u": the chunk "_s + range.Chunks.First.FileName + u" cannot be read"_s, false};
    return {};
}
