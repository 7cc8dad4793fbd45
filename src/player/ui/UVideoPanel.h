#pragma once
// The surface a player draws on: the newest rendered frame, or a short status text, and
// an optional clock drawn over the picture.
#include <QFrame>
#include <QImage>

class TVideoPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget *parent = nullptr);
    void SetFrame(const QImage &frame);
    void SetText(const QString &text);
    void Clear();
    // Drawn over the picture while one is shown; a change repaints only the clock's band.
    void SetOverlayText(const QString &text);
    QString overlayText() const { return FOverlay; }
    QImage frame() const { return FFrame; }
    QString text() const { return FText; }

signals:
    void resized(const QSize &size);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage FFrame;
    QString FText;
    QString FOverlay;
};
