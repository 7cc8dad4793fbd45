/*
 * Connects the guide data to three views: the programme blocks on the position bar, the timeline
 * dialog and the Excel export window. TEPGBarBlocks follows a bound session. SourceChanged reads
 * one channel's programmes for whole days, and reads again only when the channel or the days
 * change, as FKey records. Place then maps those programmes onto bar values through the chunk
 * boundaries, caching each finished chunk's end. TEPGTools creates the presenter and the export
 * window on first use, feeds both from Selection, and forwards the session's ticks and the
 * timeline's play requests.
 */
#include "UEPGTools.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UDMCommon.h"
#include "UEPGPresenter.h"
#include "UExportEPG2Excel.h"
#include "ULog.h"
#include "UMyTrackBar.h"
#include "UPlayerSession.h"

#include <QWidget>

using namespace Qt::StringLiterals;

// ---- TEPGBarBlocks ---------------------------------------------------------------------

TEPGBarBlocks::TEPGBarBlocks(TDMCommon &dm, TChannelDirectory &channels,
                             TArchiveLocator &locator, QObject *parent)
    : QObject(parent)
    , FDM(dm)
    , FChannels(channels)
    , FLocator(locator)
{
}

// The previous session's connections to this object are dropped first, so a rebound bar never
// listens to two sessions. A null session returns without touching the bar's blocks.
void TEPGBarBlocks::Bind(TPlayerSession *session, TMyTrackBar *bar)
{
    if (FSession)
        disconnect(FSession, nullptr, this, nullptr);
    FSession = session;
    FBar = bar;
    if (!session)
        return;
    connect(session, &TPlayerSession::sourceChanged, this, &TEPGBarBlocks::SourceChanged);
    connect(session, &TPlayerSession::modeChanged, this, &TEPGBarBlocks::SourceChanged);
    connect(session, &TPlayerSession::barChanged, this, &TEPGBarBlocks::Place);
    FKey.clear(); // another session: its programmes, placed on its chunks
    SourceChanged();
}

// Clearing the key makes SourceChanged read the programmes again, even when the channel and the
// days have not changed.
void TEPGBarBlocks::Refresh()
{
    FKey.clear();
    SourceChanged();
}

void TEPGBarBlocks::SourceChanged()
{
    if (!FSession || !FBar)
        return;
    const TPlayerSession &s = *FSession;
    const QDateTime from = s.StreamStart();
    const QDateTime to = from.isValid() ? from.addMSecs(s.DurationMs()) : QDateTime();
    // Only an archive with a valid start and a positive duration gets blocks. Live play or an
    // empty stream clears both the programmes and the bar.
    if (s.Mode() != TSessionMode::Archive || !from.isValid() || to <= from) {
        FKey.clear();
        FProgrammes.clear();
        FBar->SetBlocks({});
        return;
    }
    const std::optional<TChannel> channel = FChannels.Find(s.Channel());
    const QString epgId = channel ? channel->EPGID : QString();
    // The key is the channel's EPGID plus the first and last dates covered. A channel that cannot
    // be found gives an empty id. For example, a stream from 23:30 to 00:40 holds two dates, and
    // moving within those days reuses what was already read.
    const QString key = epgId + u'|' + from.date().toString(Qt::ISODate) + u'|'
                        + to.date().toString(Qt::ISODate);
    // A new key also drops the cached chunk ends together with the old programmes.
    if (key != FKey) {
        FKey = key;
        FProgrammes.clear();
        FChunkEnds.clear();
        try {
            // Whole days are read, so the key changes only with the days.
            FProgrammes = ReadChannelProgrammes(FDM, epgId, QDateTime(from.date(), QTime(0, 0)),
                                                QDateTime(to.date().addDays(1), QTime(0, 0)));
        } catch (const EDatabaseError &e) {
            // The bar is a help, not the playback: without the database it shows no programmes.
            qCWarning(lcDb) << "programmes of the position bar not read:" << e.what();
            // The key is cleared so that the next source change tries the database again instead
            // of keeping the empty list.
            FKey.clear();
        }
    }
    Place();
}

