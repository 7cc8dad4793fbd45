#pragma once
// What the health checks find: stretches of a channel's day, each recorded or one kind of
// fault, with the measured value that made it one.
#include <QDateTime>
#include <QList>
#include <QString>

enum class THealthKind {
    Recorded, // a run of chunks covers it
    Gap,      // no run: between runs, or before the day's first run
    Missing,  // inside a run: a chunk is missing or the run jumped in time
    Short,    // a chunk much smaller than its neighbours for its length
    Stopped,  // the day's last run ended before the day did
    Black,    // picture black
    Frozen,   // picture still
    Silent,   // sound silent
};

// The kind's name in reports, the database and JSON ("gap", "frozen", ...).
QString HealthKindName(THealthKind kind);
// Back from a name; false when it is none.
bool HealthKindFromName(const QString &name, THealthKind &kind);
// Whether the kind is a fault (everything but Recorded).
inline bool IsHealthFault(THealthKind kind) { return kind != THealthKind::Recorded; }

struct THealthStretch {
    THealthKind Kind = THealthKind::Recorded;
    QDateTime From;
    QDateTime To;
    // Recorded, Gap, Missing, Stopped: seconds; Short: the size ratio to the neighbours;
    // Black: the share of black pixels; Frozen: the noise in dB; Silent: the level in dB.
    double Value = 0;
    QString Note; // the chunk or run it concerns, for a reader
    qint64 Seconds() const { return From.secsTo(To); }
    bool operator==(const THealthStretch &) const = default;
};

// "1:02:03" or "2:03" for a length in seconds.
QString HealthLengthText(qint64 seconds);
