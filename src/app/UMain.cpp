#include "UMain.h"
#include "Common.h"
#include "DateFunc.h"
#include "UAbout.h"
#include "UActionTable.h"
#include "UDMCommon.h"
#include "ULogin.h"
#include "UMessages.h"
#include "UNamed.h"
#include "UPlatform.h"
#include "URegistry.h"
#include "UStyleMenu.h"
#include "UWindowPlacement.h"
#include "UArchive.h"
#include "UDbChannelDirectory.h"
#include "UChunkAdapter.h"
#include "UFilesPage.h"
#include "UMediaInfo.h"
#include "UMediaInfoWindow.h"
#include "UMyTrackBar.h"
#include "UPlayer.h"
#include "UPlayerSession.h"
#include "UVideoPanel.h"
#include "VULevel.h"
#include "VUMeter.h"
#include "UConvertDialog.h"
#include "UConverter.h"
#include "UConverterQueue.h"
#include "uSVDRStatus.h"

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
#include <QMouseEvent>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kApplicationTitle = u"Varnholt Viewer"_s;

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

Tfmain::~Tfmain()
{
    delete FConverter; // a window of its own, not a child
}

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
    PGM1 = Named(new TVideoPanel(PMain), u"PGM1"_s);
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
    pMark = Named(new QFrame(PMain), u"pMark"_s);
    pMark->setFixedHeight(1);
    pMark->setStyleSheet(u"background-color: yellow;"_s);
    tbPosition = Named(new TMyTrackBar(Qt::Horizontal, PMain), u"tbPosition"_s);
    tbPosition->setFixedHeight(32);
    tbPosition->setTickPosition(QSlider::TicksAbove);
    tbPosition->setValue(5);
    // The marks are milliseconds while the bar counts bytes: the yellow strip shows them.
    tbPosition->SetShowSelRange(false);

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
    bbackward = Named(new QToolButton(PMain), u"bbackward"_s);
    bbackward->setDefaultAction(action(u"ac10SecondBackward"_s));
    auto *playPause = Named(new QToolButton(PMain), u"sbPlayPause"_s);
    playPause->setDefaultAction(action(u"acPlayPause"_s));
    bforward = Named(new QToolButton(PMain), u"bforward"_s);
    bforward->setDefaultAction(action(u"ac10SecForward"_s));
    // Held down, these keep stepping; 10 s a tick backwards and forwards.
    bbackward->setProperty("tag", -250);
    bforward->setProperty("tag", 250);
    for (QToolButton *button : {bbackward, playPause, bforward})
        transport->addWidget(button);
    LCurrent = ClickableLabel(u"LCurrent"_s, QString(), QString(), PMain);
    grid->addWidget(LTVCaption, 0, 0);
    grid->addLayout(transport, 0, 1, Qt::AlignCenter);
    grid->addWidget(LCurrent, 0, 2);

    lspeed = ClickableLabel(u"lspeed"_s, u"1x"_s, QString(), PMain);
    tbspeed = Named(new TMyTrackBar(Qt::Horizontal, PMain), u"tbspeed"_s);
    tbspeed->setRange(-6, 7);
    tbspeed->setPageStep(1);
    tbspeed->setValue(0);
    Lstart = ClickableLabel(u"Lstart"_s, u"00:00:00"_s, u"Mark In"_s, PMain);
    lDuration = Named(new QLabel(u"00:00:00"_s, PMain), u"lDuration"_s);
    lDuration->setToolTip(u"Duration"_s);
    lDuration->setAlignment(Qt::AlignCenter);
    lEnd = ClickableLabel(u"lEnd"_s, u"00:00:00"_s, u"Mark Out"_s, PMain);
    cbMuteAudio = Named(new QCheckBox(PMain), u"cbMuteAudio"_s);
    cbMuteAudio->setToolTip(u"Mute"_s);
    SoundLevel = Named(new TMyTrackBar(Qt::Horizontal, PMain), u"SoundLevel"_s);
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
    FFiles = new TDayFileList(FileEndTimeOf(FContext.DM), this);
    FilesPage = Named(new TFilesPage(*FFiles, tsFiles), u"FilesPage"_s);
    tsFiles->layout()->addWidget(FilesPage);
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

    FQueue = new TConverterQueue(this);
    FConverter = new TFConverter(FContext.Store, *FQueue);
    FConvertDialog = new TfConvertDialog(FContext.Store, *FQueue, this, this);
    connect(FConvertDialog, &TfConvertDialog::jobQueued, FConverter, &TFConverter::ShowWindow);
    // Owned by the Extract dialog: shown from its modal session it must not be blocked by it.
    FSVDRStatus = new TfmSVDRStatus(FConvertDialog);
    FSVDRStatus->setWindowFlag(Qt::Window);
    FConvertDialog->SetSvdrStatus(FSVDRStatus);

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
    Extract1 = extract;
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
    // Commands that this window carries out itself; the session's ones are wired when
    // the session exists.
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
    connect(action(u"acLive"_s), &QAction::triggered, this, &Tfmain::acLiveExecute);
    connect(action(u"acRecord"_s), &QAction::triggered, this, &Tfmain::acRecordExecute);
    connect(action(u"acShowFile"_s), &QAction::triggered, this, &Tfmain::acShowFileExecute);
    connect(action(u"acHide"_s), &QAction::triggered, this, &Tfmain::acHideExecute);
    connect(action(u"acShowFileInformation"_s), &QAction::triggered, this, &Tfmain::acShowFileInformationExecute);
    for (const QString &name : {u"acExtractVideo"_s, u"acConvertMpeg2"_s, u"acConvertLibx264"_s,
                                u"acConvertN264"_s, u"acConvertmp3"_s}) {
        QAction *a = action(name);
        connect(a, &QAction::triggered, this, [this, a] { acExtractVideoExecute(a->property("tag").toInt()); });
    }
    connect(action(u"acShowConverterForm"_s), &QAction::triggered, FConverter, &TFConverter::ShowWindow);
    connect(action(u"acShowServerTimerStatus"_s), &QAction::triggered, this, &Tfmain::acShowServerTimerStatusExecute);
    // Every other command belongs to a part of the viewer that is not built yet.
    static const QStringList kOwn = {
        u"acAbout"_s, u"acAlwaysOnTop"_s, u"acClose"_s, u"acExitUser"_s, u"acLive"_s, u"acRecord"_s,
        u"acShowFile"_s, u"acHide"_s, u"acShowFileInformation"_s, u"acPlayPause"_s, u"acMarkIn"_s,
        u"acMarkOut"_s, u"ac1Framebackward"_s, u"ac1secBackward"_s, u"ac10SecondBackward"_s,
        u"ac1FrameForward"_s, u"ac1secForward"_s, u"ac10SecForward"_s, u"acChangeSpeeddown"_s,
        u"acChangeSpeedUp"_s, u"acExtractVideo"_s, u"acConvertMpeg2"_s, u"acConvertLibx264"_s,
        u"acConvertN264"_s, u"acConvertmp3"_s, u"acShowConverterForm"_s, u"acShowServerTimerStatus"_s};
    for (QAction *a : std::as_const(FActionList))
        if (!kOwn.contains(a->objectName()))
            connect(a, &QAction::triggered, this, [this, a] { emit commandNotAvailable(a->objectName()); });

    // The channel box: the logo, narrowing by typing, Enter runs the mode button's command.
    connect(cbTV, &QComboBox::activated, this, &Tfmain::cbTVChange);
    cbTV->lineEdit()->installEventFilter(this);
    connect(FilesPage, &TFilesPage::playRequested, this, [this](const QString &path) {
        if (FSession)
            FSession->PlayFile(path, 1, -1);
    });
    for (QLabel *label : {LCurrent, Lstart, lEnd, lspeed})
        label->installEventFilter(this);
    // Live clips are recordings: the "Extract" item says so.
    connect(pmMainMenue, &QMenu::aboutToShow, this, [this] {
        Extract1->setTitle(FSession && FSession->mode() == 0 ? u"Record"_s : u"Extract"_s);
    });
    medate->installEventFilter(this);
}

