#pragma once
// TMyTrackBar: a slider that also reports mouse presses, moves (hover included),
// releases, entering and leaving; with tick marks at any positions and a selection
// range painted on the groove, as the position bar needs (a tick at every chunk start).
#include <QList>
#include <QSlider>

class QStyleOptionSlider;

class TMyTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TMyTrackBar(QWidget *parent = nullptr);
    explicit TMyTrackBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // True while the user drags; set and cleared by the owner's mouse handlers.
    bool Tracking = false;

    // Tick marks at the given values, drawn on the side(s) tickPosition() names (below
    // when it is NoTicks). The style's evenly spaced ticks are drawn as well only when
    // tickInterval() is set above 0.
    void addTick(int value);
    void clearTicks();
    const QList<int> &ticks() const { return FTicks; }

    int SelStart() const { return FSelStart; }
    void SetSelStart(int value);
    int SelEnd() const { return FSelEnd; }
    void SetSelEnd(int value);
    // Whether the selection is painted (on by default).
    bool ShowSelRange() const { return FShowSelRange; }
    void SetShowSelRange(bool value);

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseEnter();
    void mouseLeave();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Pixel of a value's centre along the groove.
    int PixelOf(int value, const QStyleOptionSlider &opt, int handleLength, int span) const;

    QList<int> FTicks;
    int FSelStart = 0;
    int FSelEnd = 0;
    bool FShowSelRange = true;
};
