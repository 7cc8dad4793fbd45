#include "UMain.h"
#include "Common.h"
#include "DateFunc.h"
#include "UAbout.h"
#include "UActionTable.h"
#include "UDMCommon.h"
#include "ULogin.h"
#include "UMessages.h"
#include "UPlatform.h"
#include "URegistry.h"
#include "UStyleMenu.h"
#include "UWindowPlacement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QSqlRecord>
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

template <typename T>
T *Named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *ClickableLabel(const QString &name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *label = Named(new QLabel(text, parent), name);
    label->setToolTip(hint);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}
} // namespace

Tfmain::Tfmain(TMainContext context, QWidget *parent)
    : QMainWindow(parent)
    , FContext(context)
{
    setObjectName(u"fmain"_s);
    setWindowTitle(u"Tessaly Viewer"_s);
    CreateActions();
    CreateControls();
    CreateMenus();
    ConnectActions();
    resize(832, 584);
    qApp->installEventFilter(this);
}

Tfmain::~Tfmain() = default;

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
    cbTV = Named(new QComboBox(toolBar), u"cbTV"_s);
    cbTV->setFixedWidth(145);
    cbTV->setEditable(true);
    cbTV->setCompleter(nullptr);
    cbTV->setInsertPolicy(QComboBox::NoInsert);
    cbTV->setMaxVisibleItems(10);
    sbPG = Named(new QToolButton(toolBar), u"sbPG"_s);
    sbPG->setFixedWidth(62);
    sbPG->setPopupMode(QToolButton::MenuButtonPopup);
    medate = Named(new QLineEdit(toolBar), u"medate"_s);
    medate->setInputMask(u"0000/00/99 99:99:99;_"_s);
    QFont dateFont = medate->font();
    dateFont.setPointSize(15);
    medate->setFont(dateFont);
    // 146 pixels as designed, wider where the platform's font needs it for 19 characters.
    medate->setFixedWidth(std::max(146, QFontMetrics(dateFont).horizontalAdvance(u"0000/00/00 00:00:00"_s) + 12));
    btnAbout = Named(new QToolButton(toolBar), u"btnAbout"_s);
    toolBar->addWidget(sbTools);
    toolBar->addWidget(imgTV);
    toolBar->addWidget(cbTV);
    toolBar->addWidget(sbPG);
    toolBar->addWidget(medate);
    toolBar->addWidget(btnAbout);

    // Picture area.
    PMain = Named(new QWidget(this), u"PMain"_s);
    PMain->setMinimumSize(100, 120);
    PGM1 = Named(new QFrame(PMain), u"PGM1"_s);
    PGM1->setMinimumSize(64, 48);
    PGM1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    PGM1->setToolTip(u"Tessaly Viewer"_s);
    PGM1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The picture stays black whatever the style sheet says about widgets.
    PMain->setStyleSheet(u"#PGM1, #PGM2 { background-color: black; }"_s);
    PGM2 = Named(new QFrame(PGM1), u"PGM2"_s);
    PGM2->setGeometry(0, 0, 200, 150);
    PGM2->setFrameShape(QFrame::Box);
    PGM2->setContextMenuPolicy(Qt::CustomContextMenu);
    PGM2->hide();
    imgAnimator = Named(new QLabel(PGM1), u"imgAnimator"_s);
    imgAnimator->hide();
    vumLeft = Named(new QFrame(PMain), u"vumLeft"_s);
    vumRigth = Named(new QFrame(PMain), u"vumRigth"_s);
    for (QFrame *meter : {vumLeft, vumRigth}) {
        meter->setFixedWidth(15);
        meter->setFrameShape(QFrame::StyledPanel);
    }
    pMark = Named(new QFrame(PMain), u"pMark"_s);
    pMark->setFixedHeight(1);
    pMark->setStyleSheet(u"background-color: yellow;"_s);
    tbPosition = Named(new QSlider(Qt::Horizontal, PMain), u"tbPosition"_s);
    tbPosition->setFixedHeight(32);

    auto *pictureRow = new QHBoxLayout;
    pictureRow->setContentsMargins(0, 0, 0, 0);
    pictureRow->setSpacing(0);
    pictureRow->addWidget(PGM1, 1);
    pictureRow->addWidget(vumLeft);
    pictureRow->addWidget(vumRigth);

    // The control grid: two wide columns around a fixed 140-pixel middle.
    auto *grid = new QGridLayout;
    grid->setContentsMargins(2, 0, 2, 2);
    grid->setColumnStretch(0, 4925);
    grid->setColumnMinimumWidth(1, 140);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 5075);
    grid->setRowMinimumHeight(0, 30);
    LTVCaption = Named(new QLabel(PMain), u"LTVCaption"_s);
    auto *transport = new QHBoxLayout;
    for (const QString &name : {u"ac10SecondBackward"_s, u"acPlayPause"_s, u"ac10SecForward"_s}) {
        auto *button = Named(new QToolButton(PMain), u"sb"_s + name.mid(2));
        button->setDefaultAction(action(name));
        transport->addWidget(button);
    }
    LCurrent = ClickableLabel(u"LCurrent"_s, QString(), QString(), PMain);
    grid->addWidget(LTVCaption, 0, 0);
    grid->addLayout(transport, 0, 1, Qt::AlignCenter);
    grid->addWidget(LCurrent, 0, 2);

    lspeed = ClickableLabel(u"lspeed"_s, u"1x"_s, QString(), PMain);
    tbspeed = Named(new QSlider(Qt::Horizontal, PMain), u"tbspeed"_s);
    Lstart = ClickableLabel(u"Lstart"_s, u"00:00:00"_s, u"Mark In"_s, PMain);
    lDuration = Named(new QLabel(u"00:00:00"_s, PMain), u"lDuration"_s);
    lDuration->setToolTip(u"Duration"_s);
    lDuration->setAlignment(Qt::AlignCenter);
    lEnd = ClickableLabel(u"lEnd"_s, u"00:00:00"_s, u"Mark Out"_s, PMain);
    cbMuteAudio = Named(new QCheckBox(PMain), u"cbMuteAudio"_s);
    cbMuteAudio->setToolTip(u"Mute"_s);
    SoundLevel = Named(new QSlider(Qt::Horizontal, PMain), u"SoundLevel"_s);
    SoundLevel->setRange(0, 100);
    SoundLevel->setValue(100);
    SoundLevel->setToolTip(u"Volume"_s);
    lVolume = Named(new QLabel(u"100"_s, PMain), u"lVolume"_s);
    connect(SoundLevel, &QSlider::valueChanged, lVolume, [this](int v) { lVolume->setNum(v); });
    auto *left = new QHBoxLayout;
    left->addWidget(lspeed);
    left->addWidget(tbspeed, 1);
    left->addWidget(Lstart);
    auto *right = new QHBoxLayout;
    right->addWidget(lEnd);
    right->addWidget(cbMuteAudio);
    right->addWidget(SoundLevel, 1);
    right->addWidget(lVolume);
    grid->addLayout(left, 1, 0);
    grid->addWidget(lDuration, 1, 1);
    grid->addLayout(right, 1, 2);

    auto *pmainLayout = new QVBoxLayout(PMain);
    pmainLayout->setContentsMargins(0, 0, 0, 0);
    pmainLayout->setSpacing(0);
    pmainLayout->addLayout(pictureRow, 1);
    pmainLayout->addWidget(pMark);
    pmainLayout->addWidget(tbPosition);
    pmainLayout->addLayout(grid);

    // Side panel: tabs hidden, the actions choose the page.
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
    dbgEPG = Named(new QTableView(tsEPG), u"dbgEPG"_s);
    dbgPPG = Named(new QTableView(tsPPG), u"dbgPPG"_s);
    for (QTableView *grid2 : {dbgEPG, dbgPPG}) {
        grid2->setModel(new QStandardItemModel(0, 5, grid2));
        grid2->setContextMenuPolicy(Qt::CustomContextMenu);
        grid2->parentWidget()->layout()->addWidget(grid2);
    }
    pc->hide();

    Splitter1 = Named(new QSplitter(Qt::Horizontal, this), u"Splitter1"_s);
    Splitter1->addWidget(PMain);
    Splitter1->addWidget(pc);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    setCentralWidget(Splitter1);

    Timer3 = Named(new QTimer(this), u"Timer3"_s);
    Timer3->setInterval(100);
    FIdleTimer = new QTimer(this);
    FIdleTimer->setInterval(100);
    connect(FIdleTimer, &QTimer::timeout, this, &Tfmain::ActionListUpdate);
}

