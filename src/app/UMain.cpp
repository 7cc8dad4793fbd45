#include "UMain.h"
#include "Common.h"
#include "DateFunc.h"
#include "UAbout.h"
#include "UActionTable.h"
#include "UActionLog.h"
#include "UArchiveLocator.h"
#include "UChannelBox.h"
#include "UConvertDialog.h"
#include "UConverter.h"
#include "UConverterQueue.h"
#include "UDMCommon.h"
#include "UDateEntry.h"
#include "UDbChannelDirectory.h"
#include "UEPGTools.h"
#include "UFilesPage.h"
#include "UGLVideoPanel.h"
#include "UGuidePage.h"
#include "ULogin.h"
#include "UMainGuides.h"
#include "UMainCommands.h"
#include "UMediaInfoWindow.h"
#include "UMessages.h"
#include "UMyTrackBar.h"
#include "UNamed.h"
#include "UPictureLayout.h"
#include "UPipController.h"
#include "UPersonsShotPage.h"
#include "UPlatform.h"
#include "UPlayer.h"
#include "USnapshot.h"
#include "URegistry.h"
#include "UShares.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"
#include "VULevel.h"
#include "VUMeter.h"
#include "uSVDRStatus.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kApplicationTitle = u"Varnholt Viewer"_s;

const QString kNotAvailable = u"Not available yet"_s;
} // namespace

Tfmain::Tfmain(TMainContext context, QWidget *parent)
    : QMainWindow(parent)
    , FContext(context)
    , FDirectory(std::make_unique<TDbChannelDirectory>(context.DM))
    , FLocator(std::make_unique<TArchiveLocator>(*FDirectory, FileEndTimeOf(context.DM)))
{
    setObjectName(u"fmain"_s);
    setWindowTitle(u"Tessaly Viewer"_s);
    CreateActions();
    CreateControls();
    CreateMenus();
    CreatePip();
    ConnectActions();
    resize(832, 584);
    qApp->installEventFilter(this);
}

Tfmain::~Tfmain()
{
    FPip.reset();
    // Stops the players before the windows they draw into go.
    FSessionPIP.reset();
    FSession.reset();
    delete FConverter; // a window of its own, not a child
}

TDayFileList &Tfmain::files() const { return FLocator->DayList(); }

void Tfmain::CreateActions()
{
    for (const TActionDef &def : MainActionTable()) {
        auto *a = new QAction(QString::fromUtf8(def.Caption), this);
        a->setObjectName(QString::fromLatin1(def.Name));
        const QString hint = QString::fromUtf8(def.Hint);
        a->setStatusTip(hint);
        a->setToolTip(hint.isEmpty() ? a->text() : hint);
        if (*def.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut), QKeySequence::PortableText));
        a->setData(def.Tag);
        a->setProperty("tag", def.Tag);
        a->setProperty("category", QString::fromLatin1(def.Category));
        a->setCheckable(def.Checkable);
        addAction(a); // shortcuts work wherever the focus is in the window
        FActions.insert(a->objectName(), a);
        FActionList << a;
    }
    FModeGroup = new QActionGroup(this);
    FModeGroup->setExclusive(true);
    action(u"acLive"_s)->setActionGroup(FModeGroup);
    action(u"acRecord"_s)->setActionGroup(FModeGroup);
    action(u"acLive"_s)->setChecked(true);
    FModeBefore = action(u"acLive"_s);
}

