#pragma once
// The main window: composition root. It owns the action list, the player session with its
// transport bar, the side pages and the dialogs, and the start-up and exit order; the
// logic lives in the classes it holds.
#include "ULoginCore.h"
#include "UConfig.h"
#include "UPlayerSession.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class TActionLog;
class TArchiveLocator;
class TChannelBox;
class TDateEntry;
class TDayFileList;
class TDbChannelDirectory;
class TDMCommon;
class TFAbout;
class TFilesPage;
class TPersonsShotPage;
class TMainCommands;
class TMyTrackBar;
class TPictureLayout;
class TPipController;
class TPlayer;
class TTransportBar;
class TVideoPanel;
class TVUMeter;
class TLoudnessReadout;
class TMainDayViews;
class TfMediaInfo;
class TConverterQueue;
class TFConverter;
class TfConvertDialog;
class TfmSVDRStatus;
class TfmLogin;
class TEPGTools;
class TMainGuides;
class TMainPicture;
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
    // Creates a player with the media libraries loaded (nullptr or not ok(): start-up ends).
    std::function<std::unique_ptr<TPlayer>()> CreatePlayer;
};

class Tfmain : public QMainWindow, public TLogSink {
    Q_OBJECT
public:
    explicit Tfmain(TMainContext context, QWidget *parent = nullptr);
    ~Tfmain() override;

    bool init();
    void Log(const QString &CName, const QString &Action) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *action(const QString &name) const { return FActions.value(name); }
    void CreateActions();
    void CreateControls();
    void CreatePictureArea();
    void CreateSidePanel();
    void CreateMainMenu();
    void CreateMenus();
    void ConnectActions();
    void ConnectPlayback();
    void CreatePip();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void ActionListUpdate();
    void acAlwaysOnTopExecute();
    void acExitUserExecute();
    void SetMode(QAction *modeAction);
    void ShowMode(TSessionMode mode);
    void ShowTitle();
    void ShowStartHint();
    // render: [Player] Render, the route that draws the pictures.
    bool CreateSession(const QString &render);
    void RestoreUserValues();
    void SaveUserValues();
    void cbTVChange();
    void acLiveExecute();
    void acRecordExecute();
    void acShowFileExecute();
    void acShowPersonsShotExecute();
    void acHideExecute();
    void acShowFileInformationExecute();
    void ShowSidePage(QWidget *page);
    void ShowMessage(const QString &text);
    // A notice that must not stop the operator's keys: in the status line (0 ms: until the
    // next one), and in the session's log.
    void ShowStatus(const QString &text, int ms);
    void SetBusy(bool busy);
    void StartActionLog();
    void ConvertVideo(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                      const QDateTime &When, int SelStart, int SelDur);
    void acExtractVideoExecute(int tag);
    void acShowServerTimerStatusExecute();
    TPlayerSession *session() const;
    TDayFileList &files() const;

    TMainContext FContext;
    TConfigFile FConfig;
    QString FTitle;
    QHash<QString, QAction *> FActions;
    QList<QAction *> FActionList;
    QActionGroup *FModeGroup = nullptr;
    QActionGroup *FPageGroup = nullptr;
    QAction *FModeBefore = nullptr;

    // Session values set at start-up.
    int EPGAccessLevel = 0;
    int PPGAccessLevel = 0;
    int ShotAccessLevel = 0;
    QString SnapshotPath;

    // Controls, by their names (the transport bar's ones are its own).
    QToolButton *sbTools;
    QLabel *imgTV;
    TChannelBox *cbTV;
    QToolButton *sbPG;
    TDateEntry *medate;
    QToolButton *btnAbout;
    QWidget *PMain;
    TVideoPanel *PGM1;
    TVideoPanel *PGM2;
    QLabel *imgAnimator;
    QLabel *lStartHint;
    TVUMeter *vumLeft;
    TVUMeter *vumRigth;
    TLoudnessReadout *FLoudness;
    TTransportBar *FBar;
    QSplitter *Splitter1;
    QTabWidget *pc;
    QWidget *tsEPG, *tsFiles, *tsPPG, *tsPersonsShot;
    TFilesPage *FilesPage;
    TPersonsShotPage *PersonsShotPage;
    QMenu *pmMainMenue, *pmPG, *pmEPG, *pmPPG, *pmPersonShuts, *pmResizePVW;
    QMenu *Style1;
    QMenu *Extract1;

    std::unique_ptr<TDbChannelDirectory> FDirectory;
    std::unique_ptr<TActionLog> FActionLog;
    std::unique_ptr<TArchiveLocator> FLocator;
    TfMediaInfo *FMediaInfo = nullptr;
    TConverterQueue *FQueue = nullptr;
    TFConverter *FConverter = nullptr;
    TfConvertDialog *FConvertDialog = nullptr;
    TfmSVDRStatus *FSVDRStatus = nullptr;
    TEPGTools *FEPGTools = nullptr;
    TMainGuides *FGuides = nullptr;
    // What the main picture plays: the two sessions and which of them fills the area.
    TMainPicture *FMainPicture = nullptr;
    TPictureLayout *FPicture = nullptr;
    TMainCommands *FCommands = nullptr;
    TMainDayViews *FDayViews = nullptr;
    QTimer *FIdleTimer = nullptr;
    int FPcWidth = 327;
    bool FInitDone = false;
    bool FShownOnce = false;
    bool FClosed = false;
};