void Tfmain::CreateMenus()
{
    auto menu = [this](const QString &name) { return Named(new QMenu(this), name); };
    pmMainMenue = menu(u"pmMainMenue"_s);
    pmMainMenue->addAction(action(u"acAlwaysOnTop"_s));
    pmMainMenue->addAction(action(u"acCopyLink2ClipBrd"_s));
    pmMainMenue->addSeparator();
    QMenu *extract = pmMainMenue->addMenu(u"Extract"_s);
    extract->setObjectName(u"Extract1"_s);
    for (const QString &name : {u"acExtractVideo"_s, u"acConvertMpeg2"_s, u"acConvertLibx264"_s,
                                u"acConvertN264"_s, u"acConvertmp3"_s, u"acShowConverterForm"_s})
        extract->addAction(action(name));
    extract->addSeparator();
    extract->addAction(action(u"acShowServerTimerStatus"_s));
    QMenu *media = pmMainMenue->addMenu(u"Media"_s);
    media->setObjectName(u"Media1"_s);
    media->addAction(action(u"acShowFileInformation"_s));
    media->addMenu(u"Video"_s)->setObjectName(u"Video1"_s);
    media->addMenu(u"Audio"_s)->setObjectName(u"Audio1"_s);
    media->addMenu(u"Subtitle"_s)->setObjectName(u"Subtitle1"_s);
    pmMainMenue->addAction(action(u"acTakeSnapshot"_s));
    pmMainMenue->addAction(action(u"acTakeSnapshotWithDefaultName"_s));
    pmMainMenue->addSeparator();
    pmMainMenue->addAction(action(u"acOpenFile"_s));
    pmMainMenue->addAction(action(u"acOpenURL"_s));
    pmMainMenue->addSeparator();
    Style1 = pmMainMenue->addMenu(u"Style"_s);
    Style1->setObjectName(u"Style1"_s);
    pmMainMenue->addAction(action(u"acExitUser"_s));
    pmMainMenue->addAction(action(u"acClose"_s));

    pmPG = menu(u"pmPG"_s);
    pmPG->addAction(action(u"acLive"_s));
    pmPG->addAction(action(u"acRecord"_s));
    pmPG->addSeparator();
    pmPG->addAction(action(u"acPlayPIP"_s));
    pmPG->addAction(action(u"acStopPIP"_s));
    pmPG->addSeparator();
    FPageGroup = new QActionGroup(this);
    FPageGroup->setExclusive(true);
    for (const QString &name : {u"acShowFile"_s, u"acShowEPG"_s, u"acShowPPG"_s, u"acShowPersonsShot"_s}) {
        action(name)->setActionGroup(FPageGroup);
        pmPG->addAction(action(name));
    }
    // "Hide" is an item of its own that runs acHide (which has no caption).
    QAction *hide = pmPG->addAction(u"Hide"_s);
    hide->setObjectName(u"miHide"_s);
    hide->setCheckable(true);
    hide->setActionGroup(FPageGroup);
    hide->setChecked(true);
    connect(hide, &QAction::triggered, action(u"acHide"_s), &QAction::trigger);

    pmEPG = menu(u"pmEPG"_s);
    pmEPG->addAction(u"Filter"_s)->setObjectName(u"miEPGFilter"_s);
    pmEPG->addAction(action(u"acRecordEPG"_s));
    pmEPG->addAction(action(u"acEditEPG"_s));
    pmEPG->addAction(action(u"acExport2Excel"_s));
    pmEPG->addSeparator();
    pmEPG->addAction(u"New EPG"_s)->setObjectName(u"miNewEPG"_s);

    pmPPG = menu(u"pmPPG"_s);
    pmPPG->addAction(u"Filter by title"_s)->setObjectName(u"miFilterByTitle"_s);
    pmPPG->addAction(u"Filter by Partnership"_s)->setObjectName(u"miFilterByPartnership"_s);
    pmPPG->addAction(action(u"acEditPPG"_s));

    pmPersonShuts = menu(u"pmPersonShuts"_s);
    pmPersonShuts->addAction(action(u"acAssignePerson"_s));

    pmResizePVW = menu(u"pmResizePVW"_s);
    QAction *resize = pmResizePVW->addAction(u"Resize/Move"_s);
    resize->setObjectName(u"miResizeMove"_s);
    resize->setCheckable(true);
    pmResizePVW->addAction(action(u"acStopPIP"_s));

    sbTools->setMenu(pmMainMenue);
    sbPG->setMenu(pmPG);
    SetMode(action(u"acLive"_s));
    btnAbout->setDefaultAction(action(u"acAbout"_s));
    btnAbout->setText(u"   ?   "_s);
    auto popup = [](QWidget *w, QMenu *m) {
        QObject::connect(w, &QWidget::customContextMenuRequested, m,
                         [w, m](const QPoint &pos) { m->popup(w->mapToGlobal(pos)); });
    };
    popup(PGM1, pmMainMenue);
    popup(PGM2, pmResizePVW);
    popup(dbgEPG, pmEPG);
    popup(dbgPPG, pmPPG);
}

