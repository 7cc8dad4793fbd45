#pragma once
// TMyTrackBar: a slider that also reports mouse presses, moves (hover included),
// releases, entering and leaving; with tick marks at any positions and a selection
// range painted on the groove, as the position bar needs (a tick at every chunk start);
// and thin labelled blocks under the groove (the programmes of what plays), each
// telling its text as a tool tip; and coloured strips under those (the recording's gaps
// and faults), also with a tool tip.
#include <QColor>
#include <QList>
#include <QSlider>
#include <QString>

// A span of the bar's values with its text.
struct TBarBlock {
    int From = 0;
    int To = 0;
    QString Text;
    bool operator==(const TBarBlock &) const = default;
};

// A span of the bar's values drawn as a coloured strip under everything else (where the
// recording has a gap, where the picture was black ...), with its text.
struct TBarStretch {
    int From = 0;
    int To = 0;
    QColor Color;
    QString Text;
    bool operator==(const TBarStretch &) const = default;
};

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

    void SetBlocks(const QList<TBarBlock> &blocks);
    const QList<TBarBlock> &Blocks() const { return FBlocks; }
    // The text of the block under a point of the widget; empty when there is none.
    QString BlockTextAt(const QPoint &pos) const;

    // The strips under the bar; later ones are drawn over earlier ones.
    void SetStretches(const QList<TBarStretch> &stretches);
    const QList<TBarStretch> &Stretches() const { return FStretches; }
    // The text of the last stretch along a point of the widget; empty when there is none.
    QString StretchTextAt(const QPoint &pos) const;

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
    bool event(QEvent *event) override;

private:
    // Pixel of a value's centre along the groove.
    int PixelOf(int value, const QStyleOptionSlider &opt, int handleLength, int span) const;
    // Where a block is drawn (in widget coordinates).
    QRect BlockRect(const TBarBlock &block, const QStyleOptionSlider &opt, int handleLength,
                    int span, const QRect &grooveRect) const;

    QList<int> FTicks;
    int FSelStart = 0;
    int FSelEnd = 0;
    bool FShowSelRange = true;
    QRect StretchRect(const TBarStretch &stretch, const QStyleOptionSlider &opt, int handleLength,
                      int span, const QRect &grooveRect) const;

    QList<TBarBlock> FBlocks;
    QList<TBarStretch> FStretches;
};
