/*
 * Converts between moments and pixel positions, with FFrom at x = 0 and FSpanMs spread over FWidth
 * pixels, and interpolates position-bar values between recorded moments.
 */
#include "UTimeAxis.h"

#include <cmath>

void TTimeAxis::SetView(const QDateTime &from, qint64 spanMs)
{
    FFrom = from;
    FSpanMs = std::clamp(spanMs, kMinSpanMs, kMaxSpanMs);
}

QDateTime TTimeAxis::MomentAt(double x) const
{
    // With 4 hours over 960 pixels each pixel is 15 seconds, so x = 480 gives From plus 2 hours.
    return FFrom.addMSecs(std::llround(x * double(FSpanMs) / FWidth));
}

double TTimeAxis::XOf(const QDateTime &moment) const
{
    return double(FFrom.msecsTo(moment)) * FWidth / double(FSpanMs);
}

void TTimeAxis::Zoom(double factor, double atX)
{
    if (factor <= 0)
        return;
    const QDateTime fixed = MomentAt(atX);
    FSpanMs = std::clamp<qint64>(std::llround(double(FSpanMs) / factor), kMinSpanMs, kMaxSpanMs);
    // FFrom is set so that MomentAt(atX) again gives fixed under the new span: halving a 4-hour
    // span at atX = 480 of 960 keeps that moment there and moves From one hour later.
    FFrom = fixed.addMSecs(-std::llround(atX * double(FSpanMs) / FWidth));
}

void TTimeAxis::Scroll(double pixels)
{
    FFrom = FFrom.addMSecs(std::llround(pixels * double(FSpanMs) / FWidth));
}

void TTimeAxis::CentreOn(const QDateTime &moment)
{
    FFrom = moment.addMSecs(-FSpanMs / 2);
}

void TBarTimeMap::Add(const QDateTime &moment, int value)
{
    // Invalid moments and moments before the last point are dropped; an equal moment is kept.
    if (!moment.isValid() || (!FPoints.isEmpty() && moment < FPoints.last().first))
        return;
    FPoints.append({moment, value});
}

int TBarTimeMap::ValueOf(const QDateTime &moment) const
{
    if (FPoints.isEmpty())
        return 0;
    if (moment <= FPoints.first().first)
        return FPoints.first().second;
    for (qsizetype i = 1; i < FPoints.size(); ++i) {
        const auto &[t1, v1] = FPoints.at(i);
        if (moment > t1)
            continue;
        const auto &[t0, v0] = FPoints.at(i - 1);
        const qint64 span = t0.msecsTo(t1);
        if (span <= 0)
            return v1;
        // Points 10 seconds apart with values 100 and 200 give 125 at 2.5 seconds past the first.
        return v0 + int(std::llround(double(t0.msecsTo(moment)) * (v1 - v0) / double(span)));
    }
    return FPoints.last().second;
}
