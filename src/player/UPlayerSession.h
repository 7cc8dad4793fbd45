#pragma once
// One player's session: what plays (a channel live, a channel's archive from a moment, a
// user's file), the joined chunk input, the wall clock of the picture, stepping, speed,
// volume and the marks. No widgets: a transport bar and a video panel bind to it, and
// any window that plays "channel C at moment T" calls PlayAt.
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QTimer;
class TArchiveLocator;
class TChunkAdapter;
class TPlayer;
struct TLocation;
enum class TPlayState;

enum class TSessionMode { Live = 0, Archive = 1, File = 2 };

// Where the session's playback rows go (the action log).
class TLogSink {
public:
    virtual ~TLogSink() = default;
    virtual void Log(const QString &cname, const QString &action) = 0;
};

class TPlayerSession : public QObject {
    Q_OBJECT
public:
    using TNow = std::function<QDateTime()>;
    static constexpr double kSpeeds[13] = {0.04, 0.08, 0.16, 0.32, 0.5, 1.0, 1.1, 1.2, 1.5, 2.0, 4.0, 8.0, 16.0};
    // The position bar counts 8192-byte blocks of the joined stream (milliseconds for
    // .avi and .mp4 files).
    static constexpr qint64 kBarUnit = 8192;
    // A live picture that has not moved for this long is a lost signal.
    static constexpr int kSignalTimeoutMs = 3000;
    // Waits between reconnection attempts of a lost live stream, the last one repeated:
    // a source that returns shows within a few seconds, and a refused connection costs
    // next to nothing, so there is no reason to wait longer.
    static constexpr int kReconnectDelaysMs[] = {1000, 2000, 3000};

    TPlayerSession(std::unique_ptr<TPlayer> player, TArchiveLocator &locator, TNow now,
                   TLogSink &log, QObject *parent = nullptr);
    ~TPlayerSession() override;

    // Commands. PlayAt and PlayLive change nothing when they fail (the message says why).
    bool PlayAt(const QString &channel, const QDateTime &moment);
    bool PlayLive(const QString &channel);
    // An archive chunk of a channel from its start (the Files page).
    bool PlayFile(const QString &channel, const QString &fileName);
    // A file or address the operator opened; it plays in a loop.
    bool OpenFile(const QString &path);
    void Stop();
    // The six stepping commands: the step in units of 40 ms (+-1 a frame).
    void Step(int tag);
    void StartSeeking(int step);
    void StopSeeking();
    // A position of the position bar.
    void SeekBar(int position);
    void SetSpeed(int index);
    void SetVolume(int percent);
    void SetMute(bool on);
    void TogglePause();
    // Shows the moment when the joined stream holds it (a seek, no reopen, no log row);
    // false when it does not.
    bool SeekWall(const QDateTime &moment);
    bool SetMarkIn();
    bool SetMarkOut();
    void ClearMarkIn();
    void ClearMarks();
    // Marks a programme by its wall-clock start and end: at once when the stream that
    // holds it is open, else as soon as the open in progress is done. The marks are the
    // programme's own from then on, whatever the stream loads: an end beyond what is
    // recorded so far stays the mark-out (the clip is whole once the recorder got there).
    void MarkProgramme(const QDateTime &start, const QDateTime &end);
    // The clock's work (every 100 ms): position, live watchdog, hold-to-seek.
    void Tick();

