#pragma once
// TVUMeter: bar-graph audio level meter in dBFS with a falling peak marker.
// Fed on the UI thread: RawToDBFS of the channel's peak, then Position.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

class TVUMeter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor ColorLow READ ColorLow WRITE SetColorLow)
    Q_PROPERTY(QColor ColorHi READ ColorHi WRITE SetColorHi)
    Q_PROPERTY(QColor ColorPick READ ColorPick WRITE SetColorPick)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(Qt::Orientation Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int BarSize READ BarSize WRITE SetBarSize)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int DBFS READ DBFS WRITE SetDBFS)

public:
    static constexpr int TimerInterval = 25; // ms
    // Milliseconds on a steady clock; replaceable so tests can step time.
    using TNowMs = std::function<qint64()>;

    explicit TVUMeter(QWidget *parent = nullptr);

    QColor ColorLow() const { return FColorLow; }
    void SetColorLow(const QColor &value);
    QColor ColorHi() const { return FColorHi; }
    void SetColorHi(const QColor &value);
    QColor ColorPick() const { return FColorPick; }
    void SetColorPick(const QColor &value);
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor &value);
    Qt::Orientation Orientation() const { return FOrientation; }
    // Swaps width and height.
    void SetOrientation(Qt::Orientation value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    int BarSize() const { return FBarSize; }
    // Ignored unless the bars still fit (see the .cpp).
    void SetBarSize(int value);
    int Position() const { return FPosition; }
    // Stores the level and arms the one-second peak hold; does not repaint.
    void SetPosition(int value);
    int DBFS() const { return FDBFS; }
    // 24, 96, or anything else for 48; resets the smoothing and sets MaxValue.
    void SetDBFS(int value);

    int BreakPos() const { return FBreakPos; }
    int OldMax() const { return OldMaxValue; }
    int FaleCount() const { return FFaleCount; }
    int BarCount() const { return FBarCount; }

    // Meter value (0 ... MaxValue) of a peak magnitude (0 ... 32768); keeps this meter's
    // smoothing, so feed each meter only its own channel.
    int RawToDBFS(int Value);
    // Whether bar I (1 = the full end) is lit.
    bool InPos(int I) const;
    // One timer step: peak hold and fall, the bar sinking without audio, repaint.
    void TimerTick();
    void SetClock(TNowMs nowMs);

    // Copy of the last painted image.
    QImage BitMap;
    // Smoothed level of the decibel conversion.
    double FLastPosition = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Render(); // paints BitMap and the screen copy
    void Repaint();
    QColor BarColor(bool high, bool lit) const;

    QColor FColorLow{0, 255, 0};
    QColor FColorHi{255, 0, 0};
    QColor FColorPick{Qt::yellow};
    QColor FBackColor{Qt::black};
    Qt::Orientation FOrientation = Qt::Vertical;
    int FMaxValue = 96;
    int FBarSize = 4;
    int FPosition = 0;
    qint64 FLastUpdateTime = 0;
    int FBreakPos = 14;
    int FDBFS = 48;
    int OldMaxValue = 0;
    // What the last tick drew: a tick that changes neither draws nothing.
    int FTickPosition = -1;
    int FTickMax = -1;
    int FFaleCount = 0;
    int R2 = 0;
    int FBarCount = 0;
    QTimer Timer;
    TNowMs FNowMs;
    QPixmap FScreen; // BitMap with its black made transparent
};
