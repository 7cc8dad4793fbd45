#pragma once
// Moments along a horizontal axis of pixels, for the programme timeline (zoom around the
// mouse, scroll), and moments along the position bar's values.
#include <QDateTime>
#include <QList>
#include <QPair>

#include <algorithm>

class TTimeAxis {
public:
    static constexpr qint64 kMinSpanMs = 60 * 1000;           // one minute across
    static constexpr qint64 kMaxSpanMs = 14LL * 24 * 3600 * 1000; // two weeks across

    void SetView(const QDateTime &from, qint64 spanMs);
    void SetWidth(int pixels) { FWidth = std::max(1, pixels); }
    int Width() const { return FWidth; }
    QDateTime From() const { return FFrom; }
    QDateTime To() const { return FFrom.addMSecs(FSpanMs); }
    qint64 SpanMs() const { return FSpanMs; }

    QDateTime MomentAt(double x) const;
    double XOf(const QDateTime &moment) const;
    // Narrows (factor > 1) or widens the view; the moment under atX stays there.
    void Zoom(double factor, double atX);
    void Scroll(double pixels);
    void CentreOn(const QDateTime &moment);

private:
    QDateTime FFrom;
    qint64 FSpanMs = 4LL * 3600 * 1000;
    int FWidth = 1;
};

// The position bar's value of a moment of the stream being played: linear between known
// points (each chunk's start moment and its first bar value), clamped at both ends.
class TBarTimeMap {
public:
    void Clear() { FPoints.clear(); }
    // Points in time order.
    void Add(const QDateTime &moment, int value);
    bool isEmpty() const { return FPoints.size() < 2; }
    int ValueOf(const QDateTime &moment) const;
    QDateTime First() const { return FPoints.isEmpty() ? QDateTime() : FPoints.first().first; }
    QDateTime Last() const { return FPoints.isEmpty() ? QDateTime() : FPoints.last().first; }

private:
    QList<QPair<QDateTime, int>> FPoints;
};
