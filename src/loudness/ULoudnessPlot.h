#pragma once
// The plot of a day's loudness: short-term loudness over time, the target and its
// tolerance band, the stretches out of range shaded, the programme titles along the time
// axis. Drawn with QPainter on any paint device: an image, a PDF page, a widget.
#include "ULoudnessMeasure.h"
#include "ULoudnessTarget.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

struct TPlotProgramme {
    QDateTime Start;
    QDateTime End;
    QString Title;
};

class TLoudnessPlot {
public:
    TLoudnessPlot(const TDayLoudness &day, const TLoudnessTarget &target, const QList<TPlotProgramme> &programmes,
                  const QString &title = {});

    void Draw(QPainter &painter, const QRectF &bounds) const;
    // The moment under x of a plot drawn into bounds; invalid outside the time axis.
    QDateTime MomentAt(const QRectF &bounds, double x) const;

    bool SavePng(const QString &fileName, int width = 2000, int height = 560) const;
    bool SavePdf(const QString &fileName) const;

private:
    QRectF PlotArea(const QRectF &bounds) const;
    double Top() const { return FTarget.Target + 13; }
    double Bottom() const { return FTarget.Target - 27; }

    const TDayLoudness &FDay;
    TLoudnessTarget FTarget;
    QList<TPlotProgramme> FProgrammes;
    QList<TLoudnessStretch> FStretches;
    QString FTitle;
};