void Tfmain::SetMode(QAction *modeAction)
{
    sbPG->setDefaultAction(modeAction);
    sbPG->setMenu(pmPG);
}

void Tfmain::ConnectActions()
{
    // Commands that this window carries out itself.
    connect(action(u"acAbout"_s), &QAction::triggered, this,
            [this] { FContext.About.ShowFor(this, FActionList); });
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
    // Every other command belongs to a part of the viewer that is not built yet.
    static const QStringList kOwn = {u"acAbout"_s, u"acAlwaysOnTop"_s, u"acClose"_s, u"acExitUser"_s};
    for (QAction *a : std::as_const(FActionList))
        if (!kOwn.contains(a->objectName()))
            connect(a, &QAction::triggered, this, [this, a] { emit commandNotAvailable(a->objectName()); });
}

bool Tfmain::init()
{
    TUserStore &store = FContext.Store;
    // 1. The machine-wide configuration, read once.
    FConfig.Open(FContext.ConfigPath);
    const TStartupSettings settings = TStartupSettings::Read(FConfig);
    // 2. The database.
    TConnectionSettings connection;
    connection.ProviderName = settings.ProviderName;
    connection.Port = settings.Port;
    connection.Server = settings.DBServer;
    connection.DataBase = settings.DBName;
    connection.UserName = settings.UserName;
    connection.Password = settings.Password;
    connection.IranDST = settings.IranDST;
    if (!FContext.DM.Init(connection))
        return false;
    // 3-4.
    cbTV->clear();
    FPcWidth = store.ReadInteger(u"pc.Width"_s, FPcWidth);
    // 6. Placement: the main window gets its position and state back, not its size.
    RestoreWindowPlacement(store, this, u"fmain"_s, -1);
    // 8. The picture-in-picture panel, kept inside the window on the right and bottom.
    const QRect pvw = PGM2->geometry();
    const int h = store.ReadInteger(u"PVW.Height"_s, pvw.height());
    const int w = store.ReadInteger(u"PVW.Width"_s, pvw.width());
    const int l = std::min(width() - w, store.ReadInteger(u"PVW.Left"_s, pvw.left()));
    const int t = std::min(height() - h, store.ReadInteger(u"PVW.Top"_s, pvw.top()));
    PGM2->setGeometry(l, t, w, h);
    // 9. The Extract dialog's remembered fields.
    FConvertValues.SdExtractFileName = store.ReadString(u"fConvertDialog.SdExtract.FileName"_s, FConvertValues.SdExtractFileName);
    FConvertValues.meDurationEditText = store.ReadString(u"fConvertDialog.meDuration.EditText"_s, u"001:00"_s);
    FConvertValues.meMarginStartEditText = store.ReadString(u"fConvertDialog.meMarginStart.EditText"_s, u"00"_s);
    FConvertValues.meMarginStopEditText = store.ReadString(u"fConvertDialog.meMarginStop.EditText"_s, u"00"_s);
    // 10.
    SoundLevel->setValue(store.ReadInteger(u"fmain.SoundLevel.Position"_s, SoundLevel->value()));
    action(u"acAlwaysOnTop"_s)->setChecked(store.ReadBool(u"AlwaysOnTop"_s, false));
    cbMuteAudio->setChecked(store.ReadBool(u"cbMuteAudio"_s, false));
    // 11.
    FContext.Styles.FillStyleMenu(Style1, this);
    // 12-13. The login; no login, no session.
    if (!FContext.Login.DoLogin(1, 3))
        return false;
    Log(QString(), u"Login"_s);
    // 14. Access levels from the row the login left in the scratch query.
    const TAccessLevels levels = ReadAccessLevels(FContext.DM);
    EPGAccessLevel = levels.EPGAccessLevel;
    PPGAccessLevel = levels.PPGAccessLevel;
    ShotAccessLevel = levels.ShotAccessLevel;
    action(u"acShowEPG"_s)->setEnabled(EPGAccessLevel > 0);
    action(u"acShowPPG"_s)->setEnabled(PPGAccessLevel > 0);
    action(u"acShowPersonsShot"_s)->setEnabled(ShotAccessLevel > 0);
    // 15. The user's channels, sorted by name, each with its ID.
    QSqlQuery channels = FContext.DM.Query(FContext.DM.statements().UserChannels(FContext.Login.UserID));
    QList<std::pair<QString, int>> names;
    while (channels.next()) {
        const QSqlRecord row = channels.record();
        names.append({row.value(u"Name"_s).toString(), row.value(u"ID"_s).toInt()});
    }
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto &[name, id] : std::as_const(names))
        cbTV->addItem(name, id);
    // 16. The channel of the last session, when the user still has it.
    cbTV->setCurrentIndex(-1);
    const QString defaultTV = store.ReadString(u"DefaultTV"_s, QString());
    const int defaultIndex = defaultTV.isEmpty() ? -1 : cbTV->findText(defaultTV, Qt::MatchExactly);
    cbTV->setCurrentIndex(defaultIndex);
    if (defaultIndex < 0)
        cbTV->setEditText(QString());
    // 17. The snapshot folder.
    SnapshotPath = settings.SnapshotPath;
    if (!SnapshotPath.endsWith(u'/'))
        SnapshotPath += u'/';
    QDir().mkpath(SnapshotPath);
    // 18.
    cbTV->setCurrentIndex(cbTV->findText(cbTV->currentText(), Qt::MatchExactly));
    // 20. Running as another account: not available on this platform, said as the system does.
    if (!settings.Impersonate.isEmpty()
        && !ImpersonateUser(settings.ImpersonateAccount, settings.ImpersonatePassword))
        TMessages::ShowError(this, u"can not logged in to "_s + settings.Impersonate);
    // 22-23. The calendar and the date-time entry.
    SetShamsiMode(settings.ShamsiMode);
    const QDateTime now = FContext.DM.Now_();
    medate->setText(DateToDisplayStr(now.date()) + u' ' + now.time().toString(u"HH:mm:ss"_s));
    LCurrent->setText(medate->text().replace(medate->text().indexOf(u' '), 1, u'\n'));
    // 24-25.
    CurrentFile.clear();
    CurrentTV.clear();
    CurrentTVPIP.clear();
    Seeking = false;
    setWindowTitle(kApplicationTitle + u" Version "_s + GetFileVersion());
    // 26.
    ApplyGridWidths();
    // 31. Index -6 has no speed.
    tbspeed->setRange(-5, 7);
    tbspeed->setValue(0);
    // 34-35.
    GrabFrameIsInProgress = false;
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
    auto enable = [this](const QString &name, bool on) { action(name)->setEnabled(on); };
    enable(u"acNewEPG"_s, EPGAccessLevel == 2);
    enable(u"acEditEPG"_s, EPGAccessLevel == 2);
    enable(u"acNewPPG"_s, PPGAccessLevel == 2);
    enable(u"acEditPPG"_s, PPGAccessLevel == 2);
    enable(u"acNewPerson"_s, ShotAccessLevel == 2);
    enable(u"acAssignePerson"_s, ShotAccessLevel == 2);
    const bool epgPageShown = pc->isVisible() && pc->currentWidget() == tsEPG;
    enable(u"acExport2Excel"_s, action(u"acNewEPG"_s)->isEnabled() && action(u"acEditEPG"_s)->isEnabled() && epgPageShown);
}

