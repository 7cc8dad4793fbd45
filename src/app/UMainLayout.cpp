// The main window's composition: the tool bar, the picture area with its two panels and
// meters, the side panel and its pages, and the tools made once at start-up.
#include "UMain.h"
#include "Common.h"
#include "DateFunc.h"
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
#include "UGuidePage.h"
#include "ULogin.h"
#include "UMainGuides.h"
#include "UMainPicture.h"
#include "UNamed.h"
#include "UPictureLayout.h"
#include "UPipController.h"
#include "UPersonsShotPage.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"
#include "VUMeter.h"
#include "ULoudnessReadout.h"
#include "uSVDRStatus.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The order matters: the picture needs cbTV and medate, the side panel needs the picture and FBar
// from the picture area, and the splitter needs PMain and pc.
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
    // The widgets stand in the tool bar left to right in this order.
    for (QWidget *w : std::initializer_list<QWidget *>{sbTools, imgTV, cbTV, sbPG, medate, btnAbout})
        toolBar->addWidget(w);
    // Made before CreateSidePanel, which hands it to the guides and to the persons-shot callbacks.
    FMainPicture = new TMainPicture(*FDirectory, cbTV, medate, this);
    CreatePictureArea();
    CreateSidePanel();
    Splitter1 = Named(new QSplitter(Qt::Horizontal, this), u"Splitter1"_s);
    Splitter1->addWidget(PMain);
    Splitter1->addWidget(pc);
    // Extra width goes to the picture area; the side panel keeps its width.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    setCentralWidget(Splitter1);

    FQueue = new TConverterQueue(this);
    // The converter and the dialog share the user store and one queue; each queued job shows the
    // converter's window.
    FConverter = new TFConverter(FContext.Store, *FQueue);
    FConvertDialog = new TfConvertDialog(FContext.Store, *FQueue, this, this);
    connect(FConvertDialog, &TfConvertDialog::jobQueued, FConverter, &TFConverter::ShowWindow);
    // Owned by the Extract dialog: shown from its modal session it must not be blocked by it.
    FSVDRStatus = new TfmSVDRStatus(FConvertDialog);
    FSVDRStatus->setWindowFlag(Qt::Window);
    FConvertDialog->SetSvdrStatus(FSVDRStatus);
    // Worked at each call: while the picture plays with a valid wall clock, its moment; otherwise
    // the date entry's moment; if that text cannot be converted, the data module's present time.
    FEPGTools = new TEPGTools(FContext.DM, *FDirectory, *FLocator, this, [this] {
        // The picture's moment; the typed one while nothing plays.
        if (FMainPicture->Playing() && session()->WallClock().isValid())
            return session()->WallClock();
        try {
            return medate->Moment();
        } catch (const EConvertError &) {
            return FContext.DM.Now_();
        }
    });
    // The export and the timeline take the rows of the EPG page's current filter.
    FEPGTools->SetSelection(
        [this] { return TEPGQuery{FContext.DM.unic(), FGuides->EPGPage()->CurrentStatement()}; });
    FEPGTools->SetPlay([this](const QString &channel, const QDateTime &moment) {
        return FMainPicture->PlayAt(channel, moment);
    });
    FIdleTimer = new QTimer(this);
    // Each timeout, every 100 ms, runs ActionListUpdate; the timer is not started here.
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
    // PGM1 is a child of the area, so PGM1->parentWidget() below means the area itself.
    PGM1 = Named(new TVideoPanel(area), u"PGM1"_s);
    PGM1->setMinimumSize(16, 12);
    PGM1->setToolTip(u"Tessaly Viewer"_s);
    PGM1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The picture stays black whatever the style sheet says about widgets.
    PMain->setStyleSheet(u"#PGM1, #PGM2 { background-color: black; }"_s);
    // A sibling of PGM1 in the same area, so it can float over it.
    PGM2 = Named(new TVideoPanel(PGM1->parentWidget()), u"PGM2"_s);
    PGM2->setMinimumSize(16, 12);
    PGM2->setContextMenuPolicy(Qt::CustomContextMenu);
    // Children of PGM1, so they sit over the main picture and move with it.
    imgAnimator = Named(new QLabel(PGM1), u"imgAnimator"_s);
    // What to do first, over the main picture while it has nothing to show.
    lStartHint = Named(new QLabel(u"Choose a channel, then Live (Alt+L), or type a moment and press Enter"_s, PGM1),
                       u"lStartHint"_s);
    lStartHint->setAlignment(Qt::AlignCenter);
    lStartHint->setWordWrap(true);
    lStartHint->setStyleSheet(u"color: white; background: transparent;"_s);
    // Clicks and context menus pass through the hint to PGM1.
    lStartHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    lStartHint->hide();
    imgAnimator->hide();
    vumLeft = Named(new TVUMeter(PMain), u"vumLeft"_s);
    vumRigth = Named(new TVUMeter(PMain), u"vumRigth"_s);
    // Both meters get the same size, colours, bar size and scale.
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
    // The area takes all extra width; each meter keeps its fixed 15 pixels.
    pictureRow->addWidget(PGM1->parentWidget(), 1);
    pictureRow->addWidget(vumLeft);
    pictureRow->addWidget(vumRigth);
    FBar = Named(new TTransportBar(PMain), u"TransportBar"_s);
    // The bar's buttons run these named window actions.
    FBar->SetActions(action(u"ac10SecondBackward"_s), action(u"acPlayPause"_s), action(u"ac10SecForward"_s));
    // The loudness figures beside the transport bar, under the level meters.
    FLoudness = new TLoudnessReadout(PMain);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    barRow->addWidget(FBar, 1);
    barRow->addWidget(FLoudness);
    auto *column = new QVBoxLayout(PMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The picture row takes all extra height; the bar row keeps its own.
    column->addLayout(pictureRow, 1);
    column->addLayout(barRow);
    statusBar()->setObjectName(u"StatusBar"_s); // notices that must not take the keys
}

