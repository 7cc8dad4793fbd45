/*
 * Measures loudness by streaming each chunk's decoded audio through a TLoudnessMeter. MeasureRange
 * feeds only the frames inside a window of the chunks joined end to end. MeasureDay feeds all
 * frames, samples the short-term loudness at the end of each second of each chunk, and places
 * those values on the day's per-second grid from the chunk's end time. Both use TByteProgress to
 * turn the reader's byte counts into a fraction over all chunks. Both check the cancel flag before
 * each chunk and in each block, and return Cancelled before any figures are read.
 */
#include "ULoudnessMeasure.h"
#include "UAudioReader.h"
#include "ULoudnessMeter.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Progress by bytes over all the chunks: the demuxer's reading is most of the work.
class TByteProgress {
public:
    TByteProgress(const QStringList &paths, const TLoudnessControl &control)
        : FControl(control)
    {
        for (const QString &p : paths)
            FTotal += qMax<qint64>(1, QFileInfo(p).size());
    }
    void Chunk(const QString &path)
    {
        // Called before each chunk is read. It moves the previous chunk's whole size into FBase,
        // so a chunk left early still counts as finished.
        FBase += FCurrent;
        FCurrent = qMax<qint64>(1, QFileInfo(path).size());
    }
    void At(qint64 done, qint64 size)
    {
        if (!FControl.Progress || FTotal <= 0)
            return;
        // The reader's own done/size ratio is scaled to the chunk's share. Example: chunks of 100
        // and 300 bytes, halfway through the second one: (100 + 0.5 × 300) / 400 = 0.625.
        const double inChunk = size > 0 ? double(done) / double(size) * double(FCurrent) : 0;
        FControl.Progress(qBound(0.0, (double(FBase) + inChunk) / double(FTotal), 1.0));
    }

private:
    const TLoudnessControl &FControl;
    qint64 FTotal = 0;
    qint64 FBase = 0;
    qint64 FCurrent = 0;
};

} // namespace

TRangeLoudness MeasureRange(const QStringList &chunks, double offset, double length, const TLoudnessControl &control)
{
    TRangeLoudness result;
    TLoudnessMeter meter(LoudnessIntegrated | LoudnessRange | LoudnessTruePeak);
    TByteProgress progress(chunks, control);
    // Positions in frames of the joined audio; one rate for the skip and the end, the rate
    // of the audio where the range starts.
    double position = 0; // seconds of the joined audio passed
    // With no length the end is infinite, so every chunk is read to its end.
    const double end = length > 0 ? offset + length : std::numeric_limits<double>::infinity();
    bool opened = false;
    for (const QString &chunk : chunks) {
        if (control.Cancelled()) {
            result.Status = TLoudnessStatus::Cancelled;
            return result;
        }
        progress.Chunk(chunk);
        const auto read = TAudioReader::Read(
            chunk,
            [&](const TAudioBlock &block) {
                if (control.Cancelled())
                    return false;
                const double blockSeconds = double(block.Frames) / block.SampleRate;
                // Example: offset 10, position 8 and a 4 s block give from 2 and to 4, so the
                // block's last 2 seconds are measured and position becomes 12.
                const double from = qMax(0.0, offset - position);
                const double to = qMin(blockSeconds, end - position);
                position += blockSeconds;
                // A block wholly before the offset is skipped. Returning position < end stops the
                // reader as soon as the end has been passed.
                if (to <= from)
                    return position < end;
                const size_t first = size_t(std::llround(from * block.SampleRate));
                const size_t last = qMin(block.Frames, size_t(std::llround(to * block.SampleRate)));
                // A format change starts a new meter state. A block whose format is refused is
                // left out of the figures but still counts in position.
                if (last > first && meter.SetFormat(block.Channels, block.SampleRate, *block.Speakers))
                    meter.Add(block.Samples + first * size_t(block.Channels), last - first);
                return position < end;
            },
            [&](qint64 done, qint64 size) { progress.At(done, size); });
        // An unreadable chunk ends the measurement with an error, and Status stays Failed.
        if (read == TAudioReader::CannotOpen) {
            result.Error = u"cannot read %1"_s.arg(chunk);
            return result;
        }
        // This tells chunks without any audio apart from a range that simply held no frames, for
        // the message below.
        opened = opened || read != TAudioReader::NoAudio;
        if (position >= end)
            break;
    }
    // A cancel during the last chunk's reading leaves the meter with part of the range; this check
    // keeps those figures from being reported.
    if (control.Cancelled()) {
        result.Status = TLoudnessStatus::Cancelled;
        return result;
    }
    if (!meter.HasAudio()) {
        result.Status = TLoudnessStatus::NoAudio;
        result.Error = opened ? u"the range holds no audio"_s : u"the chunks carry no audio"_s;
        return result;
    }
    result.Status = TLoudnessStatus::Measured;
    result.Integrated = meter.Integrated();
    result.Range = meter.Range();
    result.TruePeak = meter.TruePeak();
    result.Seconds = meter.Seconds();
    return result;
}