void Tfmain::Log(const QString &CName, const QString &Action)
{
    WriteLog(FContext.DM, FContext.Login.UserID, ComputerName(), CName, Action);
}

void Tfmain::LoadChannelRights()
{
    const TChannelRights rights = ::LoadChannelRights(FContext.DM, ChannelID, FContext.Login.UserID);
    AllowRecord = rights.AllowRecord;
    AllowServerRecord = rights.AllowServerRecord;
    AllowHiResRecord = rights.AllowHiResRecord;
}

void Tfmain::acAlwaysOnTopExecute()
{
    const bool onTop = action(u"acAlwaysOnTop"_s)->isChecked();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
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
    if (cbTV->currentIndex() >= 0)
        action(u"acLive"_s)->trigger();
    raise();
    activateWindow();
    cbTV->setFocus();
}

void Tfmain::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    FormClose();
    event->accept();
}

void Tfmain::FormCloseQuery()
{
    Timer3->stop();
}

void Tfmain::FormClose()
{
    if (FClosed || !FInitDone)
        return;
    FClosed = true;
    FIdleTimer->stop();
    FConfig.Free();
    TUserStore &store = FContext.Store;
    store.WriteInteger(u"pc.Width"_s, pc->isVisible() ? pc->width() : FPcWidth);
    SaveWindowPlacement(store, this, u"fmain"_s);
    const QRect pvw = PGM2->geometry();
    store.WriteInteger(u"PVW.Width"_s, pvw.width());
    store.WriteInteger(u"PVW.Height"_s, pvw.height());
    store.WriteInteger(u"PVW.Top"_s, pvw.top());
    store.WriteInteger(u"PVW.Left"_s, pvw.left());
    store.WriteInteger(u"fmain.SoundLevel.Position"_s, SoundLevel->value());
    store.WriteString(u"ActivePage"_s, pc->isVisible() && pc->currentWidget() ? pc->currentWidget()->objectName() : QString());
    store.WriteString(u"DefaultTV"_s, cbTV->currentText());
    store.WriteBool(u"cbMuteAudio"_s, cbMuteAudio->isChecked());
    store.WriteBool(u"AlwaysOnTop"_s, action(u"acAlwaysOnTop"_s)->isChecked());
    store.WriteString(u"fConvertDialog.SdExtract.FileName"_s, FConvertValues.SdExtractFileName);
    store.WriteString(u"fConvertDialog.meDuration.EditText"_s, FConvertValues.meDurationEditText);
    store.WriteString(u"fConvertDialog.meMarginStart.EditText"_s, FConvertValues.meMarginStartEditText);
    store.WriteString(u"fConvertDialog.meMarginStop.EditText"_s, FConvertValues.meMarginStopEditText);
    store.Flush();
    try {
        Log(QString(), u"LogOut"_s);
    } catch (const EDatabaseError &e) {
        // The session still ends; the operator learns that the row is missing.
        TMessages::ShowError(this, QString::fromStdString(e.what()));
    }
}

bool Tfmain::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees keys before its controls: a shortcut of the action list wins over
    // an edit's own use of the same key.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *a : std::as_const(FActionList))
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed)
                return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
