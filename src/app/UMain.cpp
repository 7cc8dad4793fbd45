/*
 * The main window: the constructor builds its actions from the table, then its controls, menus and
 * picture-in-picture, and connects them. init() then reads the configuration, opens the database,
 * logs in, loads the channels and creates the two player sessions, and only after that do the
 * commands, day views and playback connections exist. Commands act on whichever session fills the
 * picture area, as FMainPicture reports it; FMainPicture's signals come back to update the mode
 * button, title, channel box, meters and start hint. FInitDone blocks first-show and close
 * handling until init has succeeded, and closing runs FormCloseQuery, then FormClose, then the
 * converter's shutdown.
 */
#include "UMain.h"
#include "Common.h"
#include "DateFunc.h"
#include "UAbout.h"
#include "UActionTable.h"
#include "ULog.h"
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
#include "UMainPicture.h"
#include "UKeyReleaseGuard.h"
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
#include "ULoudnessReadout.h"
#include "UMainDayViews.h"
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
#include <QStatusBar>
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

// The tool tip and status tip given to every action whose name IsActionBuilt rejects.
const QString kNotAvailable = u"Not available yet"_s;
} // namespace

// FLocator is handed *FDirectory, so FDirectory has to exist before it.
Tfmain::Tfmain(TMainContext context, QWidget *parent)
    : QMainWindow(parent)
    , FContext(context)
    , FDirectory(std::make_unique<TDbChannelDirectory>(context.DM))
    , FLocator(std::make_unique<TArchiveLocator>(*FDirectory, FileEndTimeOf(context.DM)))
{
    setObjectName(u"fmain"_s);
    // Shown only until init replaces it with FTitle, the application name plus the file version.
    setWindowTitle(u"Tessaly Viewer"_s);
    // CreateActions goes first because every later step looks its actions up by name through
    // action(). ConnectActions comes after the controls and menus because it connects to them.
    CreateActions();
    CreateControls();
    CreateMenus();
    CreatePip();
    ConnectActions();
    resize(832, 584);
    // An application-wide filter is what lets eventFilter see ShortcutOverride for every widget in
    // the window. The destructor removes it, so the deleted window is never called.
    qApp->installEventFilter(this);
    new TKeyReleaseGuard(this);
}

Tfmain::~Tfmain()
{
    qApp->removeEventFilter(this);
    // Stops the players before the windows they draw into go.
    FMainPicture->Release();
    delete FConverter; // a window of its own, not a child
}

TPlayerSession *Tfmain::session() const { return FMainPicture->Session(); }

TDayFileList &Tfmain::files() const { return FLocator->DayList(); }

void Tfmain::CreateActions()
{
    // FActions maps each object name to its action for action(). FActionList keeps the table order
    // for the About list, the built check and shortcut matching.
    for (const TActionDef &def : MainActionTable()) {
        auto *a = new QAction(QString::fromUtf8(def.Caption), this);
        a->setObjectName(QString::fromLatin1(def.Name));
        const QString hint = QString::fromUtf8(def.Hint);
        a->setStatusTip(hint);
        a->setProperty(TFAbout::HintProperty, hint); // the About list's text, whatever the tips say later
        // An empty hint falls back to the caption, so acCompareEPGs gets "Compare EPGs" as its
        // tip.
        a->setToolTip(hint.isEmpty() ? a->text() : hint);
        // An empty shortcut text leaves the action without a key. PortableText parses texts such
        // as "Ctrl+," the same way on every platform.
        if (*def.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut), QKeySequence::PortableText));
        a->setData(def.Tag);
        // Stored again as a property because the convert and step handlers read property("tag").
        a->setProperty("tag", def.Tag);
        a->setProperty("category", QString::fromLatin1(def.Category));
        a->setCheckable(def.Checkable);
        addAction(a); // shortcuts work wherever the focus is in the window
        FActions.insert(a->objectName(), a);
        FActionList << a;
    }
    // Live and Rec exclude each other. Live starts checked and becomes FModeBefore, so the first
    // command that fails to start falls back to Live.
    FModeGroup = new QActionGroup(this);
    FModeGroup->setExclusive(true);
    action(u"acLive"_s)->setActionGroup(FModeGroup);
    action(u"acRecord"_s)->setActionGroup(FModeGroup);
    action(u"acLive"_s)->setChecked(true);
    FModeBefore = action(u"acLive"_s);
}