bool Tfmain::CreateSession()
{
    std::unique_ptr<TPlayer> player = FContext.CreatePlayer ? FContext.CreatePlayer() : nullptr;
    if (!player || !player->ok())
        return false;
    TSessionView view{PGM1, LTVCaption, LCurrent, lDuration, Lstart, lEnd, lspeed, lVolume,
                      tbPosition, tbspeed, SoundLevel, cbMuteAudio, pMark, medate};
    FSession = std::make_unique<TPlayerSession>(*this, view, std::move(player));
    ConnectSession();
    return true;
}

void Tfmain::ConnectSession()
{
    TPlayerSession *s = FSession.get();
    connect(action(u"acPlayPause"_s), &QAction::triggered, s, &TPlayerSession::TogglePause);
    connect(action(u"acMarkIn"_s), &QAction::triggered, s, [s] { s->SetMarkIn(); });
    connect(action(u"acMarkOut"_s), &QAction::triggered, s, [s] { s->SetMarkOut(); });
    for (const QString &name : {u"ac1Framebackward"_s, u"ac1secBackward"_s, u"ac10SecondBackward"_s,
                                u"ac1FrameForward"_s, u"ac1secForward"_s, u"ac10SecForward"_s}) {
        QAction *a = action(name);
        connect(a, &QAction::triggered, s, [s, a] { s->StepCommand(a->property("tag").toInt()); });
    }
    connect(action(u"acChangeSpeedUp"_s), &QAction::triggered, this,
            [this] { tbspeed->setValue(std::min(7, tbspeed->value() + 1)); });
    connect(action(u"acChangeSpeeddown"_s), &QAction::triggered, this,
            [this] { tbspeed->setValue(std::max(-5, tbspeed->value() - 1)); });
    connect(tbspeed, &QSlider::valueChanged, s, &TPlayerSession::SetSpeed);
    connect(SoundLevel, &QSlider::valueChanged, s, &TPlayerSession::SetVolume);
    connect(cbMuteAudio, &QCheckBox::toggled, s, &TPlayerSession::SetMute);
    connect(s, &TPlayerSession::recordRequested, this, [this] {
        const int index = cbTV->findText(FSession->CurrentTV(), Qt::MatchExactly);
        if (index >= 0)
            cbTV->setCurrentIndex(index);
        action(u"acRecord"_s)->trigger();
    });
    // The position bar follows the mouse while pressed.
    connect(tbPosition, &TMyTrackBar::mouseDown, s, [this, s](Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
        tbPosition->Tracking = true;
        s->SetTrackBarPos(pos.x());
        s->SetPosition(tbPosition->value());
    });
    connect(tbPosition, &TMyTrackBar::mouseMove, s, [this, s](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
        if (tbPosition->Tracking && !s->Loading()) {
            s->SetTrackBarPos(pos.x());
            s->SetPosition(tbPosition->value());
        }
    });
    connect(tbPosition, &TMyTrackBar::mouseUp, this, [this] { tbPosition->Tracking = false; });
    for (QToolButton *button : {bbackward, bforward}) {
        connect(button, &QToolButton::pressed, s, [s, button] { s->StartSeeking(button->property("tag").toInt()); });
        connect(button, &QToolButton::released, s, &TPlayerSession::StopSeeking);
    }
    // The meters show the main player's decoded audio.
    connect(&s->player(), &TPlayer::audioPeaks, this, [this](double left, double right) {
        vumLeft->SetPosition(vumLeft->RawToDBFS(DbfsToMagnitude(left)));
        vumRigth->SetPosition(vumRigth->RawToDBFS(DbfsToMagnitude(right)));
    });
}

