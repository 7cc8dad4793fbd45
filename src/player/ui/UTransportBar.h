#pragma once
// The controls under a picture, bound to one player session: the caption and clock labels,
// the position bar with the marks strip, the step buttons, speed, marks, mute and volume.
#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;
class TMyTrackBar;
#include "UPlayerSession.h"

class TTransportBar : public QWidget {
    Q_OBJECT
public:
    explicit TTransportBar(QWidget *parent = nullptr);

    // The buttons run these actions when clicked (held down, the outer two keep stepping).
    void SetActions(QAction *backward, QAction *playPause, QAction *forward);
    void Bind(TPlayerSession *session);
    TPlayerSession *session() const { return FSession; }
    void SpeedUp();
    void SpeedDown();
    // The clock shows play time instead of the wall clock.
    bool PlayTimeClock() const { return FPlayTimeClock; }

signals:
    // The clock label took a new text (the picture's clock overlay follows it).
    void clockShown(const QString &text);

public:

    QLabel *LTVCaption;
    QLabel *LCurrent;
    QLabel *lspeed;
    QLabel *Lstart;
    QLabel *lDuration;
    QLabel *lEnd;
    QLabel *lVolume;
    TMyTrackBar *tbPosition;
    TMyTrackBar *tbspeed;
    TMyTrackBar *SoundLevel;
    QCheckBox *cbMuteAudio;
    QFrame *pMark;
    QToolButton *bbackward;
    QToolButton *sbPlayPause;
    QToolButton *bforward;
    // The two rows under the position bar, and their left and right parts.
    QWidget *GridPanel1;
    QWidget *Panel1;
    QWidget *Panel2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowClock();
    void ShowSource();
    void ShowMarks();
    void ShowBar();
    void ShowVolume(int percent, bool muted);
    void SeekToMouse(int x);
    QList<QLabel *> SteadyLabels() const;

    QPointer<TPlayerSession> FSession;
    bool FPlayTimeClock = false;
};

class TVideoPanel;
// The panel shows the session's pictures and texts and gives the player its drawing size;
void BindVideoPanel(TPlayerSession &session, TVideoPanel &panel);
