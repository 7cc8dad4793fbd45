/*
 * Runs the media half of `tessaly health`. For one day it reads the chunk list, derives the gaps,
 * scans each run's chunks as one stream for black, frozen and silent stretches, can store both
 * lists, and prints them. With --watch it loops over today's chunks and scans only the chunks
 * closed since the last pass, starting one chunk early within a run and joining each stretch with
 * what is already stored. ChunkStarts gives ScanRange the clock time at which each run's scan
 * begins. Store writes gaps and content as separate kind lists, each over its own window.
 */
#include "CliHealthScan.h"
#include "CliArchive.h"
#include "CliHealth.h"

#include "UConfig.h"
#include "UContentScan.h"
#include "UHealthStore.h"

#include <QDateTime>
#include <QThread>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;

// The kinds the content scan yields, passed to Store so a content write replaces only these kinds
// within its window.
const QList<THealthKind> ContentKinds = {THealthKind::Black, THealthKind::Frozen, THealthKind::Silent};
// The recorded runs are stored with the gaps, so that a day window reads the whole row
// from the database without listing the archive.
const QList<THealthKind> GapKinds = {THealthKind::Recorded, THealthKind::Gap, THealthKind::Missing,
                                     THealthKind::Short, THealthKind::Stopped};

// Without --config an unopened TConfigFile is read, so the rules are whatever TContentRules::Read
// takes from an empty file.
TContentRules Rules(const QString &config)
{
    TConfigFile ini;
    if (!config.isEmpty())
        ini.Open(config);
    return TContentRules::Read(ini);
}

// Where each chunk starts: the end of the one before it in its run, or for a run's first
// chunk the start of the run as the gaps put it.
QList<QDateTime> ChunkStarts(const QList<TChunkFact> &chunks, const TGapReport &report)
{
    // Chunks are expected in order with each run's chunks next to each other, because only the
    // chunk just before is compared. For example, run A ending 10:05 and 10:10 with ChunkSeconds
    // 300 and no Recorded stretch gives the starts 10:00 and 10:05.
    QList<QDateTime> starts;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (i > 0 && chunks[i - 1].Run == chunks[i].Run) {
            starts << chunks[i - 1].End;
            continue;
        }
        // Fallback when no Recorded stretch covers this chunk's end: one nominal chunk length
        // before the end, e.g. End 10:05:00 with ChunkSeconds 300 gives 10:00:00.
        QDateTime start = chunks[i].End.addMSecs(-qint64(report.ChunkSeconds * 1000));
        for (const THealthStretch &s : report.Stretches) {
            if (s.Kind == THealthKind::Recorded && s.From <= chunks[i].End && s.To >= chunks[i].End) {
                start = s.From;
                break;
            }
        }
        starts << start;
    }
    return starts;
}

// Scans chunks [first, last] of one run as one stream.
QList<THealthStretch> ScanRange(const QList<TChunkFact> &chunks, const QList<QDateTime> &starts, qsizetype first,
                                qsizetype last, const TContentRules &rules, QString &error)
{
    // first and last must lie in one run. The run label and the start come from chunk first alone,
    // and every stretch found is placed from starts[first].
    QStringList paths;
    for (qsizetype i = first; i <= last; ++i)
        paths << chunks[i].Path;
    const QList<TContentStretch> found = ScanChunks(paths, rules, error);
    // The label is the part of the Run path after its last '/'. With no '/', lastIndexOf gives -1
    // and the whole string is kept.
    const QString run = chunks[first].Run.mid(chunks[first].Run.lastIndexOf(u'/') + 1);
    return TContentScanner::At(found, starts[first], run);
}