void Tfmain::CreateControls()
{
    auto *toolBar = Named(new QToolBar(u"ToolBar1"_s, this), u"ToolBar1"_s);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, toolBar);
    sbTools = Named(new QToolButton(toolBar), u"sbTools"_s);
    sbTools->setText(u"\u2630"_s);
    sbTools->setToolTip(u"Tools"_s);
    sbTools->setPopupMode(QToolButton::InstantPopup);
    imgTV = Named(new QLabel(toolBar), u"imgTV"_s);
    imgTV->setFixedSize(30, 22);
    imgTV->setScaledContents(true);
    cbTV = Named(new TChannelBox(toolBar), u"cbTV"_s);
    sbPG = Named(new QToolButton(toolBar), u"sbPG"_s);
    sbPG->setFixedWidth(62);
    sbPG->setPopupMode(QToolButton::MenuButtonPopup);
    medate = Named(new TDateEntry(toolBar), u"medate"_s);
    btnAbout = Named(new QToolButton(toolBar), u"btnAbout"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{sbTools, imgTV, cbTV, sbPG, medate, btnAbout})
        toolBar->addWidget(w);
    CreatePictureArea();
    CreateSidePanel();
    Splitter1 = Named(new QSplitter(Qt::Horizontal, this), u"Splitter1"_s);
    Splitter1->addWidget(PMain);
    Splitter1->addWidget(pc);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    setCentralWidget(Splitter1);

    FQueue = new TConverterQueue(this);
    FConverter = new TFConverter(FContext.Store, *FQueue);
    FConvertDialog = new TfConvertDialog(FContext.Store, *FQueue, this, this);
    connect(FConvertDialog, &TfConvertDialog::jobQueued, FConverter, &TFConverter::ShowWindow);
    // Owned by the Extract dialog: shown from its modal session it must not be blocked by it.
    FSVDRStatus = new TfmSVDRStatus(FConvertDialog);
    FSVDRStatus->setWindowFlag(Qt::Window);
    FConvertDialog->SetSvdrStatus(FSVDRStatus);
    FEPGTools = new TEPGTools(FContext.DM, *FDirectory, *FLocator, this, [this] {
        // The picture's moment; the typed one while nothing plays.
        if (FSession && FSession->WallClock().isValid() && !FSession->CurrentFile().isEmpty())
            return FSession->WallClock();
        try {
            return medate->Moment();
        } catch (const EConvertError &) {
            return FContext.DM.Now_();
        }
    });
    // The export and the timeline take the rows of the EPG page's current filter.
    FEPGTools->SetSelection(
        [this] { return TEPGQuery{FContext.DM.unic(), FGuides->EPGPage()->CurrentStatement()}; });
    FIdleTimer = new QTimer(this);
    FIdleTimer->setInterval(100);
    connect(FIdleTimer, &QTimer::timeout, this, &Tfmain::ActionListUpdate);
}

