/*
 * Draws a slider in layers: the style's groove, the selection filled over it, the custom ticks,
 * the programme blocks and coloured stretches below, and the style's knob last. Every layer places
 * values with PixelOf. PixelOf needs the style option, knob length and span, which paintEvent,
 * BlockTextAt and StretchTextAt each compute afresh. BlockRect and StretchRect serve both painting
 * and hit testing, so a tool tip is found exactly where its strip is drawn. The setters repaint
 * only on a change, and the mouse overrides let QSlider handle an event before emitting their
 * signal.
 */
#include "UMyTrackBar.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QStyleOptionSlider>
#include <QStylePainter>

TMyTrackBar::TMyTrackBar(QWidget *parent)
    : TMyTrackBar(Qt::Horizontal, parent)
{
}

TMyTrackBar::TMyTrackBar(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    // Moves are reported while hovering too, not only while a button is down.
    setMouseTracking(true);
}

void TMyTrackBar::addTick(int value)
{
    // Duplicates are kept and simply drawn twice at the same pixel; the list is not sorted.
    FTicks.append(value);
    update();
}

void TMyTrackBar::clearTicks()
{
    // An empty list needs no repaint.
    if (FTicks.isEmpty())
        return;
    FTicks.clear();
    update();
}

void TMyTrackBar::SetSelStart(int value)
{
    if (value == FSelStart)
        return;
    FSelStart = value;
    update();
}

void TMyTrackBar::SetSelEnd(int value)
{
    if (value == FSelEnd)
        return;
    FSelEnd = value;
    update();
}

void TMyTrackBar::SetShowSelRange(bool value)
{
    if (value == FShowSelRange)
        return;
    FShowSelRange = value;
    update();
}

void TMyTrackBar::SetBlocks(const QList<TBarBlock> &blocks)
{
    // An equal list, compared field by field through the defaulted operator==, causes no repaint.
    if (blocks == FBlocks)
        return;
    FBlocks = blocks;
    update();
}

QRect TMyTrackBar::BlockRect(const TBarBlock &block, const QStyleOptionSlider &opt,
                             int handleLength, int span, const QRect &grooveRect) const
{
    // Both ends go through PixelOf, so a block reaching past the bar's range is cut at the bar's
    // ends, and From and To may come in either order.
    const int a = PixelOf(block.From, opt, handleLength, span);
    const int b = PixelOf(block.To, opt, handleLength, span);
    const int thickness = 3;
    if (orientation() == Qt::Horizontal)
        return QRect(qMin(a, b), grooveRect.bottom() + 2, qMax(1, qAbs(b - a)), thickness);
    return QRect(grooveRect.right() + 2, qMin(a, b), thickness, qMax(1, qAbs(b - a)));
}

QString TMyTrackBar::BlockTextAt(const QPoint &pos) const
{
    // With an empty range there is no mapping from value to pixel, so nothing is found; paintEvent
    // skips blocks on the same test.
    if (FBlocks.isEmpty() || maximum() <= minimum())
        return {};
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
    // The knob's centre travels handleLength less than the bar's length; for example, a bar 200
    // wide with a 20-pixel knob gives a span of 180.
    const int span = (horizontal ? width() : height()) - handleLength;
    const QRect grooveRect =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    // Hovering anywhere over the bar along a block shows it: the block itself is thin.
    for (const TBarBlock &block : FBlocks) {
        const QRect r = BlockRect(block, opt, handleLength, span, grooveRect);
        // Only the position along the bar is tested, and the first block in the list that covers
        // it wins.
        if (horizontal ? (pos.x() >= r.left() && pos.x() <= r.right())
                       : (pos.y() >= r.top() && pos.y() <= r.bottom()))
            return block.Text;
    }
    return {};
}

void TMyTrackBar::SetStretches(const QList<TBarStretch> &stretches)
{
    if (stretches == FStretches)
        return;
    FStretches = stretches;
    update();
}

QRect TMyTrackBar::StretchRect(const TBarStretch &stretch, const QStyleOptionSlider &opt,
                               int handleLength, int span, const QRect &grooveRect) const
{
    const int a = PixelOf(stretch.From, opt, handleLength, span);
    const int b = PixelOf(stretch.To, opt, handleLength, span);
    // Below the ticks and the programme blocks, inside the widget.
    const int thickness = 3;
    if (orientation() == Qt::Horizontal) {
        // The strip sits four pixels below where blocks start, pulled up so it stays inside the
        // widget. With the groove's bottom at 15 and a height of 20, 21 is too low and the top
        // becomes 17.
        const int top = qMin(grooveRect.bottom() + 6, height() - thickness);
        return QRect(qMin(a, b), top, qMax(1, qAbs(b - a)), thickness);
    }
    const int left = qMin(grooveRect.right() + 6, width() - thickness);
    return QRect(left, qMin(a, b), thickness, qMax(1, qAbs(b - a)));
}

QString TMyTrackBar::StretchTextAt(const QPoint &pos) const
{
    if (FStretches.isEmpty() || maximum() <= minimum())
        return {};
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
    const int span = (horizontal ? width() : height()) - handleLength;
    const QRect grooveRect =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    // The list is scanned from the end, so where strips overlap, the text is that of the strip
    // drawn on top.
    for (qsizetype i = FStretches.size() - 1; i >= 0; --i) {
        const QRect r = StretchRect(FStretches.at(i), opt, handleLength, span, grooveRect);
        if (horizontal ? (pos.x() >= r.left() && pos.x() <= r.right())
                       : (pos.y() >= r.top() && pos.y() <= r.bottom()))
            return FStretches.at(i).Text;
    }
    return {};
}

