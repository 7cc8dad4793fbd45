#pragma once
// The main player's session: what is playing (live, archive chunks, a user file), the
// joined chunk input, the clock label, the position bar, speed, volume, stepping, marks.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TChunkAdapter;
class TMyTrackBar;
class TPlayer;
class TVideoPanel;
enum class TPlayState;

// What the session asks of the window that holds it.
class TSessionHost {
public:
    virtual ~TSessionHost() = default;
    virtual QString ChannelText() const = 0;
    virtual QString GetChannelValue(const QString &channel, const QString &field) = 0;
    virtual void Log(const QString &cname, const QString &action) = 0;
    virtual void LoadChannelRights() = 0;
    virtual QDateTime Now_() const = 0;
    // The chunk's end: its modification time as the archive's clock reads it.
    virtual QDateTime FileEnd(const QString &path) const = 0;
    // The time search of the Rec command: chunk and seconds to its end.
    virtual bool FindFileInTime(const QString &timeText, QString &fileName, int &fileTime, bool showMessages) = 0;
    virtual void ShowMessage(const QString &text) = 0;
    virtual void SetCaption(const QString &text) = 0;
    virtual void SetBusy(bool busy) = 0;
};

// The controls the session keeps in step.
struct TSessionView {
    TVideoPanel *PGM1;
    QLabel *LTVCaption;
    QLabel *LCurrent;
    QLabel *lDuration;
    QLabel *Lstart;
    QLabel *lEnd;
    QLabel *lspeed;
    QLabel *lVolume;
    TMyTrackBar *tbPosition;
    TMyTrackBar *tbspeed;
    TMyTrackBar *SoundLevel;
    QCheckBox *cbMuteAudio;
    QFrame *pMark;
    QLineEdit *medate;
};

class TPlayerSession : public QObject {
    Q_OBJECT
public:
    TPlayerSession(TSessionHost &host, const TSessionView &view, std::unique_ptr<TPlayer> player,
                   QObject *parent = nullptr);
    ~TPlayerSession() override;

    static constexpr double kSpeeds[13] = {0.04, 0.08, 0.16, 0.32, 0.5, 1.0, 1.1, 1.2, 1.5, 2.0, 4.0, 8.0, 16.0};

    TPlayer &player() { return *FFPlay; }
    TChunkAdapter &adapter() { return *FAdapter; }
    int mode() const { return FMode; }
    QString CurrentFile() const { return FCurrentFile; }
    QString CurrentTV() const { return FCurrentTV; }
    void SetCurrentTV(const QString &channel) { FCurrentTV = channel; }
    QDateTime CurrentFileDateTime() const { return FCurrentFileDateTime; }
    qint64 DurationMs() const { return FDurationMs; }
    bool Loading() const;
    QString PendingFile() const { return FPendingFile; }
    int PendingSeconds() const { return FPendingSeconds; }
    // The marks, in milliseconds of play time.
    int SelStart() const { return FSelStart; }
    int SelEnd() const { return FSelEnd; }

    void OpenMedia(const QString &source, int mode);
    void PlayFile(const QString &fileName, int playMode, int position);
    bool PlayTime(const QString &timeText);
    void PlayURL();
    void Stop();
    void SetPosition(int newPosition);
    void SetTrackBarPos(int mouseX);
    void StepPosition(int step);
    // The six stepping actions (tag = step) and the hold-to-seek buttons.
    void StepCommand(int tag);
    void StartSeeking(int step);
    void StopSeeking();
    void SetSpeed(int index);
    void SetVolume(int percent);
    void SetMute(bool on);
    void TogglePause();
    void SetMarkIn(const QString &timeText = QString());
    void SetMarkOut(const QString &timeText = QString());
    void ClearMarkIn();
    void ClearMarks();
    void SetMarkInOut();
    void ToggleClockMode();
    void Timer3Timer();

signals:
    // "Rec" from live: the window runs its Rec command at the entry's time.
    void recordRequested();
    void chunkChanged(const QString &file);

private:
    void OnFileOpened();
    void OnOpenFailed(const QString &reason);
    void OnStateChanged(TPlayState state);
    void OnChunkAppended(const QString &next);
    void OnTrackBar(int maximum, int tick);
    void Timer2Timer();
    bool LoadMedia(const QString &fileName);
    void ApplyPendingSeek();
    bool MillisecondBar() const;
    QString ClockHint() const;

    TSessionHost &FHost;
    TSessionView FView;
    std::unique_ptr<TChunkAdapter> FAdapter; // outlives the player, which reads it
    std::unique_ptr<TPlayer> FFPlay;
    QTimer *FTimer2;
    QTimer *FTimer3;
    int FMode = 0;
    QString FCurrentFile;
    QString FCurrentTV;
    qint64 FDurationMs = 0;
    qint64 FStartPTS = 0;
    QDateTime FCurrentFileDateTime;
    QDateTime FCurrentFileEnd;
    bool FSeeking = false;
    int FSeekStep = 0;
    int FPendingSeekSeconds = -1;
    QString FPendingFile;
    int FPendingSeconds = -1;
    int FSelStart = 0;
    int FSelEnd = 0;
    qint64 FMarkInTag = 0;
    qint64 FMarkOutTag = 0;
    bool FPlayTimeMode = false; // the clock label shows play time
};