// A group closes at i when the next chunk belongs to another run, or when i is the last chunk.
// Runs A, A, B are scanned as [0,1] and then [2,2]. A run's error is reported, whatever it
// returned is still kept, and the next run is scanned.
QList<THealthStretch> ScanDay(const QList<TChunkFact> &chunks, const TGapReport &report, const TContentRules &rules,
                              QTextStream &err)
{
    const QList<QDateTime> starts = ChunkStarts(chunks, report);
    QList<THealthStretch> all;
    qsizetype first = 0;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (i + 1 < chunks.size() && chunks[i + 1].Run == chunks[i].Run)
            continue;
        QString error;
        all += ScanRange(chunks, starts, first, i, rules, error);
        if (!error.isEmpty())
            err << "tessaly health: " << chunks[first].Run << ": " << error << "\n";
        first = i + 1;
    }
    return all;
}

// Returns ExitFailed when the channel has no directory row or Replace fails, else ExitOk. Callers
// use the window [from, to) together with the kinds to say which stored rows are replaced.
int Store(TCliArchive &archive, const QDateTime &from, const QDateTime &to, const QList<THealthKind> &kinds,
          const QList<THealthStretch> &found, QTextStream &err)
{
    const std::optional<TChannel> row = archive.Directory->Find(archive.Channel);
    THealthStore store(archive.DM.unic());
    if (!row || !store.Replace(row->ID, from, to, kinds, found)) {
        err << "tessaly health: cannot store: " << store.Error() << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

// A stretch that began in the chunk before the new ones was stored with the earlier scan
// already: the new scan starts it again at the overlap, so the stored start is kept.
QList<THealthStretch> Joined(THealthStore &store, int channelId, const QDateTime &overlap,
                             QList<THealthStretch> found)
{
    const QList<THealthStretch> before = store.Load(channelId, overlap.addSecs(-86400), overlap.addMSecs(1));
    for (THealthStretch &s : found) {
        for (const THealthStretch &b : before) {
            if (b.Kind == s.Kind && b.From < overlap && b.To >= s.From.addMSecs(-100))
                s.From = std::min(s.From, b.From);
        }
    }
    return found;
}

// Returns only when the archive cannot be opened. Otherwise it polls every o.Interval seconds for
// ever.
int Watch(const THealthOptions &o, QTextStream &out, QTextStream &err)
{
    TCliArchive archive;
    if (const int rc = OpenHealthArchive(archive, o, err); rc >= 0)
        return rc;
    // Stored only for a channel of the database.
    const std::optional<TChannel> row = archive.Directory->Find(archive.Channel);
    // 0 means nothing is stored on any pass: a --folder watch, or a channel without a directory
    // row.
    const int channelId = row && !o.Channel.isEmpty() ? row->ID : 0;
    const TContentRules rules = Rules(o.Config);
    THealthStore store(archive.DM.unic());
    QString lastDone; // the newest chunk already scanned
    out << "tessaly health: watching " << (o.Channel.isEmpty() ? o.Folder : o.Channel) << " every "
        << o.Interval << " s\n";
    out.flush();
    while (true) {
        // Taken again on each pass, so after midnight the new day's chunks are read. The old
        // lastDone is then not found, next stays 0 and every closed chunk of the new day is
        // scanned.
        const QDate day = QDate::currentDate();
        QString message;
        const QList<TChunkFact> chunks = ReadDayChunks(*archive.Locator, archive.Channel, day, message);
        const TGapReport report = DayGaps(chunks, day);
        // The gap rows of the whole day are replaced on every pass.
        if (channelId > 0)
            Store(archive, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), GapKinds,
                  report.Stretches, err);
        // The newest chunk is still being written unless it ended well before now.
        qsizetype complete = chunks.size() - 1;
        // ChunkSeconds * 500 ms is half a chunk. With 300 s chunks, a last chunk that ended less
        // than 150 s ago counts as still open. complete is -1 when there are no chunks, and can
        // become -1 when the only chunk is still open.
        if (!chunks.isEmpty()
            && chunks.last().End.msecsTo(QDateTime::currentDateTime()) < report.ChunkSeconds * 500)
            --complete;
        // One past the chunk scanned last. It stays 0 when that chunk is no longer listed.
        qsizetype next = 0;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            if (chunks[i].Path == lastDone)
                next = i + 1;
        }
        // On the first pass only the newest closed chunk is scanned, not the whole day so far.
        if (lastDone.isEmpty())
            next = complete; // a new watch starts with the newest closed chunk
        if (complete >= 0 && next <= complete) {
            const QList<QDateTime> starts = ChunkStarts(chunks, report);
            // One chunk of overlap within the run, so that a stretch across the boundary is whole.
            qsizetype first = next > 0 && chunks[next - 1].Run == chunks[next].Run ? next - 1 : next;
            // Splits [first, complete] by run as ScanDay does. After each group, first moves to
            // the start of the next run.
            for (qsizetype i = first; i <= complete; ++i) {
                if (i < complete && chunks[i + 1].Run == chunks[i].Run)
                    continue;
                QString error;
                QList<THealthStretch> found = ScanRange(chunks, starts, first, i, rules, error);
                if (!error.isEmpty())
                    err << "tessaly health: " << error << "\n";
                if (channelId > 0) {
                    // The overlap is the start of the re-scanned chunk, so a stretch stored by the
                    // previous pass and found again is joined rather than split.
                    found = Joined(store, channelId, starts[first], found);
                    // The window reaches back to the earliest joined start, so the stored piece is
                    // replaced and not kept beside the joined stretch. The end is 1 ms past the
                    // chunk end, which brings the end itself into the window.
                    QDateTime from = starts[first];
                    for (const THealthStretch &s : found)
                        from = std::min(from, s.From);
                    Store(archive, from, chunks[i].End.addMSecs(1), ContentKinds, found, err);
                }
                for (const THealthStretch &s : found)
                    out << chunks[i].End.date().toString(u"yyyy-MM-dd "_s) << HealthLine(s, s.From.date()) << "\n";
                out << "scanned " << chunks[i].Path << "\n";
                out.flush();
                first = i + 1;
            }
            // Marked done even when the scan reported an error, so a failing chunk is not scanned
            // again.
            lastDone = chunks[complete].Path;
        }
        QThread::sleep(o.Interval);
    }
    return ExitOk;
}

} // namespace