void Tfmain::CreatePictureArea()
{
    PMain = Named(new QWidget(this), u"PMain"_s);
    PMain->setMinimumSize(100, 120);
    // The two panels share one area: one fills it, the other floats over it.
    auto *area = Named(new QWidget(PMain), u"PPicture"_s);
    area->setMinimumSize(64, 48);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    PGM1 = Named(new TVideoPanel(area), u"PGM1"_s);
    PGM1->setMinimumSize(16, 12);
    PGM1->setToolTip(u"Tessaly Viewer"_s);
    PGM1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The picture stays black whatever the style sheet says about widgets.
    PMain->setStyleSheet(u"#PGM1, #PGM2 { background-color: black; }"_s);
    PGM2 = Named(new TVideoPanel(PGM1->parentWidget()), u"PGM2"_s);
    PGM2->setMinimumSize(16, 12);
    PGM2->setContextMenuPolicy(Qt::CustomContextMenu);
    imgAnimator = Named(new QLabel(PGM1), u"imgAnimator"_s);
    imgAnimator->hide();
    vumLeft = Named(new TVUMeter(PMain), u"vumLeft"_s);
    vumRigth = Named(new TVUMeter(PMain), u"vumRigth"_s);
    for (TVUMeter *meter : {vumLeft, vumRigth}) {
        meter->setFixedWidth(15);
        meter->setMinimumHeight(20);
        meter->SetColorLow(QColor(0, 255, 0));
        meter->SetColorHi(QColor(255, 0, 0));
        meter->SetColorPick(Qt::yellow);
        meter->SetBackColor(Qt::black);
        meter->SetBarSize(4);
        meter->SetDBFS(48);
    }
    auto *pictureRow = new QHBoxLayout;
    pictureRow->setContentsMargins(0, 0, 0, 0);
    pictureRow->setSpacing(0);
    pictureRow->addWidget(PGM1->parentWidget(), 1);
    pictureRow->addWidget(vumLeft);
    pictureRow->addWidget(vumRigth);
    FBar = Named(new TTransportBar(PMain), u"TransportBar"_s);
    FBar->SetActions(action(u"ac10SecondBackward"_s), action(u"acPlayPause"_s), action(u"ac10SecForward"_s));
    tbPosition = FBar->tbPosition;
    tbspeed = FBar->tbspeed;
    SoundLevel = FBar->SoundLevel;
    cbMuteAudio = FBar->cbMuteAudio;
    LCurrent = FBar->LCurrent;
    auto *column = new QVBoxLayout(PMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(pictureRow, 1);
    column->addWidget(FBar);
}

void Tfmain::CreatePip()
{
    QAction *resize = pmResizePVW->findChild<QAction *>(u"miResizeMove"_s);
    FPicture = new TPictureLayout({this, PGM1->parentWidget(), PGM1, PGM2, FBar, {vumLeft, vumRigth}, pc, resize}, this);
    // Follows the main picture's moment instead of playing live.
    QAction *follow = pmResizePVW->addAction(u"Follow main time"_s);
    follow->setObjectName(u"miFollowMainTime"_s);
    follow->setCheckable(true);
    connect(follow, &QAction::toggled, this, [this](bool on) {
        if (FPip)
            FPip->SetFollowMainTime(on);
    });
    connect(action(u"acPlayPIP"_s), &QAction::triggered, this, [this] {
        SetMode(action(u"acPlayPIP"_s));
        if (FPip)
            FPip->PlayPIP(cbTV->SelectedChannel());
    });
    connect(action(u"acStopPIP"_s), &QAction::triggered, this, [this] {
        if (FPip)
            FPip->StopPIP();
    });
}

void Tfmain::CreateSidePanel()
{
    // Tabs hidden: the actions choose the page.
    pc = Named(new QTabWidget(this), u"pc"_s);
    pc->tabBar()->hide();
    auto addPage = [this](const QString &name, const QString &caption) {
        QWidget *page = Named(new QWidget(pc), name);
        new QVBoxLayout(page);
        pc->addTab(page, caption);
        return page;
    };
    tsEPG = addPage(u"tsEPG"_s, u"EPG"_s);
    tsFiles = addPage(u"tsFiles"_s, u"Files"_s);
    tsPPG = addPage(u"tsPPG"_s, u"PPG"_s);
    tsPersonsShot = addPage(u"tsPersonsShot"_s, u"Persons Shot"_s);
    FilesPage = Named(new TFilesPage(FLocator->DayList(), tsFiles), u"FilesPage"_s);
    tsFiles->layout()->addWidget(FilesPage);
    PersonsShotPage = Named(new TPersonsShotPage(
        TPersonsShotContext{FContext.DM, [this] { return cbTV->currentText(); },
                            [this](const QString &channel, const QString &field) { return GetChannelValue(channel, field); },
                            [this] { return medate->text(); }, [this] { return FContext.DM.Now_(); }},
        tsPersonsShot), u"PersonsShotPage"_s);
    tsPersonsShot->layout()->addWidget(PersonsShotPage);
    FGuides = new TMainGuides(*this, FContext.DM, [this] { return FContext.Login.UserID; });
    dbgEPG = FGuides->EPGPage()->grid;
    dbgPPG = FGuides->PPGPage()->grid;
    pc->hide();
}

void Tfmain::SetMode(QAction *modeAction)
{
    sbPG->setDefaultAction(modeAction);
    sbPG->setMenu(pmPG);
}

void Tfmain::ConnectActions()
{
    connect(action(u"acAbout"_s), &QAction::triggered, this, [this] { FContext.About.ShowFor(this, FActionList); });
    connect(action(u"acAlwaysOnTop"_s), &QAction::triggered, this, &Tfmain::acAlwaysOnTopExecute);
    connect(action(u"acClose"_s), &QAction::triggered, this, &QWidget::close);
    connect(action(u"acExitUser"_s), &QAction::triggered, this, &Tfmain::acExitUserExecute);
    for (const QString &name : {u"acLive"_s, u"acRecord"_s}) {
        QAction *a = action(name);
        connect(a, &QAction::toggled, this, [this, a](bool on) {
            if (on)
                SetMode(a);
        });
    }
    connect(action(u"acLive"_s), &QAction::triggered, this, &Tfmain::acLiveExecute);
    connect(action(u"acRecord"_s), &QAction::triggered, this, &Tfmain::acRecordExecute);
    connect(action(u"acShowFile"_s), &QAction::triggered, this, &Tfmain::acShowFileExecute);
    connect(action(u"acHide"_s), &QAction::triggered, this, &Tfmain::acHideExecute);
    connect(action(u"acShowPersonsShot"_s), &QAction::triggered, this, &Tfmain::acShowPersonsShotExecute);
    PersonsShotPage->BindActions(action(u"acNewPerson"_s), action(u"acAssignePerson"_s), pmPersonShuts);
    connect(PersonsShotPage, &TPersonsShotPage::playRequested, this, [this](const QString &channel, const QDateTime &moment) {
        if (!FSession || !FSession->PlayAt(channel, moment))
            return;
        medate->SetMoment(moment);
        GetChannelValue(channel, u"Record"_s);
        LoadChannelRights();
    });
    connect(action(u"acShowFileInformation"_s), &QAction::triggered, this, &Tfmain::acShowFileInformationExecute);
    for (const QString &name : {u"acExtractVideo"_s, u"acConvertMpeg2"_s, u"acConvertLibx264"_s,
                                u"acConvertN264"_s, u"acConvertmp3"_s}) {
        QAction *a = action(name);
        connect(a, &QAction::triggered, this, [this, a] { acExtractVideoExecute(a->property("tag").toInt()); });
    }
    connect(action(u"acShowConverterForm"_s), &QAction::triggered, FConverter, &TFConverter::ShowWindow);
    connect(action(u"acShowServerTimerStatus"_s), &QAction::triggered, this, &Tfmain::acShowServerTimerStatusExecute);
    connect(action(u"acExport2Excel"_s), &QAction::triggered, FEPGTools, &TEPGTools::acExport2ExcelExecute);
    connect(action(u"acShowInTimeLine"_s), &QAction::triggered, FEPGTools, &TEPGTools::acShowInTimeLineExecute);
    connect(FEPGTools, &TEPGTools::playedAt, medate, &TDateEntry::SetMoment);
    connect(action(u"acChangeSpeedUp"_s), &QAction::triggered, FBar, &TTransportBar::SpeedUp);
    connect(action(u"acChangeSpeeddown"_s), &QAction::triggered, FBar, &TTransportBar::SpeedDown);
    FGuides->Connect();
    // Commands of parts still to come do not pretend to work.
    for (QAction *a : std::as_const(FActionList)) {
        if (!IsActionBuilt(a->objectName())) {
            a->setEnabled(false);
            a->setToolTip(kNotAvailable);
            a->setStatusTip(kNotAvailable);
        }
    }
    connect(cbTV, &QComboBox::activated, this, &Tfmain::cbTVChange);
    connect(cbTV, &TChannelBox::enterPressed, this, [this] {
        if (QAction *a = sbPG->defaultAction())
            a->trigger();
    });
    connect(medate, &TDateEntry::enterPressed, action(u"acRecord"_s), &QAction::trigger);
    connect(FilesPage, &TFilesPage::playRequested, this, [this](const QString &path) {
        if (FSession)
            FSession->PlayFile(files().CurrentTV(), path);
    });
    // Live clips are recordings: the "Extract" item says so.
    connect(pmMainMenue, &QMenu::aboutToShow, this, [this] {
        Extract1->setTitle(FSession && FSession->Mode() == TSessionMode::Live ? u"Record"_s : u"Extract"_s);
    });
}

bool Tfmain::CreateSession(const QString &render)
{
    std::unique_ptr<TPlayer> player = FContext.CreatePlayer ? FContext.CreatePlayer() : nullptr;
    if (!player || !player->ok())
        return false;
    const bool opengl = ChooseRenderRouteHere(render).Route == TRenderRoute::OpenGL;
    if (opengl)
        UseOpenGLRoute(*player, *PGM1);
    FSession = std::make_unique<TPlayerSession>(std::move(player), *FLocator,
                                                [this] { return FContext.DM.Now_(); }, *this);
    FBar->Bind(FSession.get());
    BindVideoPanel(*FSession, *PGM1);
    FCommands = new TMainCommands(*this, [this] { return FContext.DM.Now_(); });
    FEPGTools->Bind(FSession.get(), tbPosition);
    ConnectSession();
    std::unique_ptr<TPlayer> second = FContext.CreatePlayer();
    if (!second || !second->ok())
        return false;
    second->SetVolume(0);
    if (opengl)
        UseOpenGLRoute(*second, *PGM2);
    FSessionPIP = std::make_unique<TPlayerSession>(std::move(second), *FLocator,
                                                   [this] { return FContext.DM.Now_(); }, *this);
    BindVideoPanel(*FSessionPIP, *PGM2);
    FPip = std::make_unique<TPipController>(*FSession, *FSessionPIP);
    connect(FPip.get(), &TPipController::mainChanged, this, &Tfmain::OnMainSessionChanged);
    connect(FPip.get(), &TPipController::levels, this, [this](double left, double right) {
        vumLeft->SetPosition(vumLeft->RawToDBFS(DbfsToMagnitude(left)));
        vumRigth->SetPosition(vumRigth->RawToDBFS(DbfsToMagnitude(right)));
    });
    FPicture->SetController(FPip.get());
    return true;
}

// After a swap the commands, the transport bar and the window's views serve the other
// session. Every connection to the main session is made in ConnectSession, so that it
// moves with it.
void Tfmain::OnMainSessionChanged()
{
    TPlayerSession *old = FSession.get();
    for (QAction *a : std::as_const(FActionList))
        disconnect(a, nullptr, old, nullptr);
    disconnect(old, nullptr, this, nullptr);
    disconnect(old, nullptr, medate, nullptr);
    std::swap(FSession, FSessionPIP);
    FBar->Bind(FSession.get());
    ConnectSession();
    ShowMode(FSession->Mode());
}

void Tfmain::ConnectSession()
{
    TPlayerSession *s = FSession.get();
    connect(action(u"acPlayPause"_s), &QAction::triggered, s, &TPlayerSession::TogglePause);
    connect(action(u"acMarkIn"_s), &QAction::triggered, s, &TPlayerSession::SetMarkIn);
    connect(action(u"acMarkOut"_s), &QAction::triggered, s, &TPlayerSession::SetMarkOut);
    for (const QString &name : {u"ac1Framebackward"_s, u"ac1secBackward"_s, u"ac10SecondBackward"_s,
                                u"ac1FrameForward"_s, u"ac1secForward"_s, u"ac10SecForward"_s}) {
        QAction *a = action(name);
        connect(a, &QAction::triggered, s, [this, s, a] {
            medate->setFocus();
            s->Step(a->property("tag").toInt());
        });
    }
    connect(s, &TPlayerSession::modeChanged, this, &Tfmain::ShowMode);
    connect(s, &TPlayerSession::sourceChanged, this, &Tfmain::ShowTitle);
    connect(s, &TPlayerSession::message, this, &Tfmain::ShowMessage);
    connect(s, &TPlayerSession::busyChanged, this, &Tfmain::SetBusy);
    connect(s, &TPlayerSession::archiveStartsLater, medate, &TDateEntry::SetMoment);
    connect(s, &TPlayerSession::ticked, this, [this, s] {
        // "Rec" from live starts one minute behind, unless the operator typed a moment.
        if (s->Mode() == TSessionMode::Live && !medate->hasFocus() && !medate->isModified())
            medate->SetMoment(s->WallClock().addMSecs(-60000));
    });
}

// The mode button and the channel box follow what the session plays.
void Tfmain::ShowMode(TSessionMode mode)
{
    QAction *a = action(mode == TSessionMode::Live ? u"acLive"_s : u"acRecord"_s);
    a->setChecked(true);
    SetMode(a);
    FModeBefore = a;
    if (!FSession->Channel().isEmpty() && cbTV->currentText() != FSession->Channel())
        cbTV->SelectChannel(FSession->Channel());
    ShowTitle();
}

void Tfmain::ShowTitle()
{
    if (FSession && FSession->Mode() == TSessionMode::Archive && FSession->StreamStart().isValid())
        setWindowTitle(DateTimeToDisplayStr(FSession->StreamStart()));
    else
        setWindowTitle(FTitle);
}

bool Tfmain::init()
{
    FConfig.Open(FContext.ConfigPath);
    const TStartupSettings settings = TStartupSettings::Read(FConfig);
    if (!FContext.DM.Init(ConnectionSettingsFrom(settings)))
        return false;
    RestoreUserValues();
    // The login; no login, no session.
    if (!FContext.Login.DoLogin(1, 3))
        return false;
    StartActionLog();
    Log(QString(), u"Login"_s);
    // Access levels from the row the login left in the scratch query.
    const TAccessLevels levels = ReadAccessLevels(FContext.DM);
    EPGAccessLevel = levels.EPGAccessLevel;
    PPGAccessLevel = levels.PPGAccessLevel;
    ShotAccessLevel = levels.ShotAccessLevel;
    FDirectory->Load(FContext.Login.UserID);
    cbTV->SetChannels(FDirectory->Channels());
    // The channel of the last session, when the user still has it.
    const QString defaultTV = FContext.Store.ReadString(u"DefaultTV"_s, QString());
    if (!cbTV->SelectChannel(defaultTV))
        cbTV->setEditText(QString());
    SnapshotPath = settings.SnapshotPath;
    if (!SnapshotPath.endsWith(u'/'))
        SnapshotPath += u'/';
    QDir().mkpath(SnapshotPath);
    ConnectConfiguredShares(FConfig);
    // Running as another account: not available on this platform, said as the system does.
    if (!settings.Impersonate.isEmpty()
        && !ImpersonateUser(settings.ImpersonateAccount, settings.ImpersonatePassword))
        TMessages::ShowError(this, u"can not logged in to "_s + settings.Impersonate);
    SetShamsiMode(settings.ShamsiMode);
    PersonsShotPage->Init(settings.SnapShotsLocal, settings.SnapShotsNetwork);
    medate->SetMoment(FContext.DM.Now_());
    LCurrent->setText(medate->text().replace(medate->text().indexOf(u' '), 1, u'\n'));
    FTitle = kApplicationTitle + u" Version "_s + GetFileVersion();
    setWindowTitle(FTitle);
    ApplyGridWidths();
    // The media libraries: the player engine. The bar shows the new session's volume, so
    // the stored values are taken first; the volume before the mute, since changing the
    // volume un-mutes.
    const int volume = SoundLevel->value();
    const bool muted = cbMuteAudio->isChecked();
    if (!CreateSession(settings.Render))
        return false;
    FCommands->OpenCommandPort(settings);
    FConverter->Init(FConfig, this);
    FSession->SetVolume(volume);
    FSession->SetMute(muted);
    FInitDone = true;
    acAlwaysOnTopExecute();
    FIdleTimer->start();
    ActionListUpdate();
    return true;
}

void Tfmain::ApplyGridWidths()
{
    static const int kEPG[] = {170, 48, 60, 72, 60};
    static const int kPPG[] = {150, 150, 72, 60, 60};
    for (int i = 0; i < 5; ++i) {
        dbgEPG->setColumnWidth(i, kEPG[i]);
        dbgPPG->setColumnWidth(i, kPPG[i]);
    }
}

void Tfmain::ActionListUpdate()
{
    auto enable = [this](const QString &name, bool on) {
        QAction *a = action(name);
        a->setEnabled(on && IsActionBuilt(name));
    };
    enable(u"acNewEPG"_s, EPGAccessLevel == 2);
    enable(u"acEditEPG"_s, EPGAccessLevel == 2);
    enable(u"acNewPPG"_s, PPGAccessLevel == 2);
    enable(u"acEditPPG"_s, PPGAccessLevel == 2);
    // Labelling needs a hit to label.
    const bool hit = PersonsShotPage->CurrentHit().has_value();
    enable(u"acNewPerson"_s, ShotAccessLevel == 2 && hit);
    enable(u"acAssignePerson"_s, ShotAccessLevel == 2 && hit);
    enable(u"acShowEPG"_s, EPGAccessLevel > 0);
    enable(u"acShowPPG"_s, PPGAccessLevel > 0);
    enable(u"acShowPersonsShot"_s, ShotAccessLevel > 0);
    const bool playing = FSession && !FSession->CurrentFile().isEmpty();
    for (const QString &name : {u"ac10SecForward"_s, u"acMarkIn"_s, u"acMarkOut"_s,
                                u"acShowFileInformation"_s, u"acCopyLink2ClipBrd"_s})
        enable(name, playing);
    enable(u"acPlayPIP"_s, FPip && FPip->CanPlayPIP());
    enable(u"acStopPIP"_s, FPip && FPip->CanStopPIP());
    const bool epgPageShown = pc->isVisible() && pc->currentWidget() == tsEPG;
    enable(u"acExport2Excel"_s, EPGAccessLevel == 2 && epgPageShown);
    enable(u"acShowInTimeLine"_s, EPGAccessLevel > 0);
}

// Rows the database cannot take wait in order (on disk too) and are written when it
// answers again: playback goes on meanwhile, and the operator is told once.
void Tfmain::StartActionLog()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + u"/.local/state"_s;
    FActionLog = std::make_unique<TActionLog>(FContext.DM, FContext.Login.UserID, ComputerName(),
                                              state + u"/tessaly"_s);
    // Told from inside a database call: shown once that call is over.
    connect(FActionLog.get(), &TActionLog::rowsKept, this, &Tfmain::ShowMessage, Qt::QueuedConnection);
    connect(FActionLog.get(), &TActionLog::rowsWritten, this, &Tfmain::ShowMessage, Qt::QueuedConnection);
}