bool Tfmain::init()
{
    TUserStore &store = FContext.Store;
    // The machine-wide configuration, read once.
    FConfig.Open(FContext.ConfigPath);
    const TStartupSettings settings = TStartupSettings::Read(FConfig);
    // The database.
    const TConnectionSettings connection = ConnectionSettingsFrom(settings);
    if (!FContext.DM.Init(connection))
        return false;
    cbTV->clear();
    FPcWidth = store.ReadInteger(u"pc.Width"_s, FPcWidth);
    // Placement: the main window gets its position and state back, not its size.
    RestoreWindowPlacement(store, this, u"fmain"_s, -1);
    // The picture-in-picture panel, kept inside the window on the right and bottom.
    const QRect pvw = PGM2->geometry();
    const int h = store.ReadInteger(u"PVW.Height"_s, pvw.height());
    const int w = store.ReadInteger(u"PVW.Width"_s, pvw.width());
    const int l = std::min(width() - w, store.ReadInteger(u"PVW.Left"_s, pvw.left()));
    const int t = std::min(height() - h, store.ReadInteger(u"PVW.Top"_s, pvw.top()));
    PGM2->setGeometry(l, t, w, h);
    // The Extract dialog's remembered fields.
    FConvertDialog->SetSdExtractFileName(store.ReadString(u"fConvertDialog.SdExtract.FileName"_s, FConvertDialog->SdExtractFileName()));
    FConvertDialog->SetDurationText(store.ReadString(u"fConvertDialog.meDuration.EditText"_s, u"001:00"_s));
    FConvertDialog->SetMarginStartText(store.ReadString(u"fConvertDialog.meMarginStart.EditText"_s, u"00"_s));
    FConvertDialog->SetMarginStopText(store.ReadString(u"fConvertDialog.meMarginStop.EditText"_s, u"00"_s));
    SoundLevel->setValue(store.ReadInteger(u"fmain.SoundLevel.Position"_s, SoundLevel->value()));
    action(u"acAlwaysOnTop"_s)->setChecked(store.ReadBool(u"AlwaysOnTop"_s, false));
    cbMuteAudio->setChecked(store.ReadBool(u"cbMuteAudio"_s, false));
    FContext.Styles.FillStyleMenu(Style1, this);
    // The login; no login, no session.
    if (!FContext.Login.DoLogin(1, 3))
        return false;
    Log(QString(), u"Login"_s);
    // Access levels from the row the login left in the scratch query.
    const TAccessLevels levels = ReadAccessLevels(FContext.DM);
    EPGAccessLevel = levels.EPGAccessLevel;
    PPGAccessLevel = levels.PPGAccessLevel;
    ShotAccessLevel = levels.ShotAccessLevel;
    action(u"acShowEPG"_s)->setEnabled(EPGAccessLevel > 0);
    action(u"acShowPPG"_s)->setEnabled(PPGAccessLevel > 0);
    action(u"acShowPersonsShot"_s)->setEnabled(ShotAccessLevel > 0);
    // The user's channels, sorted by name, each with its ID.
    QSqlQuery channels = FContext.DM.Query(FContext.DM.statements().UserChannels(FContext.Login.UserID));
    FChannelRows.clear();
    while (channels.next())
        FChannelRows << channels.record();
    FilterCBTV();
    // The channel of the last session, when the user still has it.
    cbTV->setCurrentIndex(-1);
    const QString defaultTV = store.ReadString(u"DefaultTV"_s, QString());
    const int defaultIndex = defaultTV.isEmpty() ? -1 : cbTV->findText(defaultTV, Qt::MatchExactly);
    cbTV->setCurrentIndex(defaultIndex);
    if (defaultIndex < 0)
        cbTV->setEditText(QString());
    // The snapshot folder.
    SnapshotPath = settings.SnapshotPath;
    if (!SnapshotPath.endsWith(u'/'))
        SnapshotPath += u'/';
    QDir().mkpath(SnapshotPath);
    cbTV->setCurrentIndex(cbTV->findText(cbTV->currentText(), Qt::MatchExactly));
    // Running as another account: not available on this platform, said as the system does.
    if (!settings.Impersonate.isEmpty()
        && !ImpersonateUser(settings.ImpersonateAccount, settings.ImpersonatePassword))
        TMessages::ShowError(this, u"can not logged in to "_s + settings.Impersonate);
    // The calendar and the date-time entry.
    SetShamsiMode(settings.ShamsiMode);
    const QDateTime now = FContext.DM.Now_();
    medate->setText(DateToDisplayStr(now.date()) + u' ' + now.time().toString(u"HH:mm:ss"_s));
    LCurrent->setText(medate->text().replace(medate->text().indexOf(u' '), 1, u'\n'));
        setWindowTitle(kApplicationTitle + u" Version "_s + GetFileVersion());
    ApplyGridWidths();
    // The media libraries: the player engine (with yadif as its video filter).
    if (!CreateSession())
        return false;
    FConverter->Init(FConfig, this);
    // Index -6 has no speed.
    tbspeed->setRange(-5, 7);
    tbspeed->setValue(0);
    SoundLevel->setValue(int(std::lround(FSession->player().Volume() * 100.0 / 128.0)));
    FSession->SetVolume(SoundLevel->value());
    FSession->SetMute(cbMuteAudio->isChecked());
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
    const bool playing = FSession && !FSession->CurrentFile().isEmpty();
    for (const QString &name : {u"ac10SecForward"_s, u"acMarkIn"_s, u"acMarkOut"_s,
                                u"acShowFileInformation"_s, u"acCopyLink2ClipBrd"_s})
        enable(name, playing);
    enable(u"acPlayPIP"_s, FSession && FSession->player().State() != TPlayState::Stop);
    enable(u"acStopPIP"_s, false); // no picture-in-picture player yet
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
    for (QWidget *w : {static_cast<QWidget *>(FConverter), static_cast<QWidget *>(FConvertDialog)}) {
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
            const bool shown = w->isVisible();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            if (shown)
                w->show();
        }
    }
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
    store.WriteString(u"fConvertDialog.SdExtract.FileName"_s, FConvertDialog->SdExtractFileName());
    store.WriteString(u"fConvertDialog.meDuration.EditText"_s, FConvertDialog->DurationText());
    store.WriteString(u"fConvertDialog.meMarginStart.EditText"_s, FConvertDialog->MarginStartText());
    store.WriteString(u"fConvertDialog.meMarginStop.EditText"_s, FConvertDialog->MarginStopText());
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
    if (watched == medate && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            action(u"acRecord"_s)->trigger();
            return true;
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            // One digit up or down, no carry.
            const int sel = medate->cursorPosition() + 1;
            medate->setText(ChangeTime(medate->text(), sel, key->key() == Qt::Key_Up ? 1 : -1));
            medate->setSelection(sel - 1, 1);
            return true;
        }
    }
    if (watched == cbTV->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter runs the mode button's command (Live or Rec).
                if (cbTV->currentIndex() < 0 && cbTV->count() > 0)
                    cbTV->setCurrentIndex(0);
                if (QAction *a = sbPG->defaultAction())
                    a->trigger();
                return true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_Tab) {
                cbTV->hidePopup();
            } else if (mods == Qt::NoModifier
                       && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                           || key->key() == Qt::Key_Insert
                           || (!key->text().isEmpty() && key->text().at(0).isPrint()))) {
                FilterCBTV();
            }
        }
    }
    if (event->type() == QEvent::MouseButtonPress && FSession) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool right = mouse->button() == Qt::RightButton;
        if (watched == Lstart) {
            right ? FSession->ClearMarkIn() : FSession->SetMarkIn();
            return true;
        }
        if (watched == lEnd) {
            right ? FSession->ClearMarks() : FSession->SetMarkOut();
            return true;
        }
        if (watched == LCurrent && right) {
            FSession->ToggleClockMode();
            return true;
        }
        if (watched == lspeed) {
            tbspeed->setValue(0);
            return true;
        }
    }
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