void Tfmain::SetMode(QAction *modeAction)
{
    // Clicking the mode button re-runs the current mode's command, and its drop-down stays pmPG
    // whichever mode is shown.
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
        // Only the action being switched on matters; the one the group switches off sends
        // toggled(false), which is ignored here.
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
    connect(PersonsShotPage, &TPersonsShotPage::playRequested, FMainPicture, &TMainPicture::PlayAt);
    connect(action(u"acShowFileInformation"_s), &QAction::triggered, this, &Tfmain::acShowFileInformationExecute);
    for (const QString &name : {u"acExtractVideo"_s, u"acConvertMpeg2"_s, u"acConvertLibx264"_s,
                                u"acConvertN264"_s, u"acConvertmp3"_s}) {
        QAction *a = action(name);
        // All five share one handler and pass their row's tag as the format.
        connect(a, &QAction::triggered, this, [this, a] { acExtractVideoExecute(a->property("tag").toInt()); });
    }
    connect(action(u"acShowConverterForm"_s), &QAction::triggered, FConverter, &TFConverter::ShowWindow);
    connect(action(u"acShowServerTimerStatus"_s), &QAction::triggered, this, &Tfmain::acShowServerTimerStatusExecute);
    connect(action(u"acExport2Excel"_s), &QAction::triggered, FEPGTools, &TEPGTools::acExport2ExcelExecute);
    connect(action(u"acShowInTimeLine"_s), &QAction::triggered, FEPGTools, &TEPGTools::acShowInTimeLineExecute);
    connect(action(u"acChangeSpeedUp"_s), &QAction::triggered, FBar, &TTransportBar::SpeedUp);
    connect(action(u"acChangeSpeeddown"_s), &QAction::triggered, FBar, &TTransportBar::SpeedDown);
    FGuides->Connect(pmEPG, pmPPG);
    // Commands of parts still to come do not pretend to work.
    for (QAction *a : std::as_const(FActionList)) {
        // This runs after every connection, so an unbuilt action stays connected but disabled.
        // ActionListUpdate also ANDs each state with IsActionBuilt, so no later update turns one
        // back on.
        if (!IsActionBuilt(a->objectName())) {
            a->setEnabled(false);
            a->setToolTip(kNotAvailable);
            a->setStatusTip(kNotAvailable);
        }
    }
    for (TVideoPanel *panel : {PGM1, PGM2})
        connect(panel, &TVideoPanel::resized, this, [this] {
            // The hint's geometry depends on the panel's size, so it is laid out again whenever a
            // panel resizes while it shows.
            if (lStartHint->isVisible())
                ShowStartHint();
        });
    // The logo follows the box, also when a play or a swap selects the channel.
    connect(cbTV, &QComboBox::currentIndexChanged, this, &Tfmain::cbTVChange);
    connect(cbTV, &TChannelBox::enterPressed, this, [this] {
        // Enter in the channel box runs the mode the button shows: Live plays live, and Rec plays
        // the archive at the date entry's moment.
        if (QAction *a = sbPG->defaultAction())
            a->trigger();
    });
    connect(medate, &TDateEntry::enterPressed, action(u"acRecord"_s), &QAction::trigger);
    connect(FilesPage, &TFilesPage::playRequested, this, [this](const QString &path) {
        FMainPicture->PlayFile(files().CurrentTV(), path);
    });
    // Live clips are recordings: the "Extract" item says so.
    connect(pmMainMenue, &QMenu::aboutToShow, this, [this] {
        Extract1->setTitle(session() && session()->Mode() == TSessionMode::Live ? u"Record"_s : u"Extract"_s);
    });
}