void Tfmain::Log(const QString &CName, const QString &Action)
{
    if (FActionLog)
        FActionLog->Write(CName, Action);
}

void Tfmain::LoadChannelRights()
{
    const TChannelRights rights = FDirectory->Rights(ChannelID);
    AllowRecord = rights.AllowRecord;
    AllowServerRecord = rights.AllowServerRecord;
    AllowHiResRecord = rights.AllowHiResRecord;
}

QString Tfmain::GetChannelValue(const QString &ChannelName, const QString &FieldName)
{
    const std::optional<TChannel> channel = FDirectory->Find(ChannelName);
    if (!channel)
        return {};
    ChannelID = channel->ID;
    if (ChannelID <= 0) {
        ShowMessage(u"Please select a channel"_s);
        return {};
    }
    return channel->Value(FieldName);
}

void Tfmain::acAlwaysOnTopExecute()
{
    const bool onTop = action(u"acAlwaysOnTop"_s)->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(FConverter), static_cast<QWidget *>(FConvertDialog), static_cast<QWidget *>(this)}) {
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
            continue;
        const bool shown = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            w->show();
    }
}

void Tfmain::acExitUserExecute()
{
    FContext.Login.EUserName->clear();
    FContext.Login.EPassWord->clear();
    close();
}

void Tfmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FShownOnce && FInitDone) {
        FShownOnce = true;
        QTimer::singleShot(0, this, &Tfmain::FormShow);
    }
}

