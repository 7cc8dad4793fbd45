#include "UMpvPlayer.h"
#include "ULog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <cmath>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

using namespace Qt::StringLiterals;

namespace {
enum TReply : uint64_t { kReplyMeter = 1 };

double ParseDbfs(const mpv_node *value)
{
    if (!value)
        return -INFINITY;
    if (value->format == MPV_FORMAT_STRING) {
        bool ok = false;
        const double v = QString::fromUtf8(value->u.string).toDouble(&ok);
        return ok ? v : -INFINITY;
    }
    if (value->format == MPV_FORMAT_DOUBLE)
        return value->u.double_;
    return -INFINITY;
}
} // namespace

// Renders on request of libmpv's update callback into a fresh image per frame; the newest
// image is handed to the UI thread, never waited for.
class TRenderThread : public QThread {
public:
    TRenderThread(mpv_render_context *context, std::function<void()> frameDone)
        : FContext(context)
        , FFrameDone(std::move(frameDone))
    {
    }
    void Notify()
    {
        {
            std::lock_guard lock(FMutex);
            FUpdate = true;
        }
        FWake.notify_one();
    }
    void Quit()
    {
        {
            std::lock_guard lock(FMutex);
            FQuit = true;
        }
        FWake.notify_one();
        wait();
    }
    void SetSize(const QSize &size)
    {
        std::lock_guard lock(FMutex);
        FSize = size;
        FUpdate = true; // redraw at the new size
        FForce = true;
        FWake.notify_one();
    }
    QImage TakeFrame()
    {
        std::lock_guard lock(FMutex);
        return std::exchange(FFrame, QImage());
    }

protected:
    void run() override
    {
        for (;;) {
            QSize size;
            bool force = false;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FUpdate || FQuit; });
                if (FQuit)
                    return;
                FUpdate = false;
                size = FSize;
                force = std::exchange(FForce, false);
            }
            const uint64_t flags = mpv_render_context_update(FContext);
            if (!(flags & MPV_RENDER_UPDATE_FRAME) && !force)
                continue;
            if (size.width() < 2 || size.height() < 2)
                continue;
            QImage image(size, QImage::Format_RGB32);
            int sizeParam[2] = {size.width(), size.height()};
            size_t stride = static_cast<size_t>(image.bytesPerLine());
            char format[] = "bgr0";
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, sizeParam},
                {MPV_RENDER_PARAM_SW_FORMAT, format},
                {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            if (mpv_render_context_render(FContext, params) < 0)
                continue;
            bool post = false;
            {
                std::lock_guard lock(FMutex);
                post = FFrame.isNull();
                FFrame = std::move(image);
            }
            if (post)
                FFrameDone();
        }
    }

private:
    mpv_render_context *FContext;
    std::function<void()> FFrameDone;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FUpdate = false;
    bool FQuit = false;
    bool FForce = false;
    QSize FSize{320, 240};
    QImage FFrame;
};