bool TMyTrackBar::event(QEvent *event)
{
    // Without blocks or stretches, the slider's own tool tip handling applies unchanged.
    if (event->type() == QEvent::ToolTip && (!FBlocks.isEmpty() || !FStretches.isEmpty())) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text = BlockTextAt(help->pos());
        const QString stretch = StretchTextAt(help->pos());
        if (!stretch.isEmpty())
            text = text.isEmpty() ? stretch : text + u'\n' + stretch;
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
        // Between the strips, with no tool tip of its own, the widget hides any tip still showing
        // and ignores the event, so no earlier strip's text stays up. A widget that has its own
        // tool tip shows it through QSlider instead.
        if (toolTip().isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QSlider::event(event);
}

void TMyTrackBar::mousePressEvent(QMouseEvent *event)
{
    // The slider handles the press first, so a listener already sees the value the press moved it
    // to.
    QSlider::mousePressEvent(event);
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TMyTrackBar::mouseMoveEvent(QMouseEvent *event)
{
    QSlider::mouseMoveEvent(event);
    // The signal carries buttons(), the set of buttons held down, since moves also arrive while
    // hovering with no button down.
    emit mouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void TMyTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    emit mouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TMyTrackBar::enterEvent(QEnterEvent *event)
{
    QSlider::enterEvent(event);
    emit mouseEnter();
}

void TMyTrackBar::leaveEvent(QEvent *event)
{
    QSlider::leaveEvent(event);
    emit mouseLeave();
}

int TMyTrackBar::PixelOf(int value, const QStyleOptionSlider &opt, int handleLength,
                         int span) const
{
    // The value is clamped first, so a value outside the range draws at the nearer end.
    const int v = qBound(minimum(), value, maximum());
    // Adding half the knob gives the knob's centre: with a range of 0 to 100, a span of 180 and a
    // knob of 20, the value 50 lands at 90 + 10 = 100.
    return QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown)
           + handleLength / 2;
}

void TMyTrackBar::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
    const int span = (horizontal ? width() : height()) - handleLength;

    // Groove, and the style's own ticks only for an explicit interval: the position bar
    // shows just its chunk starts.
    QStyleOptionSlider groove = opt;
    groove.subControls = QStyle::SC_SliderGroove;
    if (tickInterval() > 0)
        groove.subControls |= QStyle::SC_SliderTickmarks;
    p.drawComplexControl(QStyle::CC_Slider, groove);

    const QRect grooveRect =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    // Painted only when End lies above Start. Pixels a to b inclusive are qAbs(b - a) + 1 wide,
    // hence the + 1.
    if (FShowSelRange && FSelEnd > FSelStart && maximum() > minimum()) {
        const int a = PixelOf(FSelStart, opt, handleLength, span);
        const int b = PixelOf(FSelEnd, opt, handleLength, span);
        const QRect range = horizontal
                                ? QRect(qMin(a, b), grooveRect.top(), qAbs(b - a) + 1,
                                        grooveRect.height())
                                : QRect(grooveRect.left(), qMin(a, b), grooveRect.width(),
                                        qAbs(b - a) + 1);
        // The fill is cut to the groove, so it never spills beside it.
        p.fillRect(range.intersected(grooveRect), palette().color(QPalette::Highlight));
    }

    if (!FTicks.isEmpty()) {
        const QSlider::TickPosition where = tickPosition();
        const bool before = where == TicksAbove || where == TicksBothSides;
        const bool after = where != TicksAbove; // NoTicks draws them below
        const int tickLength = 4;
        p.setPen(palette().color(QPalette::WindowText));
        for (int value : FTicks) {
            const int at = PixelOf(value, opt, handleLength, span);
            if (horizontal) {
                if (before)
                    p.drawLine(at, grooveRect.top() - tickLength - 1, at, grooveRect.top() - 2);
                if (after)
                    p.drawLine(at, grooveRect.bottom() + 2, at, grooveRect.bottom() + tickLength + 1);
            } else {
                if (before)
                    p.drawLine(grooveRect.left() - tickLength - 1, at, grooveRect.left() - 2, at);
                if (after)
                    p.drawLine(grooveRect.right() + 2, at, grooveRect.right() + tickLength + 1, at);
            }
        }
    }

    if (!FBlocks.isEmpty() && maximum() > minimum()) {
        // Neighbouring programmes alternate in shade so that their borders show.
        const QColor colour = palette().color(QPalette::Highlight);
        for (qsizetype i = 0; i < FBlocks.size(); ++i) {
            const QRect r = BlockRect(FBlocks.at(i), opt, handleLength, span, grooveRect);
            // Index 0 is darkened to 120, index 1 lightened to 150, and so on in turn.
            p.fillRect(r, i % 2 ? colour.lighter(150) : colour.darker(120));
        }
    }

    if (!FStretches.isEmpty() && maximum() > minimum()) {
        // Stretches are drawn in list order, so a later one covers an earlier one where they
        // overlap.
        for (const TBarStretch &stretch : std::as_const(FStretches))
            p.fillRect(StretchRect(stretch, opt, handleLength, span, grooveRect), stretch.Color);
    }

    // A style sheet paints the widget's background on every slider call: kept to the
    // knob's rectangle, the second call cannot wipe out the groove, ticks and selection.
    QStyleOptionSlider handle = opt;
    handle.subControls = QStyle::SC_SliderHandle;
    p.setClipRect(style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this));
    p.drawComplexControl(QStyle::CC_Slider, handle);
}