void Tfmain::FormShow()
{
    if (cbTV->currentIndex() >= 0) {
        cbTVChange();
        action(u"acLive"_s)->trigger();
    }
    raise();
    activateWindow();
    cbTV->setFocus();
}

void Tfmain::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    FormClose();
    if (FConverter->Inited())
        FConverter->Deinit();
    event->accept();
}

void Tfmain::FormCloseQuery()
{
    if (FSession)
        FSession->Stop();
    if (FSessionPIP)
        FSessionPIP->Stop();
}

void Tfmain::FormClose()
{
    if (FClosed || !FInitDone)
        return;
    FClosed = true;
    FIdleTimer->stop();
    FConfig.Free();
    SaveUserValues();
    Log(QString(), u"LogOut"_s);
}

bool Tfmain::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees keys before its controls: a shortcut of the action list wins over
    // an edit's own use of the same key, except Copy in a field with a selection.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto *edit = qobject_cast<const QLineEdit *>(watched);
        if (key->matches(QKeySequence::Copy) && edit && edit->hasSelectedText())
            return QMainWindow::eventFilter(watched, event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *a : std::as_const(FActionList))
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed)
                return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfmain::ShowMessage(const QString &text) { TMessages::ShowMessage(this, text); }

void Tfmain::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Tfmain::cbTVChange()
{
    const QString base = QDir(QCoreApplication::applicationDirPath()).filePath(u"Images/"_s + cbTV->currentText());
    QString logo = base + u".png"_s;
    QPixmap pixmap;
    if (!cbTV->currentText().isEmpty() && FindExistingFile(logo, u".jpg;.bmp;.ico;"_s))
        pixmap.load(logo);
    imgTV->setPixmap(pixmap);
}