void TEPGBarBlocks::Place()
{
    if (!FSession || !FBar)
        return;
    const TPlayerSession &s = *FSession;
    const int maximum = s.BarMaximum();
    // A maximum of 0 or below means the bar has no range to place values on.
    if (FProgrammes.isEmpty() || s.Mode() != TSessionMode::Archive || maximum <= 0) {
        FBar->SetBlocks({});
        return;
    }
    // Each chunk starts where the one before it ended; its first byte is its tick.
    TBarTimeMap map;
    const QStringList chunks = s.Chunks();
    const QList<int> ticks = s.BarTicks();
    map.Add(s.StreamStart(), 0);
    // Chunk boundaries are used only when there is one tick per chunk. Otherwise the map holds
    // just the stream's start at 0 and its end at the maximum.
    if (ticks.size() == chunks.size()) {
        for (qsizetype i = 1; i < chunks.size(); ++i) {
            // Only finished chunks are asked: their ends do not move, so each is read once.
            auto end = FChunkEnds.find(chunks.at(i - 1));
            if (end == FChunkEnds.end())
                end = FChunkEnds.insert(chunks.at(i - 1), FLocator.ChunkEnd(chunks.at(i - 1)));
            map.Add(end.value(), ticks.at(i));
        }
    }
    // The stream's end maps to the bar's maximum, which closes the map. For example: the start
    // 10:00 maps to 0, a first chunk ending at 10:20 maps to tick 400, and the end 11:00 maps to
    // 1000.
    map.Add(s.StreamStart().addMSecs(s.DurationMs()), maximum);
    QList<TBarBlock> blocks;
    for (const TEPGProgramme &p : std::as_const(FProgrammes)) {
        // Programmes wholly outside the mapped span are skipped. One that overlaps an edge is
        // kept, and both of its ends are converted by the map.
        if (p.End() <= map.First() || p.Start >= map.Last())
            continue;
        blocks << TBarBlock{map.ValueOf(p.Start), map.ValueOf(p.End()),
                            p.Title + u"  "_s + p.Start.time().toString(u"HH:mm"_s) + u" - "_s
                                + p.End().time().toString(u"HH:mm"_s)};
    }
    FBar->SetBlocks(blocks);
}

// ---- TEPGTools -------------------------------------------------------------------------

TEPGTools::TEPGTools(TDMCommon &dm, TChannelDirectory &channels, TArchiveLocator &locator,
                     QWidget *mainWindow, TMoment moment)
    : QObject(mainWindow)
    , FDM(dm)
    , FChannels(channels)
    , FMain(mainWindow)
    , FMoment(std::move(moment))
    , FBarBlocks(new TEPGBarBlocks(dm, channels, locator, this))
{
}

TEPGTools::~TEPGTools() = default;

TEPGQuery TEPGTools::DefaultSelection(const QDateTime &moment) const
{
    // With no valid moment, the day comes from the data module's Now_.
    const QDate day = moment.isValid() ? moment.date() : FDM.Now_().date();
    TEPGQuery query;
    query.Connection = FDM.unic();
    // The day is bound as yyyy/MM/dd, the form in which it is compared against EDate.
    query.Statement = FDM.statements().BrowseEPG(
        TSqlCondition{u"EDate=?"_s, {day.toString(u"yyyy/MM/dd"_s)}});
    return query;
}

TEPGQuery TEPGTools::Selection() const
{
    // The EPG page hands over its filter once it has run one.
    if (FSelection) {
        // The hook's query is used only when it is valid. An invalid query, like a missing hook,
        // falls back to the default day.
        TEPGQuery query = FSelection();
        if (query.isValid())
            return query;
    }
    return DefaultSelection(FMoment ? FMoment() : QDateTime());
}

void TEPGTools::Bind(TPlayerSession *session, TMyTrackBar *positionBar)
{
    if (FSession)
        disconnect(FSession, nullptr, this, nullptr);
    FSession = session;
    FBarBlocks->Bind(session, positionBar);
    if (!session)
        return;
    // Each tick moves the timeline's current-moment line to the session's wall clock. This happens
    // only while the presenter exists and is visible.
    connect(session, &TPlayerSession::ticked, this, [this] {
        if (FPresenter && FPresenter->isVisible() && FSession)
            FPresenter->SetCurrentMoment(FSession->WallClock());
    });
}

TfExportEPG2Excel *TEPGTools::exportWindow()
{
    // The window is created on first use as a child of the main window, and later exports reuse
    // it.
    if (!FExport)
        FExport = new TfExportEPG2Excel(FMain);
    return FExport;
}

TfEPGPresenter *TEPGTools::presenter()
{
    if (!FPresenter) {
        FPresenter = new TfEPGPresenter(FMain);
        // The presenter names channels through this object's ChannelOf, so a click plays the
        // user's channel that carries the programme's guide code.
        FPresenter->ChannelOf = [this](const TEPGProgramme &p) { return ChannelOf(p); };
        connect(FPresenter, &TfEPGPresenter::playRequested, this,
                [this](const QString &channel, const QDateTime &moment) {
                    // playedAt is emitted only when a play hook is set and it reports success.
                    if (FPlay && FPlay(channel, moment))
                        emit playedAt(moment);
                });
    }
    return FPresenter;
}

void TEPGTools::acExport2ExcelExecute()
{
    exportWindow()->DoActive(Selection());
}

void TEPGTools::acShowInTimeLineExecute()
{
    presenter()->DoActive(Selection(), FMoment ? FMoment() : QDateTime());
}

// The guide names a channel by its code; the channel box by the user's channel of that
// code. A code no channel of the user has plays under the guide's own name (the session
// then says it does not know it).
QString TEPGTools::ChannelOf(const TEPGProgramme &programme) const
{
    for (const TChannel &c : FChannels.Channels()) {
        // Only the channel's EPGID is trimmed before comparing. Channels without one never match,
        // and the first matching channel wins.
        if (!c.EPGID.isEmpty() && c.EPGID.trimmed() == programme.EPGID)
            return c.Name;
    }
    return programme.CName;
}