// Returns false as soon as either player cannot be made or is not ok, and any session already
// built is freed when the unique_ptr array goes. Index 0 draws into PGM1 and index 1 into PGM2,
// and both use the render route chosen once here.
bool Tfmain::CreateSession(const QString &render)
{
    const bool opengl = ChooseRenderRouteHere(render).Route == TRenderRoute::OpenGL;
    std::unique_ptr<TPlayerSession> sessions[2];
    TVideoPanel *panels[2] = {PGM1, PGM2};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<TPlayer> player = FContext.CreatePlayer ? FContext.CreatePlayer() : nullptr;
        if (!player || !player->ok())
            return false;
        if (i == 1)
            player->SetVolume(0); // the picture-in-picture is silent
        if (opengl)
            UseOpenGLRoute(*player, *panels[i]);
        sessions[i] = std::make_unique<TPlayerSession>(std::move(player), *FLocator,
                                                       [this] { return FContext.DM.Now_(); }, *this);
        BindVideoPanel(*sessions[i], *panels[i]);
    }
    // Connected before the sessions are handed over, so any mainChanged raised from then on, swaps
    // included, rebinds the bar, the guide tools and the mode button to the new main session.
    connect(FMainPicture, &TMainPicture::mainChanged, this, [this](TPlayerSession *s) {
        FBar->Bind(s);
        FLoudness->Clear(); // the new main picture's values follow
        FEPGTools->Bind(s, FBar->tbPosition);
        ShowMode(s->Mode());
    });
    FMainPicture->SetSessions(std::move(sessions[0]), std::move(sessions[1]));
    FPicture->SetController(FMainPicture->Pip());
    // FCommands and FDayViews exist only after this point, which is why init opens the command
    // port only once CreateSession has succeeded.
    FCommands = new TMainCommands(TMainCommands::TParts{
        this, *FMainPicture, *FPicture, cbTV, imgAnimator, FBar->LCurrent, [this] { return SnapshotPath; },
        [this] { return FContext.DM.Now_(); }});
    FDayViews = new TMainDayViews(
        TMainDayViews::TParts{this, *FMainPicture, *FLocator, *FDirectory, FContext.DM, FContext.ConfigPath,
                              [this] { return cbTV->currentText(); },
                              [this] {
                                  const QDateTime at = medate->Moment();
                                  // When the entry's text is no valid moment, the day views fall
                                  // back to today's date by the database clock.
                                  return at.isValid() ? at.date() : FContext.DM.Now_().date();
                              }},
        this);
    connect(action(u"acShowHealthDay"_s), &QAction::triggered, FDayViews, &TMainDayViews::ShowHealth);
    connect(action(u"acShowLoudnessDay"_s), &QAction::triggered, FDayViews, &TMainDayViews::ShowLoudness);
    // ConnectPlayback comes last, once FMainPicture has sessions to report.
    ConnectPlayback();
    return true;
}

