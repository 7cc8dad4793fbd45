#pragma once
// Loudness of archive chunks: the integrated loudness, loudness range and true peak of a
// time range, and the short-term loudness of every second of a channel's day. Both run in
// the caller's thread (a worker's), report progress and stop when asked.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

struct TLoudnessControl {
    std::function<void(double fraction)> Progress; // 0..1, may be empty
    const std::atomic<bool> *Cancel = nullptr;     // set from any thread to stop
    bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
};

enum class TLoudnessStatus { Measured, Cancelled, NoAudio, Failed };

struct TRangeLoudness {
    TLoudnessStatus Status = TLoudnessStatus::Failed;
    double Integrated = 0; // LUFS; -inf when all of it is below the absolute gate
    double Range = 0;      // LU
    double TruePeak = 0;   // dBTP
    double Seconds = 0;    // of audio measured
    QString Error;
};

// chunks in playing order, joined; offset: seconds into the joined audio where the range
// starts; length: its seconds (0 or less: to the end of the last chunk).
TRangeLoudness MeasureRange(const QStringList &chunks, double offset, double length,
                            const TLoudnessControl &control = {});

struct TDayChunk {
    QString Path;
    QDateTime End; // the chunk's end as the archive's clock reads it
};

struct TDayLoudness {
    TLoudnessStatus Status = TLoudnessStatus::Failed;
    QDateTime Start;             // the first second's moment (the day's midnight)
    std::vector<float> ShortTerm; // one per second from Start: LUFS, NaN where nothing was recorded
    double Integrated = 0;       // of the whole day, LUFS
    double Range = 0;            // LU
    double Seconds = 0;          // of audio measured
    QString Error;
    bool HasValue(qsizetype second) const;
};

// The seconds from start to end (a day: its midnights) of the chunks, each placed so that
// its audio ends at its End.
TDayLoudness MeasureDay(const QDateTime &start, const QDateTime &end, const QList<TDayChunk> &chunks,
                        const TLoudnessControl &control = {});