void Tfmain::CreatePip()
{
    // Needs CreateMenus first, as the resize item is in pmResizePVW; CreatePicture's panels, bar
    // and meters must exist too.
    QAction *resize = pmResizePVW->findChild<QAction *>(u"miResizeMove"_s);
    FPicture = new TPictureLayout({this, PGM1->parentWidget(), PGM1, PGM2, FBar, {vumLeft, vumRigth}, pc, resize}, this);
    // Follows the main picture's moment instead of playing live.
    QAction *follow = pmResizePVW->addAction(u"Follow main time"_s);
    follow->setObjectName(u"miFollowMainTime"_s);
    follow->setCheckable(true);
    connect(follow, &QAction::toggled, this, [this](bool on) {
        // When the main picture has no PiP controller, the toggle changes nothing.
        if (TPipController *pip = FMainPicture->Pip())
            pip->SetFollowMainTime(on);
    });
    connect(action(u"acPlayPIP"_s), &QAction::triggered, this, [this] {
        // The mode changes first, then the channel box's selection plays in the floating panel.
        SetMode(action(u"acPlayPIP"_s));
        if (TPipController *pip = FMainPicture->Pip())
            pip->PlayPIP(cbTV->SelectedChannel());
    });
    connect(action(u"acStopPIP"_s), &QAction::triggered, this, [this] {
        if (TPipController *pip = FMainPicture->Pip())
            pip->StopPIP();
    });
}

void Tfmain::CreateSidePanel()
{
    // Tabs hidden: the actions choose the page.
    pc = Named(new QTabWidget(this), u"pc"_s);
    pc->tabBar()->hide();
    auto addPage = [this](const QString &name, const QString &caption) {
        QWidget *page = Named(new QWidget(pc), name);
        // Each page gets a vertical layout so later code can call layout()->addWidget on it, as
        // the files, persons-shot and guide pages do.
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
    // The callbacks read the channel box, the picture's channel values, the date text and the data
    // module's time at each call.
    PersonsShotPage = Named(new TPersonsShotPage(
        TPersonsShotContext{FContext.DM, [this] { return cbTV->currentText(); },
                            [this](const QString &channel, const QString &field) { return FMainPicture->GetChannelValue(channel, field); },
                            [this] { return medate->text(); }, [this] { return FContext.DM.Now_(); }},
        tsPersonsShot), u"PersonsShotPage"_s);
    tsPersonsShot->layout()->addWidget(PersonsShotPage);
    FGuides = new TMainGuides(
        TMainGuides::TParts{this, *FMainPicture, *FDirectory, cbTV, pc, tsEPG, tsPPG, tsFiles, FBar,
                            [this](QWidget *page) { ShowSidePage(page); },
                            [this](const QString &channel, const QString &url, const QDateTime &when, int seconds) {
                                // A recording asked for from a guide becomes a ConvertVideo call
                                // with the channel, address, moment and length in seconds.
                                ConvertVideo(0, channel, url, when, -1, seconds);
                            }},
        FContext.DM, [this] { return FContext.Login.UserID; });
    // The side panel starts hidden, which matches the Hide item being checked at start.
    pc->hide();
}

