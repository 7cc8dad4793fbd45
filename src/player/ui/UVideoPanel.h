#pragma once
// The surface a player draws on: the newest rendered frame, or a short status text, and
// an optional clock drawn over the picture. With an OpenGL surface inside, the engine
// draws on that one, which also draws the texts.
#include <QFrame>
#include <QImage>

class TGLVideoPanel;
class TMpvPlayer;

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
    QString text() const;
    // The engine's OpenGL route: from now on the player draws on a GL surface that fills
    // the panel, and frames handed to SetFrame are not expected.
    TGLVideoPanel *UseOpenGL(TMpvPlayer &player);
    TGLVideoPanel *surface() const { return FSurface; }

signals:
    void resized(const QSize &size);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TGLVideoPanel *FSurface = nullptr;
    QImage FFrame;
    QString FText;
    QString FOverlay;
};
