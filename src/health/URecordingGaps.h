#pragma once
// Where a channel's day was not recorded, read from the chunk list alone (names, last-write
// times and sizes; nothing is decoded). A chunk covers the time from the end of the chunk
// before it in its run to its own end; the first chunk of a run gets the usual chunk
// length, taken as the median of the day's chunks.
#include "UHealth.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TArchiveLocator;

struct TChunkFact {
    QString Path;
    QString Run;      // the run folder
    int Counter = -1; // the number in the name, -1 when the name is not a number
    QDateTime End;
    qint64 Bytes = 0;
};

struct TGapRules {
    // Chunk lengths when the day has no run of two chunks to measure them on.
    int DefaultChunkSeconds = 60;
    // A pause shorter than this is not a gap (the recorder's own jitter).
    int ToleranceSeconds = 2;
    // A chunk spans more than this many usual lengths: the time over one length is missing.
    double LongFactor = 1.5;
    // A chunk with fewer bytes per second than this share of its run's median is short: a
    // truncated file (a black picture alone codes to about half, so the share is lower).
    double ShortBytesRatio = 0.25;
    // A chunk between two others of its run that lasts less than this share of the usual
    // length is short too: the recorder closed it early.
    double ShortLengthRatio = 0.5;
};

struct TGapReport {
    QList<THealthStretch> Stretches; // recorded runs and faults, by start
    int Chunks = 0;
    int Runs = 0;
    double ChunkSeconds = 0; // the usual chunk length used
    QList<THealthStretch> Faults() const;
};

// The stretches of [dayStart, dayEnd) from the day's chunks in recording order. dayEnd is
// the day's end, or now for a day still being recorded (then the chunk being written
// counts as reaching it within one chunk length).
TGapReport FindRecordingGaps(const QList<TChunkFact> &chunks, const QDateTime &dayStart,
                             const QDateTime &dayEnd, bool dayRunning,
                             const TGapRules &rules = {});

// The chunks of a channel's day as the Files page lists them, with their end (the
// locator's clock) and size. message: why there are none, empty when there are.
QList<TChunkFact> ReadDayChunks(TArchiveLocator &locator, const QString &channel,
                                const QDate &day, QString &message);