// The commands act on the session that fills the picture area when they run, and the
// window follows the main session's signals through its owner, across swaps.
void Tfmain::ConnectPlayback()
{
    connect(action(u"acPlayPause"_s), &QAction::triggered, this, [this] { session()->TogglePause(); });
    connect(action(u"acMarkIn"_s), &QAction::triggered, this, [this] { session()->SetMarkIn(); });
    connect(action(u"acMarkOut"_s), &QAction::triggered, this, [this] { session()->SetMarkOut(); });
    for (const QString &name : {u"ac1Framebackward"_s, u"ac1secBackward"_s, u"ac10SecondBackward"_s,
                                u"ac1FrameForward"_s, u"ac1secForward"_s, u"ac10SecForward"_s}) {
        QAction *a = action(name);
        connect(a, &QAction::triggered, this, [this, a] {
            // Focusing the date entry also stops the live tick handler from overwriting the moment
            // while the operator steps.
            medate->setFocus();
            // The tag is in frames, so -250 steps ten seconds back at 25 frames per second.
            session()->Step(a->property("tag").toInt());
        });
    }
    TMainPicture *picture = FMainPicture;
    connect(picture, &TMainPicture::modeChanged, this, &Tfmain::ShowMode);
    connect(picture, &TMainPicture::modeChanged, this, &Tfmain::ShowStartHint);
    connect(picture, &TMainPicture::sourceChanged, this, &Tfmain::ShowTitle);
    connect(picture, &TMainPicture::message, this, &Tfmain::ShowMessage);
    connect(picture, &TMainPicture::busyChanged, this, &Tfmain::SetBusy);
    connect(picture, &TMainPicture::archiveStartsLater, medate, &TDateEntry::SetMoment);
    connect(picture, &TMainPicture::ticked, this, [this] {
        // "Rec" from live starts one minute behind, unless the operator typed a moment.
        const TPlayerSession *s = session();
        // With a live wall clock of 12:00:00 the entry shows 11:59:00. It stays untouched while it
        // has focus or holds an edited text.
        if (s->Mode() == TSessionMode::Live && !medate->hasFocus() && !medate->isModified())
            medate->SetMoment(s->WallClock().addMSecs(-60000));
    });
    connect(picture, &TMainPicture::levels, this, [this](double left, double right) {
        // Levels arrive in dBFS and go through DbfsToMagnitude and each meter's own RawToDBFS to
        // reach the meter's scale.
        vumLeft->SetPosition(vumLeft->RawToDBFS(DbfsToMagnitude(left)));
        vumRigth->SetPosition(vumRigth->RawToDBFS(DbfsToMagnitude(right)));
    });
    connect(picture, &TMainPicture::loudness, FLoudness, &TLoudnessReadout::SetValues);
}

// The mode button and the channel box follow what the session plays.
void Tfmain::ShowMode(TSessionMode mode)
{
    QAction *a = action(mode == TSessionMode::Live ? u"acLive"_s : u"acRecord"_s);
    a->setChecked(true);
    SetMode(a);
    // Remembered so that a later command which fails to start puts the button back on this mode.
    FModeBefore = a;
    const QString channel = session()->Channel();
    // An empty channel leaves the box as it is. Selecting the channel fires currentIndexChanged,
    // which loads its logo.
    if (!channel.isEmpty() && cbTV->currentText() != channel)
        cbTV->SelectChannel(channel);
    ShowTitle();
}

void Tfmain::ShowTitle()
{
    const TPlayerSession *s = session();
    // An archive with a known stream start shows that start in the title. Anything else shows
    // FTitle.
    if (s && s->Mode() == TSessionMode::Archive && s->StreamStart().isValid())
        setWindowTitle(DateTimeToDisplayStr(s->StreamStart()));
    else
        setWindowTitle(FTitle);
}

// Each step depends on the one before it, and the first failure returns false. FInitDone is set
// only at the end, so showEvent and FormClose do nothing until init has fully succeeded.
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
    // An unknown or empty stored channel leaves the box with no selection and an empty text, which
    // is one condition for the start hint.
    if (!cbTV->SelectChannel(defaultTV))
        cbTV->setEditText(QString());
    SnapshotPath = settings.SnapshotPath;
    // A trailing slash is added because snapshot names are appended directly, so "/data/snaps"
    // becomes "/data/snaps/".
    if (!SnapshotPath.endsWith(u'/'))
        SnapshotPath += u'/';
    QDir().mkpath(SnapshotPath);
    // The shares are logged on to in the background; the status line says what is pending.
    auto *shares = new TShareLogons(this);
    connect(shares, &TShareLogons::statusText, this, [this](const QString &text) {
        // Messages starting "Connecting" stay until the next one replaces them; all others clear
        // after 10 seconds.
        statusBar()->showMessage(text, text.startsWith(u"Connecting"_s) ? 0 : 10000);
    });
    shares->Start(FConfig);
    // Running as another account: not available on this platform, said as the system does.
    if (!settings.Impersonate.isEmpty()
        && !ImpersonateUser(settings.ImpersonateAccount, settings.ImpersonatePassword))
        TMessages::ShowError(this, u"can not logged in to "_s + settings.Impersonate);
    SetShamsiMode(settings.ShamsiMode);
    PersonsShotPage->Init(settings.SnapShotsLocal, settings.SnapShotsNetwork);
    medate->SetMoment(FContext.DM.Now_());
    // The first space in the entry's text becomes a line break, putting the date above the time in
    // the label.
    FBar->LCurrent->setText(medate->text().replace(medate->text().indexOf(u' '), 1, u'\n'));
    FTitle = kApplicationTitle + u" Version "_s + GetFileVersion();
    setWindowTitle(FTitle);
    // The media libraries: the player engine. The bar shows the new session's volume, so
    // the stored values are taken first; the volume before the mute, since changing the
    // volume un-mutes.
    const int volume = FBar->SoundLevel->value();
    const bool muted = FBar->cbMuteAudio->isChecked();
    if (!CreateSession(settings.Render))
        return false;
    FCommands->OpenCommandPort(settings);
    FConverter->Init(FConfig, this);
    session()->SetVolume(volume);
    session()->SetMute(muted);
    FInitDone = true;
    // Applies the checked state of acAlwaysOnTop now that the converter, the convert dialog and
    // this window all exist.
    acAlwaysOnTopExecute();
    FIdleTimer->start();
    // Sets the enabled states from the access levels just read, now that the sessions exist.
    ActionListUpdate();
    return true;
}

