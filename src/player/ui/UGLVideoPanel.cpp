#include "UGLVideoPanel.h"
#include "UMpvPlayer.h"
#include "ULog.h"
#include "USnapshot.h"
#include "UVideoPanel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <mpv/render_gl.h>

using namespace Qt::StringLiterals;

namespace {
void *GetProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}
} // namespace

QString ProbeOpenGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
}

TRenderChoice ChooseRenderRouteHere(const QString &setting)
{
    // A probe makes an OpenGL context: start-up time, so the log says how much.
    QElapsedTimer clock;
    clock.start();
    qint64 probeMs = -1;
    const TRenderChoice choice = ChooseRenderRoute(setting, QGuiApplication::platformName(), HasGpuDevice(), [&] {
        const QString renderer = ProbeOpenGLRenderer();
        probeMs = clock.elapsed();
        return renderer;
    });
    QString line = u"pictures drawn by %1 - %2"_s.arg(choice.Route == TRenderRoute::OpenGL ? u"OpenGL"_s : u"software"_s,
                                                       choice.Why);
    if (probeMs >= 0)
        line += u" (OpenGL probed in %1 ms)"_s.arg(probeMs);
    qCInfo(lcPlayer).noquote() << line;
    return choice;
}

bool UseOpenGLRoute(TPlayer &player, TVideoPanel &panel)
{
    auto *engine = qobject_cast<TMpvPlayer *>(&player);
    if (!engine) {
        qCInfo(lcPlayer) << "this player draws in software only";
        return false;
    }
    panel.UseOpenGL(*engine);
    return true;
}

TGLVideoPanel::TGLVideoPanel(TMpvPlayer &player, QWidget *parent)
    : QOpenGLWidget(parent)
    , FPlayer(&player)
{
    player.TakeRendering();
    // The panel around it takes the mouse (double-click, context menu, drags).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&player, &TMpvPlayer::handleClosing, this, &TGLVideoPanel::FreeRenderer, Qt::DirectConnection);
    connect(&player, &TMpvPlayer::aboutToOpen, this, &TGLVideoPanel::EnsureRenderer, Qt::DirectConnection);
}

TGLVideoPanel::~TGLVideoPanel()
{
    FreeRenderer();
}

TMpvPlayer *TGLVideoPanel::player() const
{
    return FPlayer;
}

void TGLVideoPanel::EnsureRenderer()
{
    // grabFramebuffer() initialises the widget's GL when the window has a GL surface to
    // share with, visible or not; the picture it returns is not needed.
    if (!FRender && FPlayer && window()->windowHandle()) {
        grabFramebuffer();
        FMadeHidden = FRender && !isVisible();
    }
}

void TGLVideoPanel::initializeGL()
{
    // A context that is recreated (the panel moved to another window) goes first.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLVideoPanel::FreeRenderer,
            Qt::UniqueConnection);
    if (FRender || !FPlayer)
        return;
    mpv_handle *handle = FPlayer->TakeRendering();
    if (!handle)
        return;
    mpv_opengl_init_params gl{&GetProcAddress, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, api},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&FRender, handle, params) < 0) {
        FRender = nullptr;
        qCWarning(lcPlayer) << "the OpenGL render context could not be made";
        return;
    }
    mpv_render_context_set_update_callback(FRender, &TGLVideoPanel::UpdateCallback, this);
    qCInfo(lcPlayer).noquote() << "OpenGL render context made on"
                               << reinterpret_cast<const char *>(context()->functions()->glGetString(GL_RENDERER));
    FPlayer->RendererAttached();
}

void TGLVideoPanel::FreeRenderer()
{
    if (!FRender)
        return;
    if (FPlayer)
        FPlayer->RendererDetaching();
    // The engine's GL objects live in this widget's context: it must be current.
    makeCurrent();
    mpv_render_context_set_update_callback(FRender, nullptr, nullptr);
    mpv_render_context_free(FRender);
    FRender = nullptr;
    doneCurrent();
}

void TGLVideoPanel::UpdateCallback(void *self)
{
    // On one of the engine's threads: the work is queued to the GUI thread, once.
    auto *panel = static_cast<TGLVideoPanel *>(self);
    if (!panel->FUpdateQueued.exchange(true))
        QMetaObject::invokeMethod(panel, &TGLVideoPanel::OnEngineUpdate, Qt::QueuedConnection);
}

void TGLVideoPanel::OnEngineUpdate()
{
    FUpdateQueued = false;
    if (!FRender)
        return;
    const uint64_t flags = mpv_render_context_update(FRender);
    if (!(flags & MPV_RENDER_UPDATE_FRAME))
        return;
    FNewFrame = true;
    if (isVisible()) {
        update();
        return;
    }
    // Hidden: the engine still waits for its frames to be taken; drawn where nobody looks.
    makeCurrent();
    Render();
    doneCurrent();
}

void TGLVideoPanel::SetText(const QString &text)
{
    FText = text;
    update();
}

void TGLVideoPanel::SetOverlayText(const QString &text)
{
    if (text == FOverlay)
        return;
    FOverlay = text;
    if (!FBlank)
        update(TimeOverlayBand(size(), size()));
}

void TGLVideoPanel::Clear()
{
    FBlank = true;
    FText.clear();
    update();
}

void TGLVideoPanel::Render()
{
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
    // The engine draws top row first; Qt's framebuffer has its origin at the bottom.
    int flip = 1;
    // On the GUI thread: never wait for the frame's display time (up to a frame period).
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(FRender, params);
    if (std::exchange(FNewFrame, false)) {
        FBlank = false;
        FText.clear();
        ++FFramesShown;
        emit frameShown();
    }
}

void TGLVideoPanel::paintGL()
{
    if (FRender)
        Render();
    QPainter p(this);
    if (FBlank || !FRender)
        p.fillRect(rect(), Qt::black);
    else if (FText.isEmpty())
        PaintTimeOverlay(p, size(), FOverlay, size());
    if (!FText.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, FText);
    }
}
