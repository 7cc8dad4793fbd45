#include "UMpvPlayer.h"
#include "ULog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <array>
#include <condition_variable>
#include <cmath>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

using namespace Qt::StringLiterals;

namespace {
// Replies to requests of one open carry its serial above the low 8 bits (see Reply()).
enum TReply : int { kReplyMeter = 1, kReplyLoad = 2, kReplyDuration = 3, kReplyGrab = 4, kReplyRead = 5 };
// How old the engine's last message may be to explain the end of a stream.
constexpr qint64 kReasonMaxAgeMs = 10000;

QVariant NodeValue(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list << NodeValue(node.u.list->values[i]);
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), NodeValue(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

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
//
// Between an open (or a stop) and the new source's first picture the engine may still
// finish a frame of the old source or redraw its last picture (a resize, a reconfiguration).
// The gate keeps those back: it opens at the first new video frame rendered after the new
// source started, or at the engine's playback restart (which follows the new source's first
// rendered frame) with the newest frame rendered until then.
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
    // An open or a stop: nothing rendered from now on is shown until the gate opens.
    void CloseGate()
    {
        std::lock_guard lock(FMutex);
        FGated = true;
        FGateFrom = UINT64_MAX;
        FFrame = QImage();
        FCandidate = QImage();
    }
    // The old source is unloaded: a new video frame rendered from now on is the new source's.
    void ArmGate()
    {
        std::lock_guard lock(FMutex);
        if (FGated)
            FGateFrom = FStarted + 1;
    }
    // The new source's first frame has been rendered: the newest new frame rendered while
    // the gate was closed, or a null image when the gate was open already or none came.
    QImage OpenGate()
    {
        std::lock_guard lock(FMutex);
        if (!FGated || FCandidate.isNull()) {
            FGateFrom = std::min(FGateFrom, FStarted + 1);
            return {};
        }
        FGated = false;
        return std::exchange(FCandidate, QImage());
    }

protected:
    void run() override
    {
        for (;;) {
            QSize size;
            bool force = false;
            uint64_t number = 0;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FUpdate || FQuit; });
                if (FQuit)
                    return;
                FUpdate = false;
                size = FSize;
                force = std::exchange(FForce, false);
                number = ++FStarted;
            }
            const uint64_t flags = mpv_render_context_update(FContext);
            if (!(flags & MPV_RENDER_UPDATE_FRAME) && !force)
                continue;
            if (size.width() < 2 || size.height() < 2)
                continue;
            // A redraw shows the picture the engine holds, which may be the old source's.
            mpv_render_frame_info info{};
            mpv_render_param infoParams[] = {{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}};
            const bool newFrame = mpv_render_context_get_info(FContext, infoParams[0]) >= 0
                                  && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT)
                                  && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
            QImage image = FreeImage(size);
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
            Keep(image);
            bool post = false;
            {
                std::lock_guard lock(FMutex);
                if (FGated && newFrame && number >= FGateFrom)
                    FGated = false;
                if (FGated) {
                    if (newFrame)
                        FCandidate = std::move(image);
                    continue;
                }
                FCandidate = QImage();
                post = FFrame.isNull();
                FFrame = std::move(image);
            }
            if (post)
                FFrameDone();
        }
    }