void Tfmain::ActionListUpdate()
{
    // Every state is ANDed with IsActionBuilt. With EPGAccessLevel 1, for example, acShowEPG and
    // acShowInTimeLine are on, while New EPG, Edit EPG and Export stay off.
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
    const bool playing = FMainPicture->Playing();
    for (const QString &name : {u"ac10SecForward"_s, u"acMarkIn"_s, u"acMarkOut"_s,
                                u"acShowFileInformation"_s, u"acCopyLink2ClipBrd"_s})
        enable(name, playing);
    const TPipController *pip = FMainPicture->Pip();
    enable(u"acPlayPIP"_s, pip && pip->CanPlayPIP());
    enable(u"acStopPIP"_s, pip && pip->CanStopPIP());
    // Export works on the EPG page, so it needs that page both visible and current.
    const bool epgPageShown = pc->isVisible() && pc->currentWidget() == tsEPG;
    enable(u"acExport2Excel"_s, EPGAccessLevel == 2 && epgPageShown);
    enable(u"acShowInTimeLine"_s, EPGAccessLevel > 0);
}

// Rows the database cannot take wait in order (on disk too) and are written when it
// answers again: playback goes on meanwhile, and the operator is told once.
void Tfmain::StartActionLog()
{
    // An unset XDG_STATE_HOME falls back to ~/.local/state, and the log is kept under its
    // "tessaly" folder.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + u"/.local/state"_s;
    FActionLog = std::make_unique<TActionLog>(FContext.DM, FContext.Login.UserID, ComputerName(),
                                              state + u"/tessaly"_s);
    // Told from inside a database call: shown once that call is over.
    // A database outage is told in the status line: a box would take the operator's keys
    // while the picture plays on, and no log row is lost meanwhile.
    connect(FActionLog.get(), &TActionLog::rowsKept, this, [this](const QString &text) { ShowStatus(text, 0); },
            Qt::QueuedConnection);
    connect(FActionLog.get(), &TActionLog::rowsWritten, this,
            [this](const QString &text) { ShowStatus(text, 30000); }, Qt::QueuedConnection);
}

void Tfmain::Log(const QString &CName, const QString &Action)
{
    // Does nothing before StartActionLog, which runs only after a successful login, so failed
    // starts write no rows.
    if (FActionLog)
        FActionLog->Write(CName, Action);
}

void Tfmain::acAlwaysOnTopExecute()
{
    const bool onTop = action(u"acAlwaysOnTop"_s)->isChecked();
    // Only windows whose flag differs are touched. Changing window flags hides a visible window,
    // so it is shown again.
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
    // Runs FormShow once, after a successful init. The zero-delay timer lets the show finish
    // first.
    if (!FShownOnce && FInitDone) {
        FShownOnce = true;
        QTimer::singleShot(0, this, &Tfmain::FormShow);
    }
}

