#pragma once
// The two pictures of the main window: which session is main (fills the picture area,
// feeds the meters and the sound) and which one plays in the floating picture-in-picture
// panel; starting and stopping the PIP, swapping the two, and keeping the PIP at the main
// picture's wall-clock moment when asked ("Follow main time"). No widgets: the window
// exchanges its panels when mainChanged comes.
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <deque>

class QTimer;
class TPlayerSession;

class TPipController : public QObject {
    Q_OBJECT
public:
    // How often the following PIP compares the two clocks: not a multiple of the frame
    // period, so that the readings do not always catch the pictures in the same phase.
    static constexpr int kFollowMs = 30;

    // first draws into the panel that fills the area at start, second into the PIP panel.
    TPipController(TPlayerSession &first, TPlayerSession &second, QObject *parent = nullptr);
    ~TPipController() override;

    TPlayerSession &Main() const;
    TPlayerSession &Pip() const;
    // 0 while the first session is main, 1 after an odd number of swaps.
    int MainIndex() const { return FMain; }
    // The PIP was started and not stopped since.
    bool PipOn() const { return FPipOn; }
    QString CurrentTVPIP() const { return FPipChannel; }

    // acPlayPIP: the channel live in the PIP (at the main picture's moment when following).
    bool PlayPIP(const QString &channel);
    // acStopPIP.
    void StopPIP();
    // Main and PIP change places; false when there is no PIP to swap with.
    bool SwitchPlayer();
    bool CanPlayPIP() const;
    bool CanStopPIP() const;

    // The PIP plays its channel's archive at the main picture's wall-clock moment, within a
    // frame of it through seeks, speed, pause and chunk boundaries; live while the main
    // picture is live.
    void SetFollowMainTime(bool on);
    bool FollowMainTime() const { return FFollow; }

signals:
    // The PIP panel is to be shown (its picture opened) or hidden.
    void pipShown(bool shown);
    // Main() and Pip() changed places.
    void mainChanged();
    // The main picture's audio levels (the PIP's never reach the meters).
    void levels(double leftDbfs, double rightDbfs);

private:
    TPlayerSession &Session(int index) const { return index == 0 ? FFirst : FSecond; }
    void OnOpened(int index);
    void Follow();
    void Resync(const QDateTime &wall, qint64 leadMs);
    void SetPipSpeed(double factor);
    void RestorePipSpeed(TPlayerSession &session);
    qint64 Elapsed() const { return FClock.elapsed(); }

    TPlayerSession &FFirst;
    TPlayerSession &FSecond;
    int FMain = 0;
    bool FPipOn = false;
    QString FPipChannel;
    bool FFollow = false;
    QTimer *FFollowTimer;
    QElapsedTimer FClock;
    // Following: the last clock differences (PIP minus main, ms), the speed given to the
    // PIP's engine, quiet time after a seek, and how far ahead of the main picture a seek
    // of the PIP has to aim to land on it (what the last seeks lost).
    std::deque<qint64> FSamples;
    double FPipSpeed = 1.0;
    bool FPipSilent = false;
    qint64 FQuietUntil = 0;
    qint64 FLeadMs = 0;
    int FLeadTries = 0;
    bool FJustResynced = false;
    // A moment the PIP's channel has no recording for: not asked again until the main
    // picture moves on.
    QDateTime FMissing;
};
