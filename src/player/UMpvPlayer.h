#pragma once
// The media player over libmpv: video rendered in software on a thread of its own into
// images, events drained on the Qt side, the "memory:" input served by a TMemoryAdapter.
#include "UPlayer.h"

#include <QSize>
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

    bool ok() const override { return FRender != nullptr; }
    QString errorText() const override { return FError; }
    void OpenAt(const QString &url, qint64 startUs) override;
    void Stop() override;
    void SeekTime(qint64 us) override;
    void SeekBytes(qint64 position, qint64 size) override;
    void FrameStep() override;
    void FrameBackStep() override;
    void TogglePause() override;
    void SetSpeed(double factor) override;
    void SetAudioEnabled(bool on) override;
    void SetVolume(int volume) override;
    int Volume() const override { return FVolume; }
    void SetMute(bool on) override;
    void SetVideoFilter(const QString &filter) override;
    void SetReadTimeout(int ms) override;
    qint64 CurrentTimeUs() const override;
    qint64 DurationUs() const override;
    TPlayState State() const override { return FState; }
    QImage CurrentFrame() const override;
    QList<TStreamInfo> Streams() const override { return FStreams; }
    void SetMemoryAdapter(TMemoryAdapter *adapter) override { FAdapter = adapter; }
    QString AdapterUrl(const QString &name) const override
    {
        return QString::fromLatin1(kAdapterProtocol) + QStringLiteral("://1:") + name;
    }
    void SetTargetSize(const QSize &size) override;

    // libmpv's and the FFmpeg libraries' versions, for the log and the information window.
    static QString VersionText();

private:
    void DrainEvents();
    void HandleEvent(const void *event);
    void UpdateState();
    void Command(const QStringList &args);
    void SetProperty(const char *name, const QString &value);
    void TakeFrame();
    void PollMeter();
    void ReportOpened();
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
    // Observed state, UI thread only.
    double FTimePos = -1;
    double FDuration = 0;
    bool FPause = false;
    bool FEof = false;
    bool FLoaded = false;
    bool FActive = false;
    bool FOpenedPending = false; // loaded, waiting for its duration before telling
    int FPendingLoads = 0; // loadfile commands whose start has not been seen yet
    int FVolume = 128;
    TPlayState FState = TPlayState::Stop;
    QList<TStreamInfo> FStreams;
    QImage FFrame;
};