void Tfmain::acLiveExecute()
{
    // A command that does not start leaves the mode button as it was.
    auto restore = qScopeGuard([this] {
        if (FModeBefore)
            FModeBefore->setChecked(true);
    });
    const QString channel = cbTV->SelectedChannel();
    if (!FSession || channel.isEmpty())
        return;
    CName = channel;
    medate->setModified(false); // the entry follows live again
    if (FSession->PlayLive(channel))
        restore.dismiss();
}

void Tfmain::acRecordExecute()
{
    auto restore = qScopeGuard([this] {
        if (FModeBefore)
            FModeBefore->setChecked(true);
    });
    const QDateTime moment = medate->Moment(); // a text that is no moment says so and changes nothing
    const QString channel = cbTV->SelectedChannel();
    if (!FSession || channel.isEmpty())
        return;
    if (!FSession->PlayAt(channel, moment))
        return;
    restore.dismiss();
    GetChannelValue(channel, u"Record"_s);
    LoadChannelRights();
}

void Tfmain::ShowSidePage(QWidget *page)
{
    pc->setCurrentWidget(page);
    if (!pc->isVisible()) {
        pc->show();
        const int total = Splitter1->width();
        Splitter1->setSizes({std::max(100, total - FPcWidth), FPcWidth});
    }
}

