#pragma once
// The main window: composition root of the session. It owns the action list, the side
// pages and the start-up and exit order; the logic lives in the classes it holds.
#include "ULoginCore.h"
#include "UConfig.h"
#include "UPlayerSession.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSqlRecord>
#include <functional>
#include <memory>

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
class TDayFileList;
class TFAbout;
class TFilesPage;
class TMyTrackBar;
class TPlayer;
class TPlayerSession;
class TVideoPanel;
class TVUMeter;
class TfMediaInfo;
class TConverterQueue;
class TFConverter;
class TfConvertDialog;
class TfmSVDRStatus;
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
    // Creates a player with the media libraries loaded (nullptr or not ok(): start-up ends).
    std::function<std::unique_ptr<TPlayer>()> CreatePlayer;
};

class Tfmain : public QMainWindow, public TSessionHost {
    Q_OBJECT
public:
    explicit Tfmain(TMainContext context, QWidget *parent = nullptr);
    ~Tfmain() override;

    bool init();
    void Log(const QString &CName, const QString &Action) override;
    void LoadChannelRights() override;
    QString GetChannelValue(const QString &ChannelName, const QString &FieldName) override;
    void FilterCBTV();
    TPlayerSession *session() const { return FSession.get(); }
    TConverterQueue *converterQueue() const { return FQueue; }
    TFConverter *converter() const { return FConverter; }
    TfConvertDialog *convertDialog() const { return FConvertDialog; }
    void ConvertVideo(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                      const QDateTime &When, int SelStart, int SelDur);
    void acExtractVideoExecute(int tag);
    void acShowServerTimerStatusExecute();
    TfmSVDRStatus *svdrStatus() const { return FSVDRStatus; }
    TDayFileList *files() const { return FFiles; }

    // TSessionHost
    QString ChannelText() const override;
    QDateTime Now_() const override;
    QDateTime FileEnd(const QString &path) const override;
    bool FindFileInTime(const QString &timeText, QString &fileName, int &fileTime, bool showMessages) override;
    void ShowMessage(const QString &text) override;
    void SetCaption(const QString &text) override;
    void SetBusy(bool busy) override;

    QAction *action(const QString &name) const { return FActions.value(name); }
    const QList<QAction *> &actionList() const { return FActionList; }

    // Session fields set at start-up.
    int EPGAccessLevel = 0;
    int PPGAccessLevel = 0;
    int ShotAccessLevel = 0;
    QString SnapshotPath;
    QString CName;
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
    TVideoPanel *PGM1;
    QFrame *PGM2;
    QLabel *imgAnimator;
    TVUMeter *vumLeft;
    TVUMeter *vumRigth;
    QFrame *pMark;
    TMyTrackBar *tbPosition;
    QLabel *LTVCaption;
    QLabel *LCurrent;
    QLabel *lspeed;
    TMyTrackBar *tbspeed;
    QLabel *Lstart;
    QLabel *lDuration;
    QLabel *lEnd;
    QCheckBox *cbMuteAudio;
    TMyTrackBar *SoundLevel;
    QLabel *lVolume;
    QSplitter *Splitter1;
    QTabWidget *pc;
    QWidget *tsEPG, *tsFiles, *tsPPG, *tsPersonsShot;
    QToolButton *bbackward;
    QToolButton *bforward;
    TFilesPage *FilesPage;
    QTableView *dbgEPG;
    QTableView *dbgPPG;
    QMenu *pmMainMenue, *pmPG, *pmEPG, *pmPPG, *pmPersonShuts, *pmResizePVW;
    QMenu *Style1;
    QMenu *Extract1;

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
    bool CreateSession();
    void ConnectSession();
    void cbTVChange();
    void acLiveExecute();
    void acRecordExecute();
    void acShowFileExecute();
    void acHideExecute();
    void acShowFileInformationExecute();
    void ShowSidePage(QWidget *page);
    QAction *FModeBefore = nullptr;

    TMainContext FContext;
    TConfigFile FConfig;
    QHash<QString, QAction *> FActions;
    QList<QAction *> FActionList;
    QActionGroup *FModeGroup = nullptr;
    QActionGroup *FPageGroup = nullptr;
    QList<QSqlRecord> FChannelRows;
    TDayFileList *FFiles = nullptr;
    TfMediaInfo *FMediaInfo = nullptr;
    TConverterQueue *FQueue = nullptr;
    TFConverter *FConverter = nullptr;
    TfConvertDialog *FConvertDialog = nullptr;
    TfmSVDRStatus *FSVDRStatus = nullptr;
    std::unique_ptr<TPlayerSession> FSession;
    QTimer *FIdleTimer = nullptr;
    int FPcWidth = 327;
    bool FInitDone = false;
    bool FShownOnce = false;
    bool FClosed = false;
};
