/*
 * Renders a day's per-second short-term loudness as a chart into any QPainter area, and uses the
 * same drawing for a PNG image and an A4 PDF page. PlotArea carves the chart out of the bounds in
 * units of one 28th of the height. MomentAt reverses that mapping from x to a second, so a pointer
 * position matches what Draw put there. Draw paints in layers: shaded stretches outside the
 * target, the tolerance band, the 5 LU scale and target line, the hour marks, the curve, the
 * frame, the programme titles and a title line with the day's figures.
 */
#include "ULoudnessPlot.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor Curve(0x1f, 0x5f, 0xa8);
// The band and the two shades carry alpha, so overlapping layers and the grid show through them.
const QColor Band(0x3c, 0xa0, 0x50, 60);
const QColor TargetLine(0x2e, 0x7d, 0x32);
const QColor LoudShade(0xd3, 0x2f, 0x2f, 70);
const QColor QuietShade(0xf9, 0xa8, 0x25, 60);

} // namespace

TLoudnessPlot::TLoudnessPlot(const TDayLoudness &day, const TLoudnessTarget &target,
                             const QList<TPlotProgramme> &programmes, const QString &title)
    : FDay(day)
    , FTarget(target)
    , FProgrammes(programmes)
    , FStretches(OutOfRange(day, target))
    , FTitle(title)
{
}

QRectF TLoudnessPlot::PlotArea(const QRectF &bounds) const
{
    // Room for the loudness scale on the left, the title above and two rows of programme
    // titles and the hours below.
    const double unit = bounds.height() / 28.0;
    // Example at 560 pixels high: unit 20 leaves 64 pixels on the left, 40 above, 20 on the right
    // and 100 below.
    return bounds.adjusted(unit * 3.2, unit * 2.0, -unit * 1.0, -unit * 5.0);
}

QDateTime TLoudnessPlot::MomentAt(const QRectF &bounds, double x) const
{
    const QRectF area = PlotArea(bounds);
    const qsizetype n = qsizetype(FDay.ShortTerm.size());
    if (n == 0 || x < area.left() || x > area.right() || !FDay.Start.isValid())
        return {};
    // Example: 86400 seconds over 800 pixels, with x 100 pixels into the area, gives second 10800,
    // three hours after Start. The bound keeps the right edge on the last second.
    const qint64 second = qBound<qint64>(0, qint64((x - area.left()) / area.width() * double(n)), n - 1);
    return FDay.Start.addSecs(second);
}