    // State.
    TPlayer &Player() { return *FPlayer; }
    TSessionMode Mode() const { return FMode; }
    QString Channel() const { return FChannel; }
    // The live address, the chunk being read last, or the opened file.
    QString CurrentFile() const { return FCurrentFile; }
    // The chunk the picture is in.
    QString PictureChunk() const;
    QStringList Chunks() const { return FChunks; }
    // The joined chunks as a "|"-terminated list (the Extract dialog's input).
    QString ChunkList() const;
    bool Loading() const { return FLoading; }
    bool Playing() const;
    QDateTime StreamStart() const { return FStreamStart; }
    // The wall-clock time of the picture (now, live).
    QDateTime WallClock() const;
    qint64 PlayTimeMs() const;
    qint64 DurationMs() const { return FDurationMs; }
    bool MillisecondBar() const;
    int BarPosition() const;
    int BarMaximum() const;
    QList<int> BarTicks() const { return FTicks; }
    qint64 StreamSize() const;
    // The marks in milliseconds of play time, and where they lie in bytes of the joined
    // stream (0 for a mark not set).
    int SelStart() const { return FSelStart; }
    int SelEnd() const { return FSelEnd; }
    qint64 MarkInByte() const;
    qint64 MarkOutByte() const;
    double Speed() const { return FSpeed; }
    int Volume() const { return FVolume; }
    bool Muted() const { return FMuted; }
    bool SignalLost() const { return FSignalLost; }

signals:
    // After a successful start of live, archive or file playback.
    void modeChanged(TSessionMode mode);
    // What plays changed (a chunk appended, the picture crossed into the next chunk).
    void sourceChanged();
    void ticked();
    void marksChanged();
    void barChanged();
    void speedChanged(double factor);
    void volumeChanged(int percent, bool muted);
    void frameReady(const QImage &frame);
    // A text on the picture ("Opennin ...", "No signal" ...); empty to clear.
    void pictureText(const QString &text);
    // A message for a message box.
    void message(const QString &text);
    // The archive starts after the moment asked for: the picture shows this moment.
    void archiveStartsLater(const QDateTime &start);
    void levels(double leftDbfs, double rightDbfs);
    // The player's loudness (TPlayer::loudness), while a signal plays.
    void loudness(double momentary, double shortTerm, double integrated);
    void busyChanged(bool busy);

private:
    bool PlayLocation(const TLocation &location, const QDateTime &moment);
    void OpenSource(const QString &source, TSessionMode mode, qint64 startUs);
    void ResetStream();
    void ResetMarks();
    void ApplyProgrammeMarks();
    void OnFileOpened();
    void OnOpenFailed(const QString &reason);
    void OnStreamEnded(const QString &reason);
    void OnStateChanged(TPlayState state);
    void OnFrame(const QImage &frame);
    void OnChunkAppended(const QString &next);
    void OnTrackBar(int maximum, int tick);
    void FollowRun();
    void LoseSignal(const QString &reason);
    void Reconnect();
    void SeekPlayTime(qint64 ms);
    qint64 CurrentDurationMs();
    void StepPosition(int step);
    void StepPastTheStream(int step);
    QDateTime ChunkEnd(const QString &chunk) const;
    QDateTime GrowingChunkStart(const QString &chunk, const QDateTime &end) const;
    qint64 ByteOfPlayTime(qint64 ms) const;

    std::unique_ptr<TChunkAdapter> FAdapter; // outlives the player, which reads it
    std::unique_ptr<TPlayer> FPlayer;
    TArchiveLocator &FLocator;
    TNow FNow;
    TLogSink &FLog;
    QTimer *FClock;
    QTimer *FFollow;
    QTimer *FReconnect;

    TSessionMode FMode = TSessionMode::Live;
    QString FChannel;
    QString FCurrentFile;
    QStringList FChunks;
    QString FPictureChunk;
    mutable QHash<QString, QDateTime> FChunkEnds;
    bool FLoading = false;
    bool FOpened = false;
    qint64 FDurationMs = 0;
    QDateTime FStreamStart;
    // The moment asked for by the open in progress, and whether the archive starting later
    // is worth telling (nothing that day before the chunk).
    QDateTime FAskedMoment;
    bool FAskedFirstOfDay = false;
    qint64 FLastChunkSizeAtEnd = 0;
    QList<int> FTicks;
    int FBarMaximum = 0;
    bool FSeeking = false;
    int FSeekStep = 0;
    int FSelStart = 0;
    int FSelEnd = 0;
    bool FMarkOutSet = false;
    QDateTime FProgrammeStart; // a programme to mark once the stream is open
    QDateTime FProgrammeEnd;
    double FSpeed = 1.0;
    int FVolume = 100;
    bool FMuted = false;
    // Live watchdog and reconnection.
    bool FSignalLost = false;
    bool FClearTextOnFrame = false; // the first picture after a reconnection clears the text
    qint64 FLastTimeUs = -1;
    qint64 FLastProgressMs = 0;
    int FReconnectAttempt = 0;
    qint64 FClockMs = 0; // the session's own running time, for the watchdog
    // Live: how far the picture trails the source, the largest of the last readings of the
    // engine's buffer (it is fullest just after a packet came, when it holds all the lag).
    std::array<qint64, 30> FLagSamples{};
    size_t FLagNext = 0;
    qint64 FLiveLagMs = 0;
};
