#pragma once
// The main window: composition root of the session. It owns the action list, the side
// pages and the start-up and exit order; the logic lives in the classes it holds.
#include "ULoginCore.h"
#include "UConfig.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class TDMCommon;
class TFAbout;
class TfmLogin;
class TStyleManager;
class TUserStore;

// What the main window needs from the program entry.
struct TMainContext {
    TUserStore &Store;
    TDMCommon &DM;
    TfmLogin &Login;
    TFAbout &About;
    TStyleManager &Styles;
    QString ConfigPath;
};

// The Extract dialog's remembered fields, kept across the run until that dialog exists.
struct TConvertDialogValues {
    QString SdExtractFileName;
    QString meDurationEditText;
    QString meMarginStartEditText;
    QString meMarginStopEditText;
};

class Tfmain : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfmain(TMainContext context, QWidget *parent = nullptr);
    ~Tfmain() override;

    bool init();
    void Log(const QString &CName, const QString &Action);
    void LoadChannelRights();

    QAction *action(const QString &name) const { return FActions.value(name); }
    const QList<QAction *> &actionList() const { return FActionList; }

    // Session fields set at start-up.
    int EPGAccessLevel = 0;
    int PPGAccessLevel = 0;
    int ShotAccessLevel = 0;
    QString SnapshotPath;
    QString CurrentFile, CurrentTV, CurrentTVPIP;
    bool Seeking = false;
    bool GrabFrameIsInProgress = false;
    int ChannelID = 0;
    bool AllowRecord = false;
    bool AllowServerRecord = false;
    bool AllowHiResRecord = false;

    // Controls, by their names.
    QToolButton *sbTools;
    QLabel *imgTV;
    QComboBox *cbTV;
    QToolButton *sbPG;
    QLineEdit *medate;
    QToolButton *btnAbout;
    QWidget *PMain;
    QFrame *PGM1;
    QFrame *PGM2;
    QLabel *imgAnimator;
    QFrame *vumLeft;
    QFrame *vumRigth;
    QFrame *pMark;
    QSlider *tbPosition;
    QLabel *LTVCaption;
    QLabel *LCurrent;
    QLabel *lspeed;
    QSlider *tbspeed;
    QLabel *Lstart;
    QLabel *lDuration;
    QLabel *lEnd;
    QCheckBox *cbMuteAudio;
    QSlider *SoundLevel;
    QLabel *lVolume;
    QSplitter *Splitter1;
    QTabWidget *pc;
    QWidget *tsEPG, *tsFiles, *tsPPG, *tsPersonsShot;
    QTableView *dbgEPG;
    QTableView *dbgPPG;
    QMenu *pmMainMenue, *pmPG, *pmEPG, *pmPPG, *pmPersonShuts, *pmResizePVW;
    QMenu *Style1;
    QTimer *Timer3;

signals:
    // A command whose work belongs to a later part of the viewer was chosen.
    void commandNotAvailable(const QString &actionName);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void CreateControls();
    void CreateMenus();
    void ConnectActions();
    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void ActionListUpdate();
    void acAlwaysOnTopExecute();
    void acExitUserExecute();
    void SetMode(QAction *modeAction);
    void ApplyGridWidths();

    TMainContext FContext;
    TConfigFile FConfig;
    TConvertDialogValues FConvertValues;
    QHash<QString, QAction *> FActions;
    QList<QAction *> FActionList;
    QActionGroup *FModeGroup = nullptr;
    QActionGroup *FPageGroup = nullptr;
    QTimer *FIdleTimer = nullptr;
    int FPcWidth = 327;
    bool FInitDone = false;
    bool FShownOnce = false;
    bool FClosed = false;
};