void Tfmain::FormShow()
{
    // Live starts only when the stored channel was found. Otherwise the start hint is shown
    // instead.
    if (cbTV->currentIndex() >= 0) {
        cbTVChange();
        action(u"acLive"_s)->trigger();
    }
    ShowStartHint();
    raise();
    activateWindow();
    cbTV->setFocus();
}

void Tfmain::closeEvent(QCloseEvent *event)
{
    // Refusing the close keeps everything running. Accepting it saves, logs out, stops the
    // converter and closes every other top-level window.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    if (FConverter->Inited())
        FConverter->Deinit();
    FConverter->Shutdown();
    // Closing the main window ends the program: none of its other windows stays behind.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    event->accept();
}

bool Tfmain::FormCloseQuery()
{
    // A running conversion asks first: closing stops it.
    if (FInitDone && !FClosed && !FConverter->QueryClose(this))
        return false;
    FMainPicture->StopAll();
    return true;
}

void Tfmain::FormClose()
{
    // Runs once, and only after init, so the user values and the "LogOut" row are written at most
    // once.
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
        // Copy with a selection stays with the edit, so the selected text is copied rather than
        // the link action run.
        if (key->matches(QKeySequence::Copy) && edit && edit->hasSelectedText())
            return QMainWindow::eventFilter(watched, event);
        // Only an enabled action with exactly this single key combination claims the key.
        // Swallowing the override keeps the focused widget from taking it, so the shortcut fires
        // the action instead.
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *a : std::as_const(FActionList))
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed)
                return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfmain::ShowMessage(const QString &text) { TMessages::ShowMessage(this, text); }

void Tfmain::ShowStatus(const QString &text, int ms)
{
    qCInfo(lcUi).noquote() << "status shown:" << text;
    statusBar()->showMessage(text, ms);
}

