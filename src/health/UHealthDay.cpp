#include "UHealthDay.h"
#include "UArchiveLocator.h"
#include "UDMCommon.h"
#include "UEPGRows.h"
#include "UHealthStore.h"
#include "URecordingGaps.h"

#include <algorithm>

TArchiveHealthSource::TArchiveHealthSource(TArchiveLocator &locator, TDMCommon *dm)
    : FLocator(locator)
    , FDM(dm)
{
}

QList<TChannel> TArchiveHealthSource::Channels()
{
    return FLocator.Directory().Channels();
}

THealthRow TArchiveHealthSource::Load(const TChannel &channel, const QDate &day)
{
    THealthRow row;
    row.ChannelID = channel.ID;
    row.Channel = channel.Name;
    const QDateTime from(day, QTime(0, 0));
    const QDateTime to = from.addDays(1);
    const QDateTime end = std::min(to, QDateTime::currentDateTime());
    QString message;
    const QList<TChunkFact> chunks = ReadDayChunks(FLocator, channel.Name, day, message);
    if (end > from)
        row.Stretches = FindRecordingGaps(chunks, from, end, end < to).Stretches;
    if (FDM && FDM->unic().isOpen()) {
        THealthStore store(FDM->unic());
        for (const THealthStretch &s : store.Load(channel.ID, from, to)) {
            // The archive's own gaps are read fresh above; the stored ones may be older.
            if (s.Kind == THealthKind::Black || s.Kind == THealthKind::Frozen || s.Kind == THealthKind::Silent)
                row.Stretches << s;
        }
        try {
            for (const TEPGProgramme &p : ReadChannelProgrammes(*FDM, channel.EPGID, from, to))
                row.Titles << THealthTitle{p.Start, p.End(), p.Title};
        } catch (const EDatabaseError &) {
            // No titles rather than no row.
        }
    }
    row.Loaded = true;
    return row;
}
