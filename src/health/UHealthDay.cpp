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
    QList<THealthStretch> stored;
    if (FDM && FDM->unic().isOpen()) {
        THealthStore store(FDM->unic());
        stored = store.Load(channel.ID, from, to);
        try {
            for (const TEPGProgramme &p : ReadChannelProgrammes(*FDM, channel.EPGID, from, to))
                row.Titles << THealthTitle{p.Start, p.End(), p.Title};
        } catch (const EDatabaseError &) {
            // No titles rather than no row.
        }
    }
    // Analysed days come whole from the database (the recorder machines' service stores
    // the runs with the faults); other days list the archive for their gaps.
    const bool analysed = std::any_of(stored.cbegin(), stored.cend(),
                                      [](const THealthStretch &s) { return s.Kind == THealthKind::Recorded; });
    if (!analysed) {
        const QDateTime end = std::min(to, QDateTime::currentDateTime());
        QString message;
        const QList<TChunkFact> chunks = ReadDayChunks(FLocator, channel.Name, day, message);
        if (end > from)
            row.Stretches = FindRecordingGaps(chunks, from, end, end < to).Stretches;
        stored.removeIf([](const THealthStretch &s) {
            return s.Kind != THealthKind::Black && s.Kind != THealthKind::Frozen && s.Kind != THealthKind::Silent;
        });
    }
    // Runs first, so that the faults are drawn over them.
    for (const THealthStretch &s : std::as_const(stored)) {
        if (s.Kind == THealthKind::Recorded)
            row.Stretches.prepend(s);
        else
            row.Stretches << s;
    }
    row.Loaded = true;
    return row;
}