QString Tfmain::ChannelText() const { return cbTV->currentText(); }
QDateTime Tfmain::Now_() const { return FContext.DM.Now_(); }
void Tfmain::ShowMessage(const QString &text) { TMessages::ShowMessage(this, text); }
void Tfmain::SetCaption(const QString &text) { setWindowTitle(text); }

QDateTime Tfmain::FileEnd(const QString &path) const
{
    return FContext.DM.FileDateToDateTime_(FileAgeUtc(path));
}

void Tfmain::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString Tfmain::GetChannelValue(const QString &ChannelName, const QString &FieldName)
{
    const int index = cbTV->findText(ChannelName, Qt::MatchExactly);
    if (index < 0)
        return {};
    ChannelID = cbTV->itemData(index).toInt();
    if (ChannelID <= 0) {
        ShowMessage(u"Please select a channel"_s);
        return {};
    }
    for (const QSqlRecord &row : std::as_const(FChannelRows))
        if (row.value(u"ID"_s).toInt() == ChannelID)
            return row.value(FieldName).toString();
    return {};
}

void Tfmain::FilterCBTV()
{
    const QString typed = cbTV->currentIndex() >= 0 ? QString() : cbTV->currentText();
    QList<std::pair<QString, int>> names;
    for (const QSqlRecord &row : std::as_const(FChannelRows)) {
        const QString name = row.value(u"Name"_s).toString();
        if (typed.isEmpty() || name.contains(typed, Qt::CaseInsensitive))
            names.append({name, row.value(u"ID"_s).toInt()});
    }
    // The box is sorted.
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    const QSignalBlocker block(cbTV);
    cbTV->clear();
    for (const auto &[name, id] : std::as_const(names))
        cbTV->addItem(name, id);
    cbTV->setCurrentIndex(-1);
    cbTV->setEditText(typed);
    if (!typed.isEmpty() && cbTV->count() > 0 && cbTV->isVisible())
        cbTV->showPopup();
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
    if (!FSession)
        return;
    SetMode(action(u"acLive"_s));
    FModeBefore = action(u"acLive"_s);
    CName = cbTV->currentText();
    FSession->PlayURL();
}

