#pragma once
// The loudness the channel is held to ([Loudness] of TConfig.ini) and the stretches of a
// day that leave it.
#include "ULoudnessMeasure.h"

#include <QList>
#include <QString>

class TConfigFile;

struct TLoudnessTarget {
    QString Standard = QStringLiteral("R128"); // "R128" (-23 LUFS) or "A85" (-24 LKFS)
    double Target = -23;
    double Tolerance = 1;
    QString Unit() const { return Standard == QLatin1String("A85") ? QStringLiteral("LKFS") : QStringLiteral("LUFS"); }
    // [Loudness] Standard, Target, Tolerance; a Target not given follows the standard.
    static TLoudnessTarget Read(const TConfigFile &ini);
};

struct TLoudnessStretch {
    qsizetype From = 0; // first second
    qsizetype To = 0;   // one past the last
    bool Loud = false;  // above the band (else below it)
};

// The stretches whose short-term loudness stays outside Target +- Tolerance for at least
// minSeconds (one short-term window by default, so that a single word does not count).
// Silence (below -70 LUFS, the absolute gate) is no stretch: a pause is not too quiet.
QList<TLoudnessStretch> OutOfRange(const TDayLoudness &day, const TLoudnessTarget &target, int minSeconds = 3);
