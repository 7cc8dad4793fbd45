#pragma once
// What the session needs of a media player, so that the session can be driven by the real
// engine or by a test double.
#include <QImage>
#include <QSize>
#include <QObject>
#include <QString>
#include <QStringList>

// The players' video filter: yadif on interlaced pictures only. Progressive pictures pass
// untouched and without the deinterlacer's one-picture delay before the first is shown.
inline const QString kDeinterlaceFilter = QStringLiteral("yadif=deint=interlaced");

enum class TPlayState { Stop, Play, Pause, End };

struct TStreamInfo {
    QString Kind; // "video", "audio", "sub"
    int Id = 0;
    QString Title;
    bool Selected = false;
    int Index = -1; // the stream's number in the media
    QSize Size;     // a video stream's picture size
};

// The "memory:" input: a read-only byte source that the engine reads on its own thread.
class TMemoryAdapter {
public:
    virtual ~TMemoryAdapter() = default;
    virtual bool MAAOpen(const QString &uri) = 0;
    // Bytes read; 0 at the end; negative on error.
    virtual qint64 MAARead(char *buffer, qint64 count) = 0;
    // Absolute seek; the new position or negative on error.
    virtual qint64 MAASeek(qint64 offset) = 0;
    virtual qint64 MAASize() = 0;
    virtual void MAAClose() = 0;
    // Ends a read that waits for data (a stop); may come from any thread.
    virtual void MAACancel() = 0;
};

class TPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TPlayer() override = default;

    virtual bool ok() const = 0;
    virtual QString errorText() const = 0;
    // Opens a source without waiting; fileOpened or openFailed follows. The first picture
    // shown is the one at startUs (exact); a negative startUs counts back from the end,
    // and a start before the beginning plays from the beginning.
    virtual void OpenAt(const QString &url, qint64 startUs) = 0;
    void Open(const QString &url) { OpenAt(url, 0); }
    virtual void Stop() = 0;
    virtual void SeekTime(qint64 us) = 0;
    // A byte position of the input (one keyframe of precision).
    virtual void SeekBytes(qint64 position, qint64 size) = 0;
    virtual void FrameStep() = 0;
    virtual void FrameBackStep() = 0;
    virtual void TogglePause() = 0;
    // Pauses or resumes whatever the state; an engine that only toggles toggles when needed.
    virtual void SetPause(bool on)
    {
        if ((State() == TPlayState::Pause) != on)
            TogglePause();
    }
    // Shows or hides the subtitles of the source.
    virtual void SetSubtitles(bool) {}
    // From the start again, playing: a file that loops (the end may have paused the engine).
    virtual void PlayFromStart() { SeekTime(0); }
    virtual void SetSpeed(double factor) = 0;
    virtual void SetAudioEnabled(bool on) = 0;
    // 0 ... 128.
    virtual void SetVolume(int volume) = 0;
    virtual int Volume() const = 0;
    virtual void SetMute(bool on) = 0;
    virtual void SetVideoFilter(const QString &filter) = 0;
    virtual void SetReadTimeout(int ms) = 0;
    // Presentation time in microseconds from the media start; -1 when none.
    virtual qint64 CurrentTimeUs() const = 0;
    // Media received and not yet shown, in microseconds: on a live stream, how far the
    // picture trails what the source sends now.
    virtual qint64 BufferedAheadUs() const { return 0; }
    virtual qint64 DurationUs() const = 0;
    virtual TPlayState State() const = 0;
    virtual QImage CurrentFrame() const = 0;
    virtual QList<TStreamInfo> Streams() const = 0;
    // Plays stream id of that kind ("video", "audio", "sub"); -1 plays none of it.
    virtual void SelectStream(const QString &kind, int id)
    {
        Q_UNUSED(kind);
        Q_UNUSED(id);
    }
    // The picture shown now at the media's own size; frameGrabbed follows (a null image
    // when there is none).
    virtual void GrabFrame() { emit frameGrabbed(CurrentFrame()); }
    virtual void SetMemoryAdapter(TMemoryAdapter *adapter) = 0;
    // The address that makes the engine read the memory adapter; name is for logs only.
    virtual QString AdapterUrl(const QString &name) const = 0;
    // The drawing size of the picture panel.
    virtual void SetTargetSize(const QSize &size) = 0;

signals:
    // The source is loaded and its duration known (0 for a live source without one).
    void fileOpened();
    // reason: the engine's own words where it gave any ("HTTP error 404 Not Found").
    void openFailed(const QString &reason);
    // A loaded source stopped by itself: its end was reached (state End, the last picture
    // stays) or reading or decoding failed (state Stop). reason: the engine's words, or
    // "end of stream". Not sent for Stop() or a new open.
    void streamEnded(const QString &reason);
    void stateChanged(TPlayState state);
    void frameReady(const QImage &frame);
    void frameGrabbed(const QImage &frame);
    // The media's streams were learnt or forgotten (a new source).
    void streamsChanged();
    // Peaks of the decoded audio in dBFS (-inf for silence); right is -inf for mono.
    void audioPeaks(double leftDbfs, double rightDbfs);
    // BS.1770 loudness of the audio played: momentary (400 ms), short-term (3 s) and
    // integrated since the source was opened or last sought, in LUFS (-inf for silence).
    void loudness(double momentary, double shortTerm, double integrated);
};
