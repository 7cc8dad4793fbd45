/*
 * Turns health stretches into coloured, labelled strips for the position bar, mapping each moment
 * through the caller's valueAt; the same label text serves the day view's tool tips.
 */
#include "UHealthBar.h"
#include "UHealthColors.h"

using namespace Qt::StringLiterals;

QString HealthStretchText(const THealthStretch &s)
{
    return u"%1 %2 from %3"_s.arg(HealthKindName(s.Kind), HealthLengthText(s.Seconds()),
                                  s.From.time().toString(u"HH:mm:ss"_s));
}

QList<TBarStretch> HealthBarStretches(const QList<THealthStretch> &stretches,
                                      const std::function<int(const QDateTime &)> &valueAt)
{
    QList<TBarStretch> bar;
    for (const THealthStretch &s : stretches) {
        if (!IsHealthFault(s.Kind))
            continue;
        const int from = valueAt(s.From);
        const int to = valueAt(s.To);
        // A stretch whose ends map to the same value, or out of order, is dropped, so no strip has
        // zero width.
        if (to > from)
            bar << TBarStretch{from, to, HealthColor(s.Kind), HealthStretchText(s)};
    }
    return bar;
}