void Tfmain::SetBusy(bool busy)
{
    // Override cursors stack, so each SetBusy(true) needs a matching SetBusy(false) to bring the
    // normal cursor back.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Nothing plays and no channel is chosen: the panel says what to do instead of staying black.
void Tfmain::ShowStartHint()
{
    const bool show = !FMainPicture->Playing() && cbTV->currentIndex() < 0;
    if (show) {
        QWidget *panel = FPicture->PGM();
        lStartHint->setParent(panel);
        // Moved onto the main panel, with 20 pixels of margin on the left and right.
        lStartHint->setGeometry(panel->rect().adjusted(20, 0, -20, 0));
        lStartHint->raise();
    }
    lStartHint->setVisible(show);
}

void Tfmain::cbTVChange()
{
    // The logo is looked up beside the executable in Images, as <channel>.png or with one of the
    // listed extensions. An empty channel or no file found clears the logo.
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
    if (FMainPicture->PlayLive(cbTV->SelectedChannel()))
        restore.dismiss();
}

void Tfmain::acRecordExecute()
{
    auto restore = qScopeGuard([this] {
        if (FModeBefore)
            FModeBefore->setChecked(true);
    });
    const QDateTime moment = medate->Moment(); // a text that is no moment says so and changes nothing
    if (FMainPicture->PlayAt(cbTV->SelectedChannel(), moment))
        restore.dismiss();
}

void Tfmain::ShowSidePage(QWidget *page)
{
    pc->setCurrentWidget(page);
    if (!pc->isVisible()) {
        pc->show();
        const int total = Splitter1->width();
        // Never narrower than the pages need to show their columns whole.
        const int width = std::max(FPcWidth, pc->minimumSizeHint().width());
        // With a splitter 1000 wide and a page width of 300 the sizes become 700 and 300. The
        // picture side never drops below 100.
        Splitter1->setSizes({std::max(100, total - width), width});
    }
}

void Tfmain::acShowFileExecute()
{
    FMainPicture->GetChannelValue(cbTV->currentText(), u"Record"_s);
    FMainPicture->LoadChannelRights();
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
    // Remembered so the next ShowSidePage reopens the pages at this width.
    if (pc->isVisible())
        FPcWidth = pc->width();
    pc->hide();
    if (auto *item = pmPG->findChild<QAction *>(u"miHide"_s))
        item->setChecked(true);
}

void Tfmain::acShowFileInformationExecute()
{
    if (!FMainPicture->Playing())
        return;
    if (!FMediaInfo)
        FMediaInfo = new TfMediaInfo(this);
    const TPlayerSession *s = session();
    // In archive mode the chunk shown in the picture is described; in live mode, the file being
    // played.
    const QString source = s->Mode() == TSessionMode::Archive ? s->PictureChunk() : s->CurrentFile();
    FMediaInfo->ShowFor(source, [this](const QString &reason) { ShowMessage(reason); });
}

void Tfmain::ConvertVideo(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                          const QDateTime &When, int SelStart, int SelDur)
{
    FMainPicture->GetChannelValue(CurrentTV, u"Record"_s); // the rights are those of this channel
    FMainPicture->LoadChannelRights();
    const TChannelRights &rights = FMainPicture->Rights();
    FConvertDialog->DoActive(CopyMode, CurrentTV, CurrentMedia, When, SelStart, SelDur, rights.AllowRecord,
                             rights.AllowServerRecord, rights.AllowHiResRecord);
}

void Tfmain::acExtractVideoExecute(int tag)
{
    if (!FMainPicture->Playing())
        return;
    const TPlayerSession *s = session();
    const QString channel = s->Channel().isEmpty() ? cbTV->currentText() : s->Channel();
    if (s->Mode() == TSessionMode::Live) {
        // Live takes 300 seconds unless the dialog yields its last duration without throwing
        // EConvertError. SelStart -1 is passed for a live clip.
        int duration = 300;
        try {
            duration = FConvertDialog->DurationSeconds(); // the last duration used
        } catch (const EConvertError &) {
        }
        ConvertVideo(tag, channel, s->CurrentFile(), FContext.DM.Now_(), -1, duration);
        return;
    }
    const int markIn = s->SelStart();
    const int markOut = s->SelEnd();
    // Marks are in milliseconds: in at 5000 and out at 65000 pass SelStart 5 and SelDur 60 to the
    // dialog.
    if (markOut <= markIn) {
        ShowMessage(u"Mark Out is not after Mark In: there is no clip to extract."_s);
        return;
    }
    // A mark-out past the chunks joined so far (a programme marked from the guide): the
    // job takes the chunks that follow up to it, when the archive holds them yet.
    QString chunks = s->ChunkList();
    if (s->DurationMs() > 0 && markOut > s->DurationMs() && s->StreamStart().isValid()) {
        const TChunkRange range = FLocator->ChunksBetween(s->Channel(), s->StreamStart().addMSecs(markIn),
                                                          s->StreamStart().addMSecs(markOut));
        if (!range.Complete) {
            ShowMessage(u"The marked range ends at "_s + DateTimeToDisplayStr(s->StreamStart().addMSecs(markOut))
                        + u", but the recording reaches only "_s + DateTimeToDisplayStr(range.CoveredTo)
                        + u" so far: extract it once it is recorded to its end."_s);
            return;
        }
        // Chunks are joined with "|", and those the session already holds are skipped, so none is
        // listed twice.
        for (const QString &chunk : range.Chunks)
            if (!s->Chunks().contains(chunk))
                chunks += chunk + u'|';
    }
    ConvertVideo(tag, channel, chunks, FContext.DM.Now_(), markIn / 1000, (markOut - markIn) / 1000);
}

void Tfmain::acShowServerTimerStatusExecute()
{
    const QString media = session() ? session()->CurrentFile() : QString();
    FMainPicture->GetChannelValue(cbTV->currentText(), u"Url"_s); // the rights are those of this channel
    FMainPicture->LoadChannelRights();
    // The same message covers both a missing server-record right and a status window that ShowFor
    // refuses to show.
    if (!FMainPicture->Rights().AllowServerRecord || !FSVDRStatus->ShowFor(media))
        ShowMessage(u"You dont have permision for see Server status!"_s);
}