TMpvPlayer::TMpvPlayer(const TOptions &options, QObject *parent)
    : TPlayer(parent)
    , FOptions(options)
{
    FMpv = mpv_create();
    if (!FMpv) {
        FError = u"mpv_create failed"_s;
        return;
    }
    auto opt = [this](const char *name, const QString &value) {
        mpv_set_option_string(FMpv, name, value.toUtf8().constData());
    };
    opt("vo", u"libmpv"_s);
    opt("ao", FOptions.AudioOutput);
    opt("keep-open", u"yes"_s);
    opt("idle", u"yes"_s);
    opt("hr-seek-demuxer-offset", u"1"_s); // exact seeks and back-steps on transport streams
    opt("demuxer-lavf-analyzeduration", u"1"_s); // the short stream analysis
    opt("network-timeout", u"5"_s);
    opt("input-default-bindings", u"no"_s);
    opt("input-vo-keyboard", u"no"_s);
    opt("osc", u"no"_s);
    // TESSALY_MPV_LOG=<mpv msg-level> prints the engine's messages on standard error.
    const QString log = qEnvironmentVariable("TESSALY_MPV_LOG");
    opt("terminal", log.isEmpty() ? u"no"_s : u"yes"_s);
    if (!log.isEmpty())
        opt("msg-level", log);
    opt("audio-fallback-to-null", u"yes"_s);
    opt("volume-max", u"100"_s);
    if (FOptions.Meter)
        opt("af", u"@meter:lavfi=[astats=metadata=1:reset=1:measure_perchannel=Peak_level+RMS_level:measure_overall=none]"_s);
    // libmpv has a "memory://" protocol of its own (literal data), so the adapter's
    // addresses use a protocol name of their own.
    if (mpv_stream_cb_add_ro(FMpv, kAdapterProtocol, this, &TMpvPlayer::StreamOpen) < 0) {
        FError = u"the memory adapter could not be registered"_s;
        return;
    }
    if (mpv_initialize(FMpv) < 0) {
        FError = u"mpv_initialize failed"_s;
        return;
    }
    mpv_observe_property(FMpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(FMpv, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(FMpv, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(FMpv, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(FMpv, 0, "track-list", MPV_FORMAT_NODE);
    mpv_set_wakeup_callback(FMpv, &TMpvPlayer::Wakeup, this);

    int advanced = 0;
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&FRender, FMpv, params) < 0) {
        FRender = nullptr;
        FError = u"mpv render context failed"_s;
        return;
    }
    FRenderThread = std::make_unique<TRenderThread>(FRender, [this] {
        QMetaObject::invokeMethod(this, &TMpvPlayer::TakeFrame, Qt::QueuedConnection);
    });
    mpv_render_context_set_update_callback(
        FRender, [](void *thread) { static_cast<TRenderThread *>(thread)->Notify(); }, FRenderThread.get());
    FRenderThread->start();

    FMeterTimer = new QTimer(this);
    FMeterTimer->setInterval(25);
    connect(FMeterTimer, &QTimer::timeout, this, &TMpvPlayer::PollMeter);
}

TMpvPlayer::~TMpvPlayer()
{
    if (FRender) {
        mpv_render_context_set_update_callback(FRender, nullptr, nullptr);
        FRenderThread->Quit();
        mpv_render_context_free(FRender);
    }
    if (FMpv) {
        mpv_set_wakeup_callback(FMpv, nullptr, nullptr);
        mpv_terminate_destroy(FMpv);
    }
}

QString TMpvPlayer::VersionText()
{
    const unsigned long v = mpv_client_api_version();
    return u"libmpv client API %1.%2"_s.arg(v >> 16).arg(v & 0xffff);
}

void TMpvPlayer::Wakeup(void *self)
{
    auto *player = static_cast<TMpvPlayer *>(self);
    if (!player->FDrainQueued.exchange(true))
        QMetaObject::invokeMethod(player, &TMpvPlayer::DrainEvents, Qt::QueuedConnection);
}

int TMpvPlayer::StreamOpen(void *userData, char *uri, mpv_stream_cb_info *info)
{
    auto *player = static_cast<TMpvPlayer *>(userData);
    TMemoryAdapter *adapter = player->FAdapter;
    if (!adapter || !adapter->MAAOpen(QString::fromUtf8(uri)))
        return MPV_ERROR_LOADING_FAILED;
    info->cookie = adapter;
    info->read_fn = [](void *cookie, char *buf, uint64_t n) -> int64_t {
        return static_cast<TMemoryAdapter *>(cookie)->MAARead(buf, static_cast<qint64>(n));
    };
    info->seek_fn = [](void *cookie, int64_t offset) -> int64_t {
        const qint64 r = static_cast<TMemoryAdapter *>(cookie)->MAASeek(offset);
        return r < 0 ? int64_t(MPV_ERROR_GENERIC) : r;
    };
    info->size_fn = [](void *cookie) -> int64_t {
        const qint64 r = static_cast<TMemoryAdapter *>(cookie)->MAASize();
        return r < 0 ? int64_t(MPV_ERROR_UNSUPPORTED) : r;
    };
    info->close_fn = [](void *cookie) { static_cast<TMemoryAdapter *>(cookie)->MAAClose(); };
    info->cancel_fn = [](void *cookie) { static_cast<TMemoryAdapter *>(cookie)->MAACancel(); };
    return 0;
}

void TMpvPlayer::Command(const QStringList &args)
{
    if (!FMpv)
        return;
    QList<QByteArray> bytes;
    for (const QString &a : args)
        bytes << a.toUtf8();
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    mpv_command_async(FMpv, 0, argv.data());
}

void TMpvPlayer::SetProperty(const char *name, const QString &value)
{
    if (!FMpv)
        return;
    const QByteArray v = value.toUtf8();
    const char *data = v.constData();
    mpv_set_property_async(FMpv, 0, name, MPV_FORMAT_STRING, &data);
}

void TMpvPlayer::OpenAt(const QString &url, qint64 startUs)
{
    FLoaded = false;
    FOpenedPending = false;
    FActive = true;
    FTimePos = -1;
    FDuration = 0;
    FEof = false;
    FStreams.clear();
    ++FPendingLoads;
    QStringList load{u"loadfile"_s, url, u"replace"_s};
    if (startUs != 0)
        load << u"start=%1"_s.arg(startUs / 1e6, 0, 'f', 6);
    Command(load);
    SetProperty("pause", u"no"_s);
    UpdateState();
}

void TMpvPlayer::Stop()
{
    FActive = false;
    FLoaded = false;
    FOpenedPending = false;
    FTimePos = -1;
    Command({u"stop"_s});
    if (FMeterTimer)
        FMeterTimer->stop();
    UpdateState();
}

void TMpvPlayer::SeekTime(qint64 us)
{
    Command({u"seek"_s, QString::number(us / 1e6, 'f', 6), u"absolute+exact"_s});
}

void TMpvPlayer::SeekBytes(qint64 position, qint64 size)
{
    if (size <= 0)
        return;
    // A percentage of the size the input reports is a byte seek in the demuxer.
    Command({u"seek"_s, QString::number(100.0 * double(position) / double(size), 'f', 9), u"absolute-percent"_s});
}

void TMpvPlayer::FrameStep() { Command({u"frame-step"_s}); }
void TMpvPlayer::FrameBackStep() { Command({u"frame-back-step"_s}); }
void TMpvPlayer::TogglePause() { Command({u"cycle"_s, u"pause"_s}); }

void TMpvPlayer::SetSpeed(double factor)
{
    SetProperty("speed", QString::number(factor, 'g', 6));
}

void TMpvPlayer::SetAudioEnabled(bool on)
{
    SetProperty("aid", on ? u"auto"_s : u"no"_s);
}

void TMpvPlayer::SetVolume(int volume)
{
    FVolume = std::clamp(volume, 0, 128);
    SetProperty("volume", QString::number(FVolume * 100.0 / 128.0, 'f', 2));
}

void TMpvPlayer::SetMute(bool on) { SetProperty("mute", on ? u"yes"_s : u"no"_s); }
void TMpvPlayer::SetVideoFilter(const QString &filter) { SetProperty("vf", filter); }

void TMpvPlayer::SetReadTimeout(int ms)
{
    SetProperty("network-timeout", QString::number(std::max(1, ms / 1000)));
}

qint64 TMpvPlayer::CurrentTimeUs() const
{
    return FTimePos < 0 ? -1 : qint64(std::llround(FTimePos * 1e6));
}

qint64 TMpvPlayer::DurationUs() const
{
    return FDuration > 0 ? qint64(std::llround(FDuration * 1e6)) : 0;
}

QImage TMpvPlayer::CurrentFrame() const { return FFrame; }

void TMpvPlayer::SetTargetSize(const QSize &size)
{
    if (FRenderThread)
        FRenderThread->SetSize(size);
}

void TMpvPlayer::TakeFrame()
{
    if (!FRenderThread)
        return;
    QImage frame = FRenderThread->TakeFrame();
    if (frame.isNull())
        return;
    FFrame = frame;
    emit frameReady(FFrame);
}

void TMpvPlayer::PollMeter()
{
    if (FMpv && FLoaded)
        mpv_get_property_async(FMpv, kReplyMeter, "af-metadata/meter", MPV_FORMAT_NODE);
}

void TMpvPlayer::ReportOpened()
{
    if (!FOpenedPending || !FLoaded)
        return;
    FOpenedPending = false;
    emit fileOpened();
}

void TMpvPlayer::DrainEvents()
{
    FDrainQueued = false;
    while (FMpv) {
        mpv_event *event = mpv_wait_event(FMpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        HandleEvent(event);
    }
}

void TMpvPlayer::HandleEvent(const void *eventPtr)
{
    const auto *event = static_cast<const mpv_event *>(eventPtr);
    switch (event->event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(event->data);
        const QByteArray name(p->name);
        if (name == "time-pos")
            FTimePos = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p->data) : -1;
        else if (name == "duration") {
            FDuration = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p->data) : 0;
            if (FOpenedPending)
                QMetaObject::invokeMethod(this, &TMpvPlayer::ReportOpened, Qt::QueuedConnection);
        }
        else if (name == "pause")
            FPause = p->format == MPV_FORMAT_FLAG && *static_cast<int *>(p->data);
        else if (name == "eof-reached")
            FEof = p->format == MPV_FORMAT_FLAG && *static_cast<int *>(p->data);
        else if (name == "track-list" && p->format == MPV_FORMAT_NODE) {
            FStreams.clear();
            const auto *list = static_cast<const mpv_node *>(p->data);
            if (list->format == MPV_FORMAT_NODE_ARRAY) {
                for (int i = 0; i < list->u.list->num; ++i) {
                    const mpv_node &track = list->u.list->values[i];
                    if (track.format != MPV_FORMAT_NODE_MAP)
                        continue;
                    TStreamInfo info;
                    for (int k = 0; k < track.u.list->num; ++k) {
                        const QByteArray key(track.u.list->keys[k]);
                        const mpv_node &v = track.u.list->values[k];
                        if (key == "type" && v.format == MPV_FORMAT_STRING)
                            info.Kind = QString::fromUtf8(v.u.string);
                        else if (key == "id" && v.format == MPV_FORMAT_INT64)
                            info.Id = int(v.u.int64);
                        else if ((key == "title" || key == "lang") && v.format == MPV_FORMAT_STRING && info.Title.isEmpty())
                            info.Title = QString::fromUtf8(v.u.string);
                        else if (key == "selected" && v.format == MPV_FORMAT_FLAG)
                            info.Selected = v.u.flag;
                    }
                    FStreams << info;
                }
            }
        }
        UpdateState();
        break;
    }
    case MPV_EVENT_START_FILE:
        FPendingLoads = std::max(0, FPendingLoads - 1);
        break;
    case MPV_EVENT_FILE_LOADED:
        if (FPendingLoads > 0)
            break; // an older file, replaced already
        FLoaded = true;
        if (FMeterTimer && FOptions.Meter)
            FMeterTimer->start();
        UpdateState();
        // The duration arrives as a property change right after; the session needs it.
        FOpenedPending = true;
        QTimer::singleShot(500, this, &TMpvPlayer::ReportOpened);
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event->data);
        // The end of a file that a newer open replaced says nothing about the new one.
        if (end->reason == MPV_END_FILE_REASON_ERROR && FPendingLoads == 0) {
            const bool wasLoaded = FLoaded;
            FLoaded = false;
            FActive = false;
            UpdateState();
            if (!wasLoaded) {
                qCWarning(lcPlayer).noquote() << "cannot open:" << mpv_error_string(end->error);
                emit openFailed(QString::fromUtf8(mpv_error_string(end->error)));
            }
        }
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (event->reply_userdata == kReplyMeter && event->error >= 0) {
            const auto *p = static_cast<const mpv_event_property *>(event->data);
            if (p->format != MPV_FORMAT_NODE)
                break;
            const auto *map = static_cast<const mpv_node *>(p->data);
            if (map->format != MPV_FORMAT_NODE_MAP)
                break;
            const mpv_node *left = nullptr;
            const mpv_node *right = nullptr;
            for (int i = 0; i < map->u.list->num; ++i) {
                const QByteArray key(map->u.list->keys[i]);
                if (key == "lavfi.astats.1.Peak_level")
                    left = &map->u.list->values[i];
                else if (key == "lavfi.astats.2.Peak_level")
                    right = &map->u.list->values[i];
            }
            if (left)
                emit audioPeaks(ParseDbfs(left), ParseDbfs(right));
        }
        break;
    default:
        break;
    }
}

void TMpvPlayer::UpdateState()
{
    TPlayState state = TPlayState::Stop;
    if (FActive)
        state = FEof ? TPlayState::End : (FPause ? TPlayState::Pause : TPlayState::Play);
    if (state != FState) {
        FState = state;
        emit stateChanged(state);
    }
}
