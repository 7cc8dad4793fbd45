#pragma once
// The surface a player draws on: the newest rendered frame, or a short status text.
#include <QFrame>
#include <QImage>

class TVideoPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget *parent = nullptr);
    void SetFrame(const QImage &frame);
    void SetText(const QString &text);
    void Clear();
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
};
