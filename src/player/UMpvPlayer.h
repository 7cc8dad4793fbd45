#pragma once
// The media player over libmpv: video rendered in software on a thread of its own into
// images (or, once TakeRendering() was called, by an OpenGL surface outside the core),
// events drained on the Qt side, the "memory:" input served by a TMemoryAdapter.
#include "UPlayer.h"

#include <QElapsedTimer>
#include <QSize>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>

struct mpv_handle;
struct mpv_render_context;
struct mpv_stream_cb_info;
class QTimer;
class TRenderThread;

// Addresses of the memory adapter: kAdapterProtocol + "://" + adapter number + ":" + name.
inline constexpr char kAdapterProtocol[] = "maa";

class TMpvPlayer : public TPlayer {
    Q_OBJECT
public:
    struct TOptions {
        // mpv's audio output list; the null output keeps the clock where no device exists.
        QString AudioOutput = QStringLiteral("pulse,alsa,null");
        bool Meter = true;
    };
    explicit TMpvPlayer(const TOptions &options, QObject *parent = nullptr);
    explicit TMpvPlayer(QObject *parent = nullptr) : TMpvPlayer(TOptions{}, parent) {}
    ~TMpvPlayer() override;

    bool ok() const override { return FReady; }
    QString errorText() const override { return FError; }
    void OpenAt(const QString &url, qint64 startUs) override;
    void Stop() override;
    void SeekTime(qint64 us) override;
    void SeekBytes(qint64 position, qint64 size) override;
    void FrameStep() override;
    void FrameBackStep() override;
    void TogglePause() override;
    void SetPause(bool on) override;
    void SetSubtitles(bool on) override;
    void PlayFromStart() override;
    void SetSpeed(double factor) override;
    void SetAudioEnabled(bool on) override;
    void SetVolume(int volume) override;
    int Volume() const override { return FVolume; }
    void SetMute(bool on) override;
    void SetVideoFilter(const QString &filter) override;
    void SetReadTimeout(int ms) override;
    qint64 CurrentTimeUs() const override;
    qint64 BufferedAheadUs() const override;
    qint64 DurationUs() const override;
    TPlayState State() const override { return FState; }
    QImage CurrentFrame() const override;
    QList<TStreamInfo> Streams() const override { return FStreams; }
    void SelectStream(const QString &kind, int id) override;
    void GrabFrame() override;
    void SetMemoryAdapter(TMemoryAdapter *adapter) override { FAdapter = adapter; }
    QString AdapterUrl(const QString &name) const override
    {
        return QString::fromLatin1(kAdapterProtocol) + QStringLiteral("://1:") + name;
    }
    void SetTargetSize(const QSize &size) override;

    // Reads one of the engine's properties (demuxer-cache-state, ...) for diagnostics;
    // propertyRead follows, with an invalid value when the engine has none.
    void ReadProperty(const QString &name);

    // libmpv's and the FFmpeg libraries' versions, for the log and the information window.
    static QString VersionText();

    // Hands the drawing to a renderer outside the player (the OpenGL surface): the software
    // renderer stops, no frameReady images come from now on, and the returned handle is for
    // that renderer's own render context. Call before the first open. The renderer frees
    // its context on handleClosing, before the handle goes.
    mpv_handle *TakeRendering();
    bool RendersItself() const { return FRenderThread != nullptr; }
    // The outside renderer's context is about to go (before mpv_render_context_free): the
    // video of what plays is set aside, so that the engine does not try to start a video
    // output while there is no context.
    void RendererDetaching();
    // The outside renderer's context exists (again): video set aside, or given up by a
    // source that started without a context, is taken up on it.
    void RendererAttached();

signals:
    // An open is about to be sent (direct connections): an outside renderer that has no
    // render context yet makes it now, since the engine needs one to show video at all.
    void aboutToOpen();
    // The handle is about to be destroyed (direct connections only).
    void handleClosing();
    void propertyRead(const QString &name, const QVariant &value);

private:
    void DrainEvents();
    void HandleEvent(const void *event);
    void HandleLog(const void *message);
    void UpdateState();
    void Command(const QStringList &args, uint64_t reply = 0);
    void SetProperty(const char *name, const QString &value);
    void TakeFrame();
    void PollMeter();
    void ReadStreams(const void *node);
    void TakeGrab(int error, const void *node);
    void OnLoaded();
    void ReportOpened();
    void ReportEnded(const QString &fallback);
    // The engine's last words on the current source that say why it failed or ended.
    QString EngineReason(const QString &fallback) const;
    uint64_t Reply(int kind) const { return (FSerial << 8) | uint64_t(kind); }
    bool IsCurrent(int64_t entry) const { return entry >= 0 && entry == FEntry; }
    static void Wakeup(void *self);
    static int StreamOpen(void *userData, char *uri, mpv_stream_cb_info *info);

    TOptions FOptions;
    mpv_handle *FMpv = nullptr;
    mpv_render_context *FRender = nullptr;
    std::unique_ptr<TRenderThread> FRenderThread;
    std::atomic<bool> FDrainQueued{false};
    QTimer *FMeterTimer = nullptr;
    TMemoryAdapter *FAdapter = nullptr;
    QString FError;
    bool FReady = false;
    bool FExternalRender = false;
    bool FClosing = false;
    QString FVideoAside; // the video track set aside while no render context exists
    // Observed state, UI thread only.
    double FTimePos = -1;
    double FCacheAhead = 0;
    double FDuration = 0;
    bool FPause = false;
    bool FEof = false;
    bool FLoaded = false;
    bool FActive = false;
    bool FOpenedPending = false; // loaded, waiting for its duration before telling
    bool FEndReported = false;   // streamEnded sent for the end reached now
    // Every OpenAt and Stop starts a new serial; replies to older requests are ignored.
    uint64_t FSerial = 0;
    // The playlist entry of the current open (from loadfile's reply; -1 until known) and
    // the last entry the engine started and loaded: events of other entries are history.
    int64_t FEntry = -1;
    int64_t FStartedEntry = -1;
    int64_t FLoadedEntry = -1;
    // The last relevant engine message of the current source and when it came.
    QString FEngineLine;
    int FEngineRank = 0; // 2: FFmpeg's protocol layer, 1: mpv's stream and demuxer layers
    qint64 FEngineLineAt = 0;
    QElapsedTimer FClock;
    // A failed open or an ended stream seen while draining; told once the log lines of the
    // same drain are read, since mpv hands out log lines after its other events.
    enum class TPendingReport { None, Open, Stream } FPendingReport = TPendingReport::None;
    QString FPendingFallback;
    uint64_t FPendingSerial = 0;
    int FVolume = 128;
    TPlayState FState = TPlayState::Stop;
    QList<TStreamInfo> FStreams;
    QImage FFrame;
};