void Tfmain::acShowFileExecute()
{
    CName = cbTV->currentText();
    GetChannelValue(CName, u"Record"_s);
    LoadChannelRights();
    ShowSidePage(tsFiles);
    const QString channel = cbTV->SelectedChannel();
    if (channel.isEmpty())
        return;
    QString message;
    FLocator->LoadDay(channel, medate->Moment(), false, message);
    if (!message.isEmpty())
        ShowMessage(message);
}

void Tfmain::acShowPersonsShotExecute()
{
    ShowSidePage(tsPersonsShot);
    if (!cbTV->SelectedChannel().isEmpty())
        PersonsShotPage->OpenPersonsShot();
}

void Tfmain::acHideExecute()
{
    if (pc->isVisible())
        FPcWidth = pc->width();
    pc->hide();
    if (auto *item = pmPG->findChild<QAction *>(u"miHide"_s))
        item->setChecked(true);
}

void Tfmain::acShowFileInformationExecute()
{
    if (!FSession || FSession->CurrentFile().isEmpty())
        return;
    if (!FMediaInfo)
        FMediaInfo = new TfMediaInfo(this);
    const QString source = FSession->Mode() == TSessionMode::Archive ? FSession->PictureChunk() : FSession->CurrentFile();
    FMediaInfo->ShowFor(source, [this](const QString &reason) { ShowMessage(reason); });
}

