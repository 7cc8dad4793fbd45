/*
 * Paints one day of recording health as channel rows of coloured bars under a time axis, with a
 * window of one to 24 hours mapped across the area right of the name column. FFrom and FSeconds
 * change only in SetWindow, which zoom, wheel, keys and the scroll bar all go through and which
 * emits windowChanged. XOf and SecondsAt convert between moments and x, and MomentAt and TextAt
 * build on them for clicks and tool tips.
 */
#include "UHealthDayView.h"
#include "UHealthBar.h"
#include "UHealthColors.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 DaySeconds = 86400;
constexpr qint64 HourSeconds = 3600;
} // namespace

THealthDayView::THealthDayView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"HealthDayView"_s);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rect with the base colour, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize THealthDayView::sizeHint() const
{
    // At least four rows tall; 960 pixels of bar give the whole day 90 seconds a pixel.
    return {NameWidth + 960, RowTop(int(std::max<qsizetype>(FRows.size(), 4))) + 4};
}

void THealthDayView::SetDay(const QDate &day)
{
    FDay = day;
    update();
}

void THealthDayView::SetRows(const QList<THealthRow> &rows)
{
    FRows = rows;
    // The row count sets sizeHint's height, so the scroll area must lay out again.
    updateGeometry();
    update();
}

void THealthDayView::SetRow(int index, const THealthRow &row)
{
    if (index < 0 || index >= FRows.size())
        return;
    FRows[index] = row;
    // Repaints only that row's title and bar strip.
    update(0, RowTop(index), width(), TitleHeight + BarHeight);
}

void THealthDayView::SetNow(const QDateTime &now)
{
    FNow = now;
    update();
}

void THealthDayView::SetWindow(qint64 fromSecond, qint64 seconds)
{
    // The length is clamped first so the start can then be kept inside the day: SetWindow(85000,
    // 7200) shows 79200 to 86400.
    seconds = std::clamp<qint64>(seconds, HourSeconds, DaySeconds);
    fromSecond = std::clamp<qint64>(fromSecond, 0, DaySeconds - seconds);
    // An unchanged window neither repaints nor emits windowChanged.
    if (fromSecond == FFrom && seconds == FSeconds)
        return;
    FFrom = fromSecond;
    FSeconds = seconds;
    update();
    emit windowChanged();
}

void THealthDayView::Zoom(bool in, int x)
{
    // The second under x stays under x: with the whole day and x at the bar's middle, at is 43200
    // and share 0.5; zooming in gives 43200 seconds from 43200 - 0.5 * 43200 = 21600.
    const double at = SecondsAt(x);
    const qint64 seconds = in ? FSeconds / 2 : FSeconds * 2;
    const double share = (at - FFrom) / double(FSeconds);
    // The length is clamped here too so the start fits the length SetWindow keeps; at one hour,
    // zooming in changes nothing.
    SetWindow(qint64(std::llround(at - share * std::clamp<qint64>(seconds, HourSeconds, DaySeconds))), seconds);
}

double THealthDayView::XOf(const QDateTime &moment) const
{
    // Seconds from midnight of FDay; negative or past 86400 for moments outside the day.
    const double seconds = QDateTime(FDay, QTime(0, 0)).msecsTo(moment) / 1000.0;
    // With 960 pixels of bar and the whole day shown, 12:00 lands at 130 + 43200 * 960 / 86400 =
    // 610.
    return NameWidth + (seconds - FFrom) * (width() - NameWidth) / double(FSeconds);
}

double THealthDayView::SecondsAt(int x) const
{
    // The inverse of XOf; the max stops a widget no wider than the name column from dividing by
    // zero or less.
    return FFrom + (x - NameWidth) * double(FSeconds) / std::max(1, width() - NameWidth);
}

QDateTime THealthDayView::MomentAt(const QPoint &pos, int *row) const
{
    int index = -1;
    for (int i = 0; i < FRows.size(); ++i) {
        // RowSpacing separates the rows, so at most one matches and the gaps give -1.
        if (pos.y() >= RowTop(i) && pos.y() < RowTop(i) + TitleHeight + BarHeight)
            index = i;
    }
    if (row)
        *row = index;
    // A point in the name column still reports its row, with an invalid moment.
    if (pos.x() < NameWidth || index < 0)
        return {};
    // Clamped so the moment stays within FDay, 00:00:00 to 23:59:59.
    const double s = std::clamp(SecondsAt(pos.x()), 0.0, double(DaySeconds) - 1);
    return QDateTime(FDay, QTime(0, 0)).addSecs(qint64(s));
}

QString THealthDayView::TextAt(const QPoint &pos) const
{
    int index = -1;
    const QDateTime moment = MomentAt(pos, &index);
    if (!moment.isValid())
        return {};
    const THealthRow &row = FRows.at(index);
    QStringList lines{row.Channel + u"  "_s + moment.time().toString(u"HH:mm:ss"_s)};
    for (const THealthTitle &t : row.Titles) {
        // Titles and stretches cover [From, To), so a stretch that ends at the moment is not
        // listed.
        if (t.From <= moment && moment < t.To)
            lines << t.Title;
    }
    for (const THealthStretch &s : row.Stretches) {
        if (IsHealthFault(s.Kind) && s.From <= moment && moment < s.To)
            lines << HealthStretchText(s);
    }
    return lines.join(u'\n');
}

void THealthDayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    const int right = width();
    const QFont base = font();
    QFont small = base;
    small.setPointSizeF(std::max(6.0, base.pointSizeF() * 0.8));

    // Hour lines and labels; at an hour's zoom, every ten minutes.
    const qint64 step = FSeconds <= 2 * HourSeconds ? 600 : FSeconds <= 6 * HourSeconds ? 1800 : FSeconds <= 12 * HourSeconds ? HourSeconds : 2 * HourSeconds;
    p.setFont(small);
    // Starts at the last step at or before the window's start and skips marks left of the bars. Up
    // to two hours shown gives ten-minute steps, up to six half hours, up to twelve hours, else
    // two hours: 13 lines for the whole day.
    for (qint64 s = (FFrom / step) * step; s <= FFrom + FSeconds; s += step) {
        const double x = NameWidth + (s - FFrom) * (right - NameWidth) / double(FSeconds);
        if (x < NameWidth)
            continue;
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(QPointF(x, AxisHeight - 4), QPointF(x, height()));
        p.setPen(pal.color(QPalette::Text));
        // Hours wrap with % 24, so the mark at the day's end reads 00:00.
        p.drawText(QPointF(x + 2, AxisHeight - 6), u"%1:%2"_s.arg(s / HourSeconds % 24, 2, 10, QChar(u'0')).arg(s / 60 % 60, 2, 10, QChar(u'0')));
    }

    const QDateTime dayStart(FDay, QTime(0, 0));
    const QDateTime shownFrom = dayStart.addSecs(FFrom);
    const QDateTime shownTo = dayStart.addSecs(FFrom + FSeconds);
    for (int i = 0; i < FRows.size(); ++i) {
        const THealthRow &row = FRows.at(i);
        const int top = RowTop(i);
        const int barTop = top + TitleHeight;
        p.setFont(base);
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QRect(4, barTop - 3, NameWidth - 8, BarHeight + 4), Qt::AlignVCenter | Qt::AlignLeft,
                   row.Loaded ? row.Channel : row.Channel + u" …"_s);
        // Clipped to this row right of the name column, so titles and bars starting before the
        // window do not paint over the names.
        p.setClipRect(QRect(NameWidth, top, right - NameWidth, TitleHeight + BarHeight));
        // Titles above the bar, each in its own span.
        p.setFont(small);
        for (const THealthTitle &t : row.Titles) {
            if (t.To <= shownFrom || t.From >= shownTo)
                continue;
            // a and b bound the title's visible span, and the text is elided to that width.
            const double a = std::max(double(NameWidth), XOf(t.From));
            const double b = std::min(double(right), XOf(t.To));
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(QPointF(XOf(t.From), top), QPointF(XOf(t.From), top + TitleHeight - 1));
            p.setPen(pal.color(QPalette::Text));
            p.drawText(QRectF(a + 2, top, b - a - 3, TitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       p.fontMetrics().elidedText(t.Title, Qt::ElideRight, int(b - a - 3)));
        }
        // The bar: not recorded unless a run covers it, faults over the runs; silence
        // takes the lower half so that a picture fault stays visible above it.
        p.fillRect(QRectF(NameWidth, barTop, right - NameWidth, BarHeight), pal.color(QPalette::AlternateBase));
        // Pass 0 paints Recorded runs, pass 1 every other kind over them, so a fault shows above
        // the run it falls in.
        for (int pass = 0; pass < 2; ++pass) {
            for (const THealthStretch &s : row.Stretches) {
                if ((s.Kind == THealthKind::Recorded) != (pass == 0) || s.To <= shownFrom || s.From >= shownTo)
                    continue;
                const double a = XOf(s.From);
                // At least one pixel wide, so a fault of a few seconds still shows at the whole
                // day's zoom.
                const double b = std::max(XOf(s.To), a + 1);
                const bool lower = s.Kind == THealthKind::Silent;
                p.fillRect(QRectF(a, lower ? barTop + BarHeight / 2.0 : barTop, b - a, lower ? BarHeight / 2.0 : BarHeight),
                           HealthColor(s.Kind));
            }
        }
        // Ends clipping so the next row's name and the now line are not cut.
        p.setClipping(false);
    }

    // The now line shows only on its own day and within the bars.
    if (FNow.isValid() && FNow.date() == FDay) {
        const double x = XOf(FNow);
        if (x >= NameWidth && x <= right) {
            p.setPen(QPen(QColor(230, 200, 0), 2));
            p.drawLine(QPointF(x, AxisHeight - 4), QPointF(x, height()));
        }
    }
}

void THealthDayView::mousePressEvent(QMouseEvent *event)
{
    int index = -1;
    const QDateTime moment = MomentAt(event->position().toPoint(), &index);
    // Only a left click on a row's bars asks to play, with that row's Channel.
    if (event->button() == Qt::LeftButton && moment.isValid())
        emit playRequested(FRows.at(index).Channel, moment);
    QWidget::mousePressEvent(event);
}

void THealthDayView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier)
        SetWindow(FFrom - (delta > 0 ? 1 : -1) * FSeconds / 8, FSeconds);
    else
        Zoom(delta > 0, int(event->position().x()));
    event->accept();
}

void THealthDayView::keyPressEvent(QKeyEvent *event)
{
    // Keys zoom around the middle of the bars, not of the whole widget.
    const int middle = NameWidth + (width() - NameWidth) / 2;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Zoom(true, middle);
        return;
    case Qt::Key_Minus:
        Zoom(false, middle);
        return;
    case Qt::Key_Left:
        // Arrows pan by an eighth of the window: 450 seconds at one hour.
        SetWindow(FFrom - FSeconds / 8, FSeconds);
        return;
    case Qt::Key_Right:
        SetWindow(FFrom + FSeconds / 8, FSeconds);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool THealthDayView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = TextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Returning true in every case keeps the default tool tip away; an empty text hides one
        // already shown.
        return true;
    }
    return QWidget::event(event);
}
