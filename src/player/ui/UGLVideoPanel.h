#pragma once
// The engine's pictures drawn through its OpenGL interface, straight into this widget's
// framebuffer: no picture is copied into an image, and the widget repaints only when the
// engine says a new frame (or a redraw) is due.
#include "URenderRoute.h"

#include <QOpenGLWidget>
#include <QPointer>
#include <atomic>

struct mpv_render_context;
class TMpvPlayer;

class TGLVideoPanel : public QOpenGLWidget {
    Q_OBJECT
public:
    // Takes the drawing over from the player's software renderer.
    explicit TGLVideoPanel(TMpvPlayer &player, QWidget *parent = nullptr);
    ~TGLVideoPanel() override;

    // The clock drawn over the picture; a change repaints only the clock's band.
    void SetOverlayText(const QString &text);
    // A status text on black, or black alone (a stop), until the engine shows a new frame.
    void SetText(const QString &text);
    void Clear();
    QString text() const { return FText; }
    bool HasRenderer() const { return FRender != nullptr; }
    // Frames drawn since the panel was made.
    quint64 FramesShown() const { return FFramesShown; }

    // Makes the GL context and the engine's render context now, even while hidden, when
    // the window can give it one; the engine cannot open video without a render context.
    void EnsureRenderer();
    // EnsureRenderer made the GL context while the panel was hidden: the window does not
    // compose what such a context draws, so the panel takes a new surface when shown.
    bool MadeHidden() const { return FMadeHidden; }
    TMpvPlayer *player() const;

signals:
    // A new video frame was drawn.
    void frameShown();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void OnEngineUpdate();
    void FreeRenderer();
    void Render();
    static void UpdateCallback(void *self);

    QPointer<TMpvPlayer> FPlayer;
    mpv_render_context *FRender = nullptr;
    std::atomic<bool> FUpdateQueued{false};
    bool FBlank = true; // no picture of the current source yet
    bool FNewFrame = false;
    bool FMadeHidden = false;
    quint64 FFramesShown = 0;
    QString FText;
    QString FOverlay;
};

// The name of the OpenGL renderer a context made now reports; empty when none can be made.
QString ProbeOpenGLRenderer();

class TPlayer;
class TVideoPanel;
// The route of this process's players for the [Player] Render setting, logged with why.
TRenderChoice ChooseRenderRouteHere(const QString &setting);
// Puts the panel and its player on the OpenGL route; false (the software route stays)
// when the player is not the engine's.
bool UseOpenGLRoute(TPlayer &player, TVideoPanel &panel);