void Tfmain::ConvertVideo(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                          const QDateTime &When, int SelStart, int SelDur)
{
    GetChannelValue(CurrentTV, u"Record"_s); // the rights are those of this channel
    LoadChannelRights();
    FConvertDialog->DoActive(CopyMode, CurrentTV, CurrentMedia, When, SelStart, SelDur, AllowRecord,
                             AllowServerRecord, AllowHiResRecord);
}

void Tfmain::acExtractVideoExecute(int tag)
{
    if (!FSession || FSession->CurrentFile().isEmpty())
        return;
    const QString channel = FSession->Channel().isEmpty() ? cbTV->currentText() : FSession->Channel();
    if (FSession->Mode() == TSessionMode::Live) {
        int duration = 300;
        try {
            duration = FConvertDialog->DurationSeconds(); // the last duration used
        } catch (const EConvertError &) {
        }
        ConvertVideo(tag, channel, FSession->CurrentFile(), FContext.DM.Now_(), -1, duration);
        return;
    }
    const int markIn = FSession->SelStart();
    const int markOut = FSession->SelEnd();
    if (markOut <= markIn) {
        ShowMessage(u"Mark Out is not after Mark In: there is no clip to extract."_s);
        return;
    }
    ConvertVideo(tag, channel, FSession->ChunkList(), FContext.DM.Now_(), markIn / 1000, (markOut - markIn) / 1000);
}

void Tfmain::acShowServerTimerStatusExecute()
{
    const QString media = FSession ? FSession->CurrentFile() : QString();
    GetChannelValue(cbTV->currentText(), u"Url"_s); // the rights are those of this channel
    LoadChannelRights();
    if (!AllowServerRecord || !FSVDRStatus->ShowFor(media))
        ShowMessage(u"You dont have permision for see Server status!"_s);
}