void Tfmain::acRecordExecute()
{
    if (!FSession)
        return;
    FSession->SetCurrentTV(cbTV->currentText());
    if (FSession->PlayTime(medate->text())) {
        LoadChannelRights();
        SetMode(action(u"acRecord"_s));
        FModeBefore = action(u"acRecord"_s);
    } else if (FModeBefore) {
        FModeBefore->setChecked(true); // the mode did not change
    }
}

bool Tfmain::FindFileInTime(const QString &timeText, QString &fileName, int &fileTime, bool showMessages)
{
    const int index = cbTV->currentIndex();
    if (index < 0)
        return false;
    cbTV->setEditText(cbTV->itemText(index));
    const QString folder = GetChannelValue(cbTV->currentText(), u"Record"_s);
    const TFindResult found = ::FindFileInTime(*FFiles, folder, timeText, index, cbTV->currentText(), showMessages);
    if (!found.Message.isEmpty())
        ShowMessage(found.Message);
    if (!found.Found)
        return false;
    fileName = found.FileName;
    fileTime = found.FileTime;
    return true;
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
    LoadChannelRights();
    ShowSidePage(tsFiles);
    if (cbTV->currentIndex() < 0)
        return;
    bool exists = false;
    QString message;
    FFiles->LoadDayFileList(GetChannelValue(cbTV->currentText(), u"Record"_s), medate->text(), false,
                            cbTV->currentIndex(), cbTV->currentText(), exists, message);
    if (!message.isEmpty())
        ShowMessage(message);
}