private:
    // An image to render into: one of the last few no longer held by anyone (the panel
    // and the player let go of a picture when the next one comes), or a new one. Saves
    // allocating and faulting in a picture's memory for every frame.
    // Taken out of the pool while rendered into, so that writing to it copies nothing;
    // Keep() puts it back.
    QImage FreeImage(const QSize &size)
    {
        for (QImage &image : FPool) {
            if (image.size() == size && image.isDetached())
                return std::exchange(image, QImage());
        }
        return QImage(size, QImage::Format_RGB32);
    }
    void Keep(const QImage &image)
    {
        for (QImage &slot : FPool) {
            if (slot.isNull()) {
                slot = image;
                return;
            }
        }
        FPool[FPoolNext] = image;
        FPoolNext = (FPoolNext + 1) % FPool.size();
    }

    mpv_render_context *FContext;
    std::array<QImage, 4> FPool;
    size_t FPoolNext = 0;
    std::function<void()> FFrameDone;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FUpdate = false;
    bool FQuit = false;
    bool FForce = false;
    QSize FSize{320, 240};
    QImage FFrame;
    uint64_t FStarted = 0; // renders begun, in order
    bool FGated = false;
    uint64_t FGateFrom = UINT64_MAX; // the first render that started after the new source did
    QImage FCandidate;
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
    // The engine's network cache keeps up to 150 MiB ahead and, for seeking back, what
    // was played (50 MiB and the unused room ahead): a live channel grew by its bit rate
    // for as long as it played. Live needs seconds ahead and nothing behind; the archive
    // reads its chunks without this cache (one second ahead), and seeks in the files.
    opt("cache-secs", u"10"_s);
    opt("demuxer-max-bytes", u"32MiB"_s);
    opt("demuxer-max-back-bytes", u"0"_s);
    opt("demuxer-seekable-cache", u"no"_s);
    opt("demuxer-donate-buffer", u"no"_s);
    opt("input-default-bindings", u"no"_s);
    opt("input-vo-keyboard", u"no"_s);
    opt("osc", u"no"_s);
    // No helper scripts: the URL hook would run an external downloader on every http
    // address before the engine itself reports 404 or a refused connection.
    opt("load-scripts", u"no"_s);
    opt("ytdl", u"no"_s);
    // Nothing here uses the engine's own scripts (each starts a script interpreter at
    // start-up), its configuration files, or a look for side files beside the source.
    opt("config", u"no"_s);
    opt("load-stats-overlay", u"no"_s);
    opt("load-osd-console", u"no"_s);
    opt("load-auto-profiles", u"no"_s);
    opt("autoload-files", u"no"_s);
    // TESSALY_MPV_LOG=<mpv msg-level> prints the engine's messages on standard error.
    const QString log = qEnvironmentVariable("TESSALY_MPV_LOG");
    opt("terminal", log.isEmpty() ? u"no"_s : u"yes"_s);
    if (!log.isEmpty())
        opt("msg-level", log);
    opt("audio-fallback-to-null", u"yes"_s);
    opt("volume-max", u"100"_s);
    if (FOptions.Meter)
        // The peaks, then the loudness: ffmpeg's ebur128 in the same graph reads the audio
        // the engine decodes anyway, and mpv makes the graph anew on a seek, which resets
        // the integration as a seek should.
        opt("af", u"@meter:lavfi=[astats=metadata=1:reset=1:measure_perchannel=Peak_level+RMS_level:measure_overall=none,ebur128=metadata=1]"_s);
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
    // Why an open or a stream failed comes only as a log line (the end-file error code
    // says "loading failed" for a 404 and a refused connection alike).
    mpv_request_log_messages(FMpv, "warn");
    FClock.start();
    mpv_observe_property(FMpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(FMpv, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(FMpv, 0, "demuxer-cache-duration", MPV_FORMAT_DOUBLE);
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
    FReady = true;
}

TMpvPlayer::~TMpvPlayer()
{
    FClosing = true;
    if (FMpv)
        emit handleClosing();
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

mpv_handle *TMpvPlayer::TakeRendering()
{
    if (!FReady)
        return nullptr;
    if (FRender) {
        // The engine allows one render context per handle.
        mpv_render_context_set_update_callback(FRender, nullptr, nullptr);
        FRenderThread->Quit();
        mpv_render_context_free(FRender);
        FRender = nullptr;
        FRenderThread.reset();
    }
    FFrame = QImage();
    FExternalRender = true;
    // Decoding stays in software, so no GPU interop is needed (probing one loads and
    // complains about drivers that are not there).
    mpv_set_property_string(FMpv, "gpu-hwdec-interop", "no");
    return FMpv;
}

void TMpvPlayer::RendererDetaching()
{
    if (!FMpv || FClosing || !FActive)
        return;
    FVideoAside = u"auto"_s;
    for (const TStreamInfo &stream : std::as_const(FStreams))
        if (stream.Kind == u"video"_s && stream.Selected)
            FVideoAside = QString::number(stream.Id);
    // Synchronous: the video output must be gone before its context is.
    mpv_set_property_string(FMpv, "vid", "no");
}

void TMpvPlayer::RendererAttached()
{
    if (!FMpv || !FActive)
        return;
    if (FVideoAside.isEmpty()) {
        // A source opened before any context had none and gave up its video track.
        for (const TStreamInfo &stream : std::as_const(FStreams))
            if (stream.Kind == u"video"_s && stream.Selected)
                return;
        FVideoAside = u"auto"_s;
    }
    SetProperty("vid", std::exchange(FVideoAside, QString()));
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

void TMpvPlayer::Command(const QStringList &args, uint64_t reply)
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
    mpv_command_async(FMpv, reply, argv.data());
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
    if (FExternalRender)
        emit aboutToOpen();
    ++FSerial;
    FEntry = -1;
    FLoaded = false;
    FOpenedPending = false;
    FEndReported = false;
    FActive = true;
    FTimePos = -1;
    FDuration = 0;
    FEof = false;
    FStreams.clear();
    emit streamsChanged();
    FEngineLine.clear();
    FPendingReport = TPendingReport::None;
    // Nothing of the previous source from here on.
    if (FRenderThread)
        FRenderThread->CloseGate();
    FFrame = QImage();
    QStringList load{u"loadfile"_s, url, u"replace"_s};
    // The engine seeks (exactly: an absolute start) before it decodes the first picture;
    // "start=-N" counts from the end and stops at the beginning.
    if (startUs != 0)
        load << u"start=%1"_s.arg(startUs / 1e6, 0, 'f', 6);
    Command(load, Reply(kReplyLoad));
    SetProperty("pause", u"no"_s);
    UpdateState();
}

void TMpvPlayer::Stop()
{
    ++FSerial;
    FEntry = -1;
    FActive = false;
    FLoaded = false;
    FOpenedPending = false;
    FTimePos = -1;
    FEof = false;
    FPendingReport = TPendingReport::None;
    if (FRenderThread)
        FRenderThread->CloseGate();
    FFrame = QImage();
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
void TMpvPlayer::SetPause(bool on) { SetProperty("pause", on ? u"yes"_s : u"no"_s); }
void TMpvPlayer::SetSubtitles(bool on) { SetProperty("sid", on ? u"auto"_s : u"no"_s); }

void TMpvPlayer::PlayFromStart()
{
    // With keep-open the engine pauses on the last picture.
    SeekTime(0);
    SetProperty("pause", u"no"_s);
}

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

qint64 TMpvPlayer::BufferedAheadUs() const
{
    return FCacheAhead > 0 ? qint64(std::llround(FCacheAhead * 1e6)) : 0;
}

qint64 TMpvPlayer::DurationUs() const
{
    return FDuration > 0 ? qint64(std::llround(FDuration * 1e6)) : 0;
}

QImage TMpvPlayer::CurrentFrame() const { return FFrame; }

void TMpvPlayer::SetTargetSize(const QSize &size)
{
    qCDebug(lcPlayer) << "render size" << size.width() << size.height();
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

void TMpvPlayer::SelectStream(const QString &kind, int id)
{
    const char *name = kind == u"video"_s ? "vid" : kind == u"audio"_s ? "aid" : "sid";
    SetProperty(name, id < 0 ? u"no"_s : QString::number(id));
    for (TStreamInfo &stream : FStreams)
        if (stream.Kind == kind)
            stream.Selected = stream.Id == id;
}

void TMpvPlayer::GrabFrame()
{
    if (!FMpv || !FLoaded) {
        QMetaObject::invokeMethod(this, [this] { emit frameGrabbed(QImage()); }, Qt::QueuedConnection);
        return;
    }
    // The decoded picture at its own size, without what the engine would draw over it.
    QByteArray cmd("screenshot-raw");
    QByteArray flags("video");
    mpv_node args[2];
    args[0].format = MPV_FORMAT_STRING;
    args[0].u.string = cmd.data();
    args[1].format = MPV_FORMAT_STRING;
    args[1].u.string = flags.data();
    mpv_node_list list{2, args, nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    mpv_command_node_async(FMpv, kReplyGrab, &node);
}

void TMpvPlayer::TakeGrab(int error, const void *nodePtr)
{
    const auto *node = static_cast<const mpv_node *>(nodePtr);
    QImage image;
    if (error >= 0 && node && node->format == MPV_FORMAT_NODE_MAP) {
        int64_t w = 0, h = 0, stride = 0;
        QByteArray format;
        const mpv_byte_array *data = nullptr;
        for (int i = 0; i < node->u.list->num; ++i) {
            const QByteArray key(node->u.list->keys[i]);
            const mpv_node &v = node->u.list->values[i];
            if (key == "w" && v.format == MPV_FORMAT_INT64)
                w = v.u.int64;
            else if (key == "h" && v.format == MPV_FORMAT_INT64)
                h = v.u.int64;
            else if (key == "stride" && v.format == MPV_FORMAT_INT64)
                stride = v.u.int64;
            else if (key == "format" && v.format == MPV_FORMAT_STRING)
                format = v.u.string;
            else if (key == "data" && v.format == MPV_FORMAT_BYTE_ARRAY)
                data = v.u.ba;
        }
        if (format == "bgr0" && data && w > 0 && h > 0 && stride >= w * 4 && w < 65536 && h < 65536
            && int64_t(data->size) >= stride * h)
            image = QImage(static_cast<const uchar *>(data->data), int(w), int(h), qsizetype(stride),
                           QImage::Format_RGB32).copy();
    }
    emit frameGrabbed(image);
}

void TMpvPlayer::ReadStreams(const void *nodePtr)
{
    FStreams.clear();
    const auto *list = static_cast<const mpv_node *>(nodePtr);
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
                else if (key == "ff-index" && v.format == MPV_FORMAT_INT64)
                    info.Index = int(v.u.int64);
                else if (key == "demux-w" && v.format == MPV_FORMAT_INT64)
                    info.Size.setWidth(int(v.u.int64));
                else if (key == "demux-h" && v.format == MPV_FORMAT_INT64)
                    info.Size.setHeight(int(v.u.int64));
            }
            FStreams << info;
        }
    }
    emit streamsChanged();
}

void TMpvPlayer::ReadProperty(const QString &name)
{
    if (FMpv)
        mpv_get_property_async(FMpv, kReplyRead, name.toUtf8().constData(), MPV_FORMAT_NODE);
}

void TMpvPlayer::PollMeter()
{
    if (FMpv && FLoaded)
        mpv_get_property_async(FMpv, kReplyMeter, "af-metadata/meter", MPV_FORMAT_NODE);
}

void TMpvPlayer::OnLoaded()
{
    if (FLoaded)
        return;
    FLoaded = true;
    if (FMeterTimer && FOptions.Meter)
        FMeterTimer->start();
    UpdateState();
    // The demuxer knows the duration once the file is loaded; the reply to this request
    // follows in the event queue, so fileOpened waits for nothing else.
    FOpenedPending = true;
    mpv_get_property_async(FMpv, Reply(kReplyDuration), "duration", MPV_FORMAT_DOUBLE);
}

void TMpvPlayer::ReportOpened()
{
    if (!FOpenedPending || !FLoaded)
        return;
    FOpenedPending = false;
    emit fileOpened();
}

void TMpvPlayer::ReportEnded(const QString &fallback)
{
    if (FEndReported)
        return;
    FEndReported = true;
    FPendingReport = TPendingReport::Stream;
    FPendingFallback = fallback;
    FPendingSerial = FSerial;
}

QString TMpvPlayer::EngineReason(const QString &fallback) const
{
    if (!FEngineLine.isEmpty() && FClock.elapsed() - FEngineLineAt <= kReasonMaxAgeMs)
        return FEngineLine;
    return fallback;
}

void TMpvPlayer::HandleLog(const void *messagePtr)
{
    const auto *message = static_cast<const mpv_event_log_message *>(messagePtr);
    const QByteArray prefix(message->prefix);
    // FFmpeg's protocol layer (prefix "ffmpeg": http, tcp) says what went wrong in its own
    // words; mpv's stream and demuxer layers add a generic line after it ("Failed to
    // open ..."), and the demuxer warns at every chunk joint ("Packet corrupt").
    int rank = 0;
    if (prefix == "ffmpeg")
        rank = 2;
    else if (message->log_level <= MPV_LOG_LEVEL_ERROR
             && (prefix.startsWith("ffmpeg/") || prefix.startsWith("stream") || prefix.startsWith("demux")
                 || prefix == "lavf"))
        rank = 1;
    if (rank == 0)
        return;
    const bool stale = FClock.elapsed() - FEngineLineAt > kReasonMaxAgeMs;
    if (rank < FEngineRank && !stale && !FEngineLine.isEmpty())
        return;
    FEngineLine = QString::fromUtf8(message->text).trimmed();
    FEngineRank = rank;
    FEngineLineAt = FClock.elapsed();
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
    // Told after the drain: the log lines that explain a failure come after its event.
    const TPendingReport failure = std::exchange(FPendingReport, TPendingReport::None);
    if (FPendingSerial != FSerial)
        return; // the session opened something else meanwhile
    if (failure == TPendingReport::Open) {
        const QString reason = EngineReason(FPendingFallback);
        qCWarning(lcPlayer).noquote() << "cannot open:" << reason;
        emit openFailed(reason);
    } else if (failure == TPendingReport::Stream) {
        const QString reason = EngineReason(FPendingFallback);
        qCWarning(lcPlayer).noquote() << "stream ended:" << reason;
        emit streamEnded(reason);
    }
}

void TMpvPlayer::HandleEvent(const void *eventPtr)
{
    const auto *event = static_cast<const mpv_event *>(eventPtr);
    switch (event->event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        HandleLog(event->data);
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(event->data);
        const QByteArray name(p->name);
        // Values still read from the previous source say nothing about the new one.
        const bool current = IsCurrent(FStartedEntry);
        if (name == "pause")
            FPause = p->format == MPV_FORMAT_FLAG && *static_cast<int *>(p->data);
        else if (!current)
            break;
        else if (name == "time-pos")
            FTimePos = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p->data) : -1;
        else if (name == "demuxer-cache-duration")
            FCacheAhead = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p->data) : 0;
        else if (name == "duration") {
            FDuration = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p->data) : 0;
            if (FDuration > 0)
                ReportOpened();
        }
        else if (name == "eof-reached") {
            FEof = p->format == MPV_FORMAT_FLAG && *static_cast<int *>(p->data);
            if (!FEof)
                FEndReported = false;
            else if (FLoaded)
                ReportEnded(u"end of stream"_s);
        }
        else if (name == "track-list" && p->format == MPV_FORMAT_NODE)
            ReadStreams(p->data);
        UpdateState();
        break;
    }
    case MPV_EVENT_COMMAND_REPLY: {
        if (event->reply_userdata == kReplyGrab) {
            TakeGrab(event->error, &static_cast<const mpv_event_command *>(event->data)->result);
            break;
        }
        if (event->reply_userdata != Reply(kReplyLoad))
            break;
        const auto *reply = static_cast<const mpv_event_command *>(event->data);
        if (event->error < 0) {
            FActive = false;
            UpdateState();
            FPendingReport = TPendingReport::Open;
            FPendingFallback = QString::fromUtf8(mpv_error_string(event->error));
            FPendingSerial = FSerial;
            break;
        }
        const mpv_node &result = reply->result;
        if (result.format == MPV_FORMAT_NODE_MAP) {
            for (int i = 0; i < result.u.list->num; ++i)
                if (QByteArray(result.u.list->keys[i]) == "playlist_entry_id"
                    && result.u.list->values[i].format == MPV_FORMAT_INT64)
                    FEntry = result.u.list->values[i].u.int64;
        }
        // The reply comes before the file starts; should the engine ever reorder them,
        // the load is taken up here.
        if (IsCurrent(FLoadedEntry))
            OnLoaded();
        break;
    }
    case MPV_EVENT_START_FILE:
        FStartedEntry = static_cast<const mpv_event_start_file *>(event->data)->playlist_entry_id;
        if (IsCurrent(FStartedEntry)) {
            FEngineLine.clear(); // what the previous source's teardown said is not ours
            if (FRenderThread)
                FRenderThread->ArmGate();
        }
        break;
    case MPV_EVENT_FILE_LOADED:
        FLoadedEntry = FStartedEntry;
        if (IsCurrent(FLoadedEntry))
            OnLoaded();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // The engine restarts only once the new source's first frame was rendered: should
        // this drain have come too late to arm the gate in time, that frame is shown now.
        if (FLoaded && IsCurrent(FLoadedEntry) && FRenderThread) {
            const QImage first = FRenderThread->OpenGate();
            if (!first.isNull()) {
                FFrame = first;
                emit frameReady(FFrame);
            }
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event->data);
        // Stop() and a newer open replaced this source already; nothing to tell.
        if (!IsCurrent(end->playlist_entry_id) || (end->reason != MPV_END_FILE_REASON_EOF
                                                   && end->reason != MPV_END_FILE_REASON_ERROR))
            break;
        const bool wasLoaded = FLoaded;
        FLoaded = false;
        FActive = false;
        FOpenedPending = false;
        if (FMeterTimer)
            FMeterTimer->stop();
        UpdateState();
        const QString fallback = end->reason == MPV_END_FILE_REASON_ERROR
                                     ? QString::fromUtf8(mpv_error_string(end->error))
                                     : u"end of stream"_s;
        if (wasLoaded) {
            ReportEnded(fallback);
        } else {
            FPendingReport = TPendingReport::Open;
            FPendingFallback = fallback;
            FPendingSerial = FSerial;
        }
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto *p = static_cast<const mpv_event_property *>(event->data);
        if (event->reply_userdata == Reply(kReplyDuration)) {
            if (event->error >= 0 && p->format == MPV_FORMAT_DOUBLE)
                FDuration = *static_cast<double *>(p->data);
            ReportOpened(); // a live source has no duration; it is open all the same
            break;
        }
        if (event->reply_userdata == kReplyRead) {
            const bool ok = event->error >= 0 && p->format == MPV_FORMAT_NODE;
            emit propertyRead(QString::fromUtf8(p->name), ok ? NodeValue(*static_cast<const mpv_node *>(p->data)) : QVariant());
            break;
        }
        if (event->reply_userdata == kReplyMeter && event->error >= 0) {
            if (p->format != MPV_FORMAT_NODE)
                break;
            const auto *map = static_cast<const mpv_node *>(p->data);
            if (map->format != MPV_FORMAT_NODE_MAP)
                break;
            const mpv_node *left = nullptr;
            const mpv_node *right = nullptr;
            const mpv_node *momentary = nullptr;
            const mpv_node *shortTerm = nullptr;
            const mpv_node *integrated = nullptr;
            for (int i = 0; i < map->u.list->num; ++i) {
                const QByteArray key(map->u.list->keys[i]);
                if (key == "lavfi.astats.1.Peak_level")
                    left = &map->u.list->values[i];
                else if (key == "lavfi.astats.2.Peak_level")
                    right = &map->u.list->values[i];
                else if (key == "lavfi.r128.M")
                    momentary = &map->u.list->values[i];
                else if (key == "lavfi.r128.S")
                    shortTerm = &map->u.list->values[i];
                else if (key == "lavfi.r128.I")
                    integrated = &map->u.list->values[i];
            }
            if (left)
                emit audioPeaks(ParseDbfs(left), ParseDbfs(right));
            if (momentary)
                emit loudness(ParseDbfs(momentary), ParseDbfs(shortTerm), ParseDbfs(integrated));
        }
        break;
    }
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
