/*
 * A bar-graph meter whose level is stored by SetPosition and shown only on the next tick of a 25
 * ms timer. TimerTick holds and lowers the peak marker and lets the level sink once no value has
 * come for a second. It re-renders only when the level or the marker changed. Render paints an
 * image that is kept as BitMap and as the pixmap paintEvent copies; the setters re-render at once.
 */
#include "VUMeter.h"

#include "VULevel.h"

#include <QBitmap>
#include <QElapsedTimer>
#include <QPainter>

namespace {

qint64 SteadyNowMs()
{
    // The clock is started on first use and shared by every meter.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Rectangle from (left, top) to (right, bottom), right and bottom excluded.
QRect Span(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

TVUMeter::TVUMeter(QWidget *parent)
    : QWidget(parent), FNowMs(SteadyNowMs)
{
    // The default 25 by 152 with bars of 4 gives (152 - 2) div 4 = 37 bars.
    resize(25, 152);
    FLastUpdateTime = FNowMs();
    FBarCount = BarCountFor(height(), FBarSize);
    Timer.setInterval(TimerInterval);
    connect(&Timer, &QTimer::timeout, this, &TVUMeter::TimerTick);
    Timer.start();
}

void TVUMeter::SetColorLow(const QColor &value)
{
    if (value == FColorLow)
        return;
    FColorLow = value;
    Repaint();
}

void TVUMeter::SetColorHi(const QColor &value)
{
    if (value == FColorHi)
        return;
    FColorHi = value;
    Repaint();
}

void TVUMeter::SetColorPick(const QColor &value)
{
    if (value == FColorPick)
        return;
    FColorPick = value;
    Repaint();
}

void TVUMeter::SetBackColor(const QColor &value)
{
    FBackColor = value;
    Repaint();
}

void TVUMeter::SetOrientation(Qt::Orientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    // A vertical 25 by 152 becomes 152 by 25, so the bars run along the new long side.
    resize(height(), width());
    Repaint();
}

void TVUMeter::SetMaxValue(int value)
{
    if (value == FMaxValue)
        return;
    FMaxValue = value;
    Repaint();
}

void TVUMeter::SetBarSize(int value)
{
    // The vertical meter also ignores a repeated size; the horizontal one takes it again.
    const bool accepted = FOrientation == Qt::Vertical
                              ? value != FBarSize && value < height() - 4
                              : value < width() - 4;
    if (!accepted || value <= 0 || value > 0xFFFF)
        return;
    FBarSize = value;
    FBarCount = BarCountFor(FOrientation == Qt::Vertical ? height() : width(), FBarSize);
    Repaint();
}

void TVUMeter::SetPosition(int value)
{
    FPosition = value;
    if (value > OldMaxValue) {
        OldMaxValue = value;
        // A new peak is held for 1000 / 25 = 40 ticks before it starts to fall.
        FFaleCount = 1000 / TimerInterval;
    }
    FLastUpdateTime = FNowMs();
}

void TVUMeter::SetDBFS(int value)
{
    const TDbfsGroup group = DbfsGroup(value);
    FDBFS = group.DBFS;
    FBreakPos = group.BreakPos;
    R2 = group.R2;
    // The smoothed level starts again from 0, since it was kept for the old range's offset.
    FLastPosition = 0;
    FMaxValue = group.MaxValue;
    Repaint();
}

int TVUMeter::RawToDBFS(int Value)
{
    return ::RawToDBFS(Value, FMaxValue, R2, FLastPosition);
}

bool TVUMeter::InPos(int I) const
{
    // With 37 bars, MaxValue 48 and Position 24, 50 percent lights RoundHalfEven(18.5) = 18 bars,
    // so bars 20 to 37 are lit.
    return I > FBarCount - LitBars(FPosition, FMaxValue, FBarCount);
}

void TVUMeter::TimerTick()
{
    // Once the hold runs out, the marker falls one unit per tick, never below 0.
    if (FFaleCount <= 0)
        OldMaxValue = qMax(0, OldMaxValue - 1);
    else
        --FFaleCount;
    // Written directly: going through SetPosition would restart the one-second wait,
    // and the bar is meant to sink a step on every tick once the audio has stopped.
    if (FNowMs() - FLastUpdateTime > 1000)
        FPosition = qMax(0, FPosition - 1);
    if (FPosition == FTickPosition && OldMaxValue == FTickMax)
        return;
    FTickPosition = FPosition;
    FTickMax = OldMaxValue;
    Repaint();
}

void TVUMeter::SetClock(TNowMs nowMs)
{
    // An empty function falls back to the steady clock. The last update time is taken from the new
    // clock, so its one-second wait starts now.
    FNowMs = nowMs ? std::move(nowMs) : TNowMs(SteadyNowMs);
    FLastUpdateTime = FNowMs();
}

QColor TVUMeter::BarColor(bool high, bool lit) const
{
    const QColor base = high ? FColorHi : FColorLow;
    if (lit)
        return base;
    // Unlit bars keep their colour at a third of its brightness.
    return QColor(base.red() / 3, base.green() / 3, base.blue() / 3);
}

void TVUMeter::Repaint()
{
    Render();
    update();
}

void TVUMeter::Render()
{
    const bool vertical = FOrientation == Qt::Vertical;
    FBarCount = BarCountFor(vertical ? height() : width(), FBarSize);
    if (width() <= 0 || height() <= 0)
        return;

    QImage image(size(), QImage::Format_RGB32);
    image.fill(FBackColor);
    QPainter p(&image);
    const int w = width();
    const int h = height();
    const int high = HighZoneBars(FBarCount, FBreakPos);
    if (vertical) {
        for (int i = 1; i <= FBarCount; ++i)
            p.fillRect(Span(2, (i - 1) * FBarSize + 2, w - 2, i * FBarSize),
                       BarColor(i < high, InPos(i)));
        if (FMaxValue != 0) {
            // An OldMax equal to MaxValue puts the marker at the top bar; an OldMax of 0 puts it
            // at the bottom end.
            const int y = (FMaxValue - OldMaxValue) * FBarSize * FBarCount / FMaxValue;
            p.fillRect(Span(2, y + 2, w - 2, y + FBarSize), FColorPick);
        }
    } else {
        for (int i = 1; i <= FBarCount; ++i)
            p.fillRect(Span((i - 1) * FBarSize + 2, 2, i * FBarSize, h - 2),
                       BarColor(FBarCount - i < high, InPos(FBarCount - i + 1)));
        if (FMaxValue != 0) {
            const int x = OldMaxValue * FBarSize * FBarCount / FMaxValue;
            p.fillRect(Span(x + 2, 2, x + FBarSize, h - 2), FColorPick);
        }
    }
    p.end();

    BitMap = image;
    // Painted opaque: the meter's own black is its background.
    FScreen = QPixmap::fromImage(image);
}

void TVUMeter::paintEvent(QPaintEvent *)
{
    // A cached image of another size is redrawn before use.
    if (FScreen.size() != size())
        Render();
    QPainter p(this);
    p.drawPixmap(0, 0, FScreen);
}

void TVUMeter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Repaint();
}