void Tfmain::acHideExecute()
{
    if (pc->isVisible())
        FPcWidth = pc->width();
    pc->hide();
}

void Tfmain::acShowFileInformationExecute()
{
    if (!FSession || FSession->CurrentFile().isEmpty())
        return;
    if (!FMediaInfo)
        FMediaInfo = new TfMediaInfo(this);
    // A live address may take seconds to answer: probe off the window's thread.
    const QString source = FSession->CurrentFile();
    QPointer<Tfmain> self(this);
    QThread *probe = QThread::create([self, source] {
        auto facts = std::make_shared<TMediaProbe>();
        const bool ok = facts->Open(source, 5000);
        QMetaObject::invokeMethod(qApp, [self, source, facts, ok] {
            if (!self)
                return;
            if (ok)
                self->FMediaInfo->DoActive(source, facts->Facts());
            else
                self->ShowMessage(facts->ErrorText());
        }, Qt::QueuedConnection);
    });
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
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
    const QString channel = FSession->CurrentTV().isEmpty() ? cbTV->currentText() : FSession->CurrentTV();
    if (FSession->mode() == 0) {
        int duration = 0;
        try {
            duration = FConvertDialog->DurationSeconds(); // the last duration used
        } catch (const EConvertError &) {
            duration = 300;
        }
        ConvertVideo(tag, channel, FSession->CurrentFile(), Now_(), -1, duration);
        return;
    }
    const int markIn = FSession->SelStart();
    const int markOut = FSession->SelEnd();
    ConvertVideo(tag, channel, FSession->adapter().FileNames(), Now_(), markIn / 1000, (markOut - markIn) / 1000);
}

void Tfmain::acShowServerTimerStatusExecute()
{
    const QString media = FSession ? FSession->CurrentFile() : QString();
    GetChannelValue(cbTV->currentText(), u"Url"_s); // the rights are those of this channel
    LoadChannelRights();
    if (!AllowServerRecord || !FSVDRStatus->ShowFor(media))
        ShowMessage(u"You dont have permision for see Server status!"_s);
}
