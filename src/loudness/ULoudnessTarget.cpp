/*
 * Reads the channel's loudness target from the [Loudness] section of the configuration and finds
 * the runs of a day's per-second short-term loudness that lie above or below the tolerance band.
 * Read starts from the defaults, switches to the A85 values when the standard names it, and then
 * lets readable Target and Tolerance entries override either.
 */
#include "ULoudnessTarget.h"
#include "UConfig.h"

#include <cmath>

using namespace Qt::StringLiterals;

TLoudnessTarget TLoudnessTarget::Read(const TConfigFile &ini)
{
    TLoudnessTarget t;
    // Any Standard other than A85, in any case, keeps every default, including the "R128" name and
    // its unit.
    const QString standard = ini.ReadString(u"Loudness"_s, u"Standard"_s, u"R128"_s).trimmed();
    if (standard.compare(u"A85"_s, Qt::CaseInsensitive) == 0) {
        t.Standard = u"A85"_s;
        t.Target = -24;
        t.Tolerance = 2;
    }
    bool ok = false;
    // The same ok serves both parses; an unreadable or out-of-range value, such as Target 0 or
    // -80, leaves the standard's value in place.
    const double target = ini.ReadString(u"Loudness"_s, u"Target"_s, QString()).trimmed().toDouble(&ok);
    if (ok && target < 0 && target > -70)
        t.Target = target;
    const double tolerance = ini.ReadString(u"Loudness"_s, u"Tolerance"_s, QString()).trimmed().toDouble(&ok);
    if (ok && tolerance >= 0 && tolerance < 20)
        t.Tolerance = tolerance;
    return t;
}

QList<TLoudnessStretch> OutOfRange(const TDayLoudness &day, const TLoudnessTarget &target, int minSeconds)
{
    QList<TLoudnessStretch> stretches;
    const qsizetype n = qsizetype(day.ShortTerm.size());
    // -1 below, 0 inside (or nothing), 1 above.
    auto side = [&](qsizetype i) {
        const float v = day.ShortTerm[size_t(i)];
        // Unmeasured and gated seconds count as inside, so a pause ends a run instead of
        // lengthening it.
        if (std::isnan(v) || v < -70)
            return 0;
        if (v > target.Target + target.Tolerance)
            return 1;
        if (v < target.Target - target.Tolerance)
            return -1;
        return 0;
    };
    // Each pass takes one run of equal sides; for example, sides 0,1,1,1,-1 with minSeconds 3 give
    // one stretch {1,4,Loud}, while the lone -1 second is too short.
    qsizetype i = 0;
    while (i < n) {
        const int s = side(i);
        qsizetype j = i + 1;
        while (j < n && side(j) == s)
            ++j;
        if (s != 0 && j - i >= minSeconds)
            stretches.append({i, j, s > 0});
        i = j;
    }
    return stretches;
}