void TLoudnessPlot::Draw(QPainter &painter, const QRectF &bounds) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(bounds, Qt::white);
    const QRectF area = PlotArea(bounds);
    const qsizetype n = qsizetype(FDay.ShortTerm.size());
    const double unit = bounds.height() / 28.0;
    QFont font = painter.font();
    font.setPixelSize(qMax(6, int(unit * 0.8)));
    painter.setFont(font);
    // n is floored at 1, so an empty day does not divide by zero.
    auto xOf = [&](double second) { return area.left() + second / double(qMax<qsizetype>(1, n)) * area.width(); };
    auto yOf = [&](double lufs) {
        // Values are clamped to the scale, so loudness above Top or below Bottom sits on the
        // area's edge.
        const double v = qBound(Bottom(), lufs, Top());
        return area.top() + (Top() - v) / (Top() - Bottom()) * area.height();
    };

    // Out-of-range stretches, then the band, so the band stays visible through them.
    for (const TLoudnessStretch &s : FStretches)
        painter.fillRect(QRectF(QPointF(xOf(double(s.From)), area.top()), QPointF(xOf(double(s.To)), area.bottom())),
                         s.Loud ? LoudShade : QuietShade);
    painter.fillRect(QRectF(QPointF(area.left(), yOf(FTarget.Target + FTarget.Tolerance)),
                            QPointF(area.right(), yOf(FTarget.Target - FTarget.Tolerance))),
                     Band);

    // The scale: every 5 LU.
    painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
    // Starts at the first multiple of 5 at or above Bottom; for example, Bottom -59 gives -55.
    for (int v = int(std::ceil(Bottom() / 5.0)) * 5; v <= Top(); v += 5) {
        painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
        painter.drawLine(QPointF(area.left(), yOf(v)), QPointF(area.right(), yOf(v)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(bounds.left(), yOf(v) - unit, area.left() - bounds.left() - unit * 0.3, unit * 2),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    painter.setPen(QPen(TargetLine, 0, Qt::DashLine));
    painter.drawLine(QPointF(area.left(), yOf(FTarget.Target)), QPointF(area.right(), yOf(FTarget.Target)));

    // The hours.
    painter.setPen(Qt::black);
    // Only whole hours are marked, so a partial last hour gets no mark.
    const qint64 hours = n / 3600;
    // Example: 24 hours across 600 pixels at unit 30 gives 25 pixels per hour, under 75, so every
    // second hour is labelled.
    const int step = area.width() / double(qMax<qint64>(1, hours)) < unit * 2.5 ? 2 : 1;
    for (qint64 h = 0; h <= hours; h += step) {
        const double x = xOf(double(h * 3600));
        painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - unit * 2, area.bottom() + unit * 0.2, unit * 4, unit * 1.2),
                         Qt::AlignHCenter | Qt::AlignTop, u"%1"_s.arg(int(h), 2, 10, QChar(u'0')));
    }

    // The curve: one point per pixel column at most, the loudest second of the column, so
    // that a short loud stretch is never averaged away.
    const int columns = qMax(1, int(area.width()));
    QPainterPath path;
    bool drawing = false;
    for (int c = 0; c < columns; ++c) {
        const qsizetype from = qsizetype(double(c) / columns * double(n));
        // Each column takes at least one second. Example: 86400 seconds over 800 columns gives 108
        // seconds per column.
        const qsizetype to = qMax(from + 1, qsizetype(double(c + 1) / columns * double(n)));
        float loudest = std::nanf("");
        for (qsizetype i = from; i < to && i < n; ++i) {
            const float v = FDay.ShortTerm[size_t(i)];
            if (!std::isnan(v) && (std::isnan(loudest) || v > loudest))
                loudest = v;
        }
        // A column without any recorded second breaks the line, so gaps in the recording stay
        // visible as gaps.
        if (std::isnan(loudest)) {
            drawing = false;
            continue;
        }
        // -inf, audio below the library's range, is drawn at the bottom of the scale rather than
        // skipped.
        const QPointF p(area.left() + c + 0.5, yOf(std::isinf(loudest) ? Bottom() : double(loudest)));
        if (drawing)
            path.lineTo(p);
        else
            path.moveTo(p);
        drawing = true;
    }
    painter.setPen(QPen(Curve, qMax(1.0, unit * 0.08)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(area);

    // Programme titles in two alternating rows under the hours, each clipped to its slot.
    const QFontMetricsF metrics(painter.font());
    int row = 0;
    for (const TPlotProgramme &p : FProgrammes) {
        if (!p.Start.isValid() || !FDay.Start.isValid())
            continue;
        // Programmes are clipped to the area; one wholly outside it, or of no width, is skipped
        // below.
        const double x0 = qMax(area.left(), xOf(double(FDay.Start.secsTo(p.Start))));
        const double x1 = qMin(area.right(), xOf(double(FDay.Start.secsTo(p.End))));
        if (x1 <= x0)
            continue;
        const double y = area.bottom() + unit * (1.6 + 1.3 * row);
        painter.setPen(QPen(QColor(0x88, 0x88, 0x88), 0));
        painter.drawLine(QPointF(x0, y), QPointF(x0, y + unit * 1.1));
        painter.setPen(Qt::black);
        const QRectF slot(x0 + unit * 0.15, y, x1 - x0 - unit * 0.2, unit * 1.2);
        painter.drawText(slot, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(p.Title, Qt::ElideRight, slot.width()));
        // Titles alternate between two rows, so neighbouring slots do not print over each other.
        row = 1 - row;
    }

    // The title line with the day's figures.
    QString head = FTitle;
    // The figures are added only for a measured day. Otherwise the title stands alone, and trimmed
    // drops its surrounding spaces.
    if (FDay.Status == TLoudnessStatus::Measured)
        head += u"  integrated %1 %2, range %3 LU, target %4 \u00b1 %5"_s.arg(FDay.Integrated, 0, 'f', 1)
                    .arg(FTarget.Unit())
                    .arg(FDay.Range, 0, 'f', 1)
                    .arg(FTarget.Target, 0, 'f', 1)
                    .arg(FTarget.Tolerance, 0, 'f', 1);
    painter.drawText(QRectF(area.left(), bounds.top(), area.width(), unit * 1.8), Qt::AlignLeft | Qt::AlignVCenter,
                     head.trimmed());
    painter.restore();
}

bool TLoudnessPlot::SavePng(const QString &fileName, int width, int height) const
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Draw(painter, QRectF(0, 0, width, height));
    painter.end();
    // The result of save is the only error report here.
    return image.save(fileName, "PNG");
}

bool TLoudnessPlot::SavePdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // At 300 dpi an A4 landscape page is roughly 3508 by 2480 pixels before margins.
    writer.setResolution(300);
    writer.setTitle(FTitle);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRect page = painter.viewport();
    // The page is wider than high by about 1.4; the plot keeps the image's proportions.
    const double height = qMin(double(page.height()), page.width() / 3.0);
    Draw(painter, QRectF(page.left(), page.top(), page.width(), height));
    // end reports whether the PDF was written.
    return painter.end();
}