// Arguments without the media options go to the plain command. ParseHealthOptions and
// OpenHealthArchive return -1 to go on, else the exit status to return.
int RunHealthScanCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!HealthNeedsMedia(args))
        return RunHealthCommand(args, out, err);
    THealthOptions o;
    if (const int rc = ParseHealthOptions(args, out, err, o); rc >= 0)
        return rc;
    TContentScanner::QuietLibraryLog();
    if (o.Watch)
        return Watch(o, out, err);
    TCliArchive archive;
    if (const int rc = OpenHealthArchive(archive, o, err); rc >= 0)
        return rc;
    QString message;
    const QList<TChunkFact> chunks = ReadDayChunks(*archive.Locator, archive.Channel, o.Day, message);
    // No chunks with no message is not a failure: an empty day goes on and its gaps are printed.
    if (chunks.isEmpty() && !message.isEmpty()) {
        err << "tessaly health: " << message.replace(u"\r\n"_s, u" "_s) << "\n";
        return ExitFailed;
    }
    const TGapReport report = DayGaps(chunks, o.Day);
    const QList<THealthStretch> content = ScanDay(chunks, report, Rules(o.Config), err);
    // The whole day is stored, gaps first and then content. The first failure ends the command
    // with status 1, and nothing is printed.
    if (o.Store) {
        const QDateTime from(o.Day, QTime(0, 0));
        const QDateTime to = from.addDays(1);
        if (Store(archive, from, to, GapKinds, report.Stretches, err) != ExitOk
            || Store(archive, from, to, ContentKinds, content, err) != ExitOk)
            return ExitFailed;
    }
    PrintHealth(out, o, report, content);
    return ExitOk;
}
