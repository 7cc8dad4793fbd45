/*
 * Turns a day's chunk list into recorded runs and faults without decoding anything. Chunks are
 * grouped into runs by folder, the usual chunk length is the median spacing of chunk ends inside
 * runs, and each run is then walked for missing time and short chunks, with the gap before it. The
 * time after the last run becomes a gap or a stop. ReadDayChunks builds the chunk list from the
 * locator's day listing.
 */
#include "URecordingGaps.h"
#include "UArchiveLocator.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Takes its copy by value, so sorting leaves the caller's list alone; an empty list gives 0, and
// an even count averages the two middle values: {60, 60, 62, 64} gives 61.
double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString FileName(const QString &path)
{
    // Everything after the last slash; a path with no slash comes back whole, since lastIndexOf
    // then returns -1.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

struct TRun {
    qsizetype First = 0;
    qsizetype Last = 0; // inclusive
};

} // namespace

QList<THealthStretch> TGapReport::Faults() const
{
    QList<THealthStretch> faults;
    for (const THealthStretch &s : Stretches) {
        if (IsHealthFault(s.Kind))
            faults << s;
    }
    return faults;
}

TGapReport FindRecordingGaps(const QList<TChunkFact> &chunks, const QDateTime &dayStart,
                             const QDateTime &dayEnd, bool dayRunning, const TGapRules &rules)
{
    TGapReport report;
    report.Chunks = int(chunks.size());
    QList<TRun> runs;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        // A run is a block of consecutive chunks in the same folder; a folder that comes back
        // after another one starts a new run.
        if (runs.isEmpty() || chunks[i].Run != chunks[runs.last().First].Run)
            runs << TRun{i, i};
        else
            runs.last().Last = i;
    }
    report.Runs = int(runs.size());
    // Milliseconds since the epoch: local date-times convert on every step otherwise, and
    // a day has 1,440 chunks.
    QList<qint64> ends;
    ends.reserve(chunks.size());
    for (const TChunkFact &c : chunks)
        ends << c.End.toMSecsSinceEpoch();
    auto moment = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); };

    // Only spacings inside a run count, so the pause between two runs does not stretch the usual
    // length.
    QList<double> lengths;
    for (const TRun &run : runs) {
        for (qsizetype i = run.First + 1; i <= run.Last; ++i)
            lengths << (ends[i] - ends[i - 1]) / 1000.0;
    }
    const double usual = lengths.isEmpty() ? rules.DefaultChunkSeconds : Median(lengths);
    report.ChunkSeconds = usual;
    const qint64 usualMs = qint64(std::llround(usual * 1000));
    const qint64 toleranceMs = rules.ToleranceSeconds * 1000LL;

    auto add = [&](THealthKind kind, qint64 from, qint64 to, double value, const QString &note) {
        if (from < to)
            report.Stretches << THealthStretch{kind, moment(from), moment(to), value, note};
    };
    auto addPause = [&](THealthKind kind, qint64 from, qint64 to, const QString &note) {
        if (to - from > toleranceMs)
            add(kind, from, to, (to - from) / 1000.0, note);
    };

    const qint64 dayEndMs = dayEnd.toMSecsSinceEpoch();
    qint64 covered = dayStart.toMSecsSinceEpoch(); // the end of what is accounted for
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const TRun &run = runs[r];
        const qint64 firstEnd = ends[run.First];
        // The run's first chunk is taken to start one usual length before its end, but not before
        // the time already covered and not after its own end: end 10:01:00, usual 60 s and covered
        // 10:00:30 give a start of 10:00:30.
        const qint64 runStart = std::min(std::max(firstEnd - usualMs, covered), firstEnd);
        addPause(THealthKind::Gap, covered, runStart, r == 0 ? u"before the first run"_s : u"between runs"_s);
        const qint64 runEnd = ends[run.Last];
        // The value is whole seconds, by integer division of milliseconds.
        add(THealthKind::Recorded, runStart, runEnd, (runEnd - runStart) / 1000,
            FileName(chunks[run.First].Run) + u" (%1 chunks)"_s.arg(run.Last - run.First + 1));

        // Bytes per second of each chunk after the first, whose length cannot be measured; their
        // median is the run's usual rate.
        QList<double> rates;
        for (qsizetype i = run.First + 1; i <= run.Last; ++i) {
            const qint64 ms = ends[i] - ends[i - 1];
            if (ms > 0)
                rates << chunks[i].Bytes * 1000.0 / ms;
        }
        const double usualRate = Median(rates);

        for (qsizetype i = run.First + 1; i <= run.Last; ++i) {
            const TChunkFact &prev = chunks[i - 1];
            const TChunkFact &chunk = chunks[i];
            const qint64 ms = ends[i] - ends[i - 1];
            // Skipped chunks come from the counters only when both names are numbers: counters 7
            // then 10 give 2 skipped.
            const int skipped = prev.Counter >= 0 && chunk.Counter >= 0 ? chunk.Counter - prev.Counter - 1 : 0;
            // Time is also missing when the spacing exceeds LongFactor usual lengths: with usual
            // 60 s and factor 1.5, anything over 90 s.
            const bool missing = skipped > 0 || ms > usual * 1000 * rules.LongFactor;
            if (missing) {
                const qint64 from = ends[i - 1];
                // The last usual length before the chunk's end counts as recorded, so the missing
                // part runs from the previous end up to there and is never negative: a spacing of
                // 150 s with usual 60 s gives 90 s missing.
                const qint64 to = std::max(from, ends[i] - usualMs);
                const QString note = skipped > 0
                    ? u"%1 chunk(s) missing before %2"_s.arg(skipped).arg(FileName(chunk.Path))
                    : u"run jumps before %1"_s.arg(FileName(chunk.Path));
                if (to - from > toleranceMs)
                    add(THealthKind::Missing, from, to, (to - from) / 1000.0, note);
            }
            // Two neighbours at least, so that the run's median means something; a chunk
            // after missing time does not span all of its time.
            if (!missing && run.Last - run.First >= 2 && usualRate > 0 && ms > 0) {
                const double ratio = chunk.Bytes * 1000.0 / ms / usualRate;
                const double length = ms / (usual * 1000);
                const bool inside = i < run.Last;
                // Bytes decide for any chunk; length decides only for one that is not the run's
                // last. The value is the smaller ratio rounded to hundredths: a byte ratio of 0.8
                // and a length of 0.4 give 0.4.
                if (ratio < rules.ShortBytesRatio || (inside && length < rules.ShortLengthRatio))
                    add(THealthKind::Short, ends[i - 1], ends[i],
                        std::round(std::min(ratio, inside ? length : 1.0) * 100) / 100, FileName(chunk.Path));
            }
        }
        // covered only moves forward, so a run that ends before an earlier one cannot pull it
        // back.
        covered = std::max(covered, runEnd);
    }
    // The chunk being written ends "now" only once it is closed.
    const qint64 expected = dayRunning ? dayEndMs - usualMs * 3 / 2 : dayEndMs;
    // The stretch still runs to dayEnd, so its length includes that allowance; with no runs at all
    // it is a gap over the whole day.
    if (covered < expected)
        addPause(runs.isEmpty() ? THealthKind::Gap : THealthKind::Stopped, covered, dayEndMs,
                 runs.isEmpty() ? u"nothing recorded"_s : u"recording stopped"_s);

    // Stable, so stretches with the same start keep the order they were added in, a run before a
    // fault inside it.
    std::stable_sort(report.Stretches.begin(), report.Stretches.end(),
                     [](const THealthStretch &a, const THealthStretch &b) { return a.From < b.From; });
    return report;
}

QList<TChunkFact> ReadDayChunks(TArchiveLocator &locator, const QString &channel,
                                const QDate &day, QString &message)
{
    QList<TChunkFact> chunks;
    // An empty list when the locator cannot load the day, with message as the locator set it.
    if (!locator.LoadDay(channel, QDateTime(day, QTime(0, 0)), true, message))
        return chunks;
    const QList<TFileRow> &rows = locator.DayList().Rows();
    chunks.reserve(rows.size());
    for (const TFileRow &row : rows) {
        TChunkFact fact;
        fact.Path = row.Path;
        fact.Run = row.Path.left(row.Path.lastIndexOf(u'/'));
        const QString name = FileName(row.Path);
        bool ok = false;
        // The counter is the name up to its first dot, so "0042.ts" gives 42; a name that is not a
        // number gets -1 and takes no part in the skipped-chunk check.
        const int counter = name.left(name.indexOf(u'.')).toInt(&ok);
        fact.Counter = ok ? counter : -1;
        fact.End = locator.ChunkEnd(row.Path);
        // A file that cannot be read gives size 0 from QFileInfo.
        fact.Bytes = QFileInfo(row.Path).size();
        chunks << fact;
    }
    return chunks;
}