bool TDayLoudness::HasValue(qsizetype second) const
{
    // NaN marks the seconds no chunk covered; seconds outside the grid have no value either.
    return second >= 0 && second < qsizetype(ShortTerm.size()) && !std::isnan(ShortTerm[size_t(second)]);
}

TDayLoudness MeasureDay(const QDateTime &start, const QDateTime &end, const QList<TDayChunk> &chunks,
                        const TLoudnessControl &control)
{
    TDayLoudness day;
    day.Start = start;
    const qint64 seconds = qMax<qint64>(0, start.secsTo(end));
    // An end before start gives an empty grid; every second starts as NaN.
    day.ShortTerm.assign(size_t(seconds), std::numeric_limits<float>::quiet_NaN());
    // Histogram mode keeps the day-long gated figures in constant memory.
    TLoudnessMeter meter(LoudnessShortTerm | LoudnessIntegrated | LoudnessRange | LoudnessHistogram);
    QStringList paths;
    for (const TDayChunk &c : chunks)
        paths.append(c.Path);
    TByteProgress progress(paths, control);
    std::vector<float> values; // short-term at the end of each second of the chunk
    for (const TDayChunk &chunk : chunks) {
        if (control.Cancelled()) {
            day.Status = TLoudnessStatus::Cancelled;
            return day;
        }
        progress.Chunk(chunk.Path);
        values.clear();
        // framesInSecond restarts with each chunk, so seconds are counted from the chunk's own
        // first frame.
        qint64 framesInSecond = 0;
        double chunkSeconds = 0;
        const auto read = TAudioReader::Read(
            chunk.Path,
            [&](const TAudioBlock &block) {
                if (control.Cancelled())
                    return false;
                // A block the meter refuses is skipped and is not counted in chunkSeconds.
                if (!meter.SetFormat(block.Channels, block.SampleRate, *block.Speakers))
                    return true;
                chunkSeconds += double(block.Frames) / block.SampleRate;
                // Fed in pieces that end on the second's boundaries of the chunk.
                size_t done = 0;
                while (done < block.Frames) {
                    // Example at 48000 Hz with 47000 frames already in the second and a 4096-frame
                    // block: a piece of 1000 frames completes the second and records one value,
                    // and the remaining 3096 frames start the next second.
                    const size_t piece = qMin(block.Frames - done, size_t(block.SampleRate - framesInSecond));
                    meter.Add(block.Samples + done * size_t(block.Channels), piece);
                    done += piece;
                    framesInSecond += qint64(piece);
                    if (framesInSecond == block.SampleRate) {
                        framesInSecond = 0;
                        values.push_back(float(meter.ShortTerm()));
                    }
                }
                return true;
            },
            [&](qint64 done, qint64 size) { progress.At(done, size); });
        // The block callback returns false only when cancelled, so Stopped means a cancel; the
        // check after the loop turns it into Cancelled.
        if (read == TAudioReader::Stopped)
            break;
        // The chunk's last second, when most of it is there.
        if (meter.SampleRate() > 0 && framesInSecond * 2 >= meter.SampleRate())
            values.push_back(float(meter.ShortTerm()));
        // A chunk that does not open is a gap in the day, as in the player.
        if (values.empty() || !chunk.End.isValid())
            continue;
        // The chunk's audio ends at its End: second k of it starts at End - length + k.
        const double firstSecond = double(start.msecsTo(chunk.End)) / 1000.0 - chunkSeconds;
        for (size_t k = 0; k < values.size(); ++k) {
            // Example: start at midnight, End at 01:00:00 and chunkSeconds 3600.4 give firstSecond
            // -0.4. Value 0 rounds to second 0 and value k to second k.
            const qint64 at = qint64(std::floor(firstSecond + double(k) + 0.5));
            // Values before start or past end are dropped. A later chunk that overlaps an earlier
            // one overwrites that chunk's seconds.
            if (at >= 0 && at < seconds)
                day.ShortTerm[size_t(at)] = values[k];
        }
    }
    if (control.Cancelled()) {
        day.Status = TLoudnessStatus::Cancelled;
        return day;
    }
    // Seconds is set even for a day without audio, where it is 0.
    day.Seconds = meter.Seconds();
    if (!meter.HasAudio()) {
        day.Status = TLoudnessStatus::NoAudio;
        return day;
    }
    day.Status = TLoudnessStatus::Measured;
    day.Integrated = meter.Integrated();
    day.Range = meter.Range();
    return day;
}
