// The main window's per-user values (read at start-up, written when it closes) and its
// menus, kept apart from the window's commands.
#include "UMain.h"
#include "UMainGuides.h"
#include "UTransportBar.h"
#include "UChannelBox.h"
#include "UConvertDialog.h"
#include "UMyTrackBar.h"
#include "UNamed.h"
#include "UPictureLayout.h"
#include "URegistry.h"
#include "UStyleMenu.h"
#include "UVideoPanel.h"
#include "UWindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Each value is read with the current one as its default, so a missing key leaves it as it is;
// FPicture, the convert dialog, FBar and Style1 must already exist.
void Tfmain::RestoreUserValues()
{
    TUserStore &store = FContext.Store;
    // Kept for the times the side panel is hidden; SaveUserValues writes it back then.
    FPcWidth = store.ReadInteger(u"pc.Width"_s, FPcWidth);
    // Placement: the main window gets its position and state back, not its size.
    RestoreWindowPlacement(store, this, u"fmain"_s, -1);
    // The picture-in-picture panel, kept inside the window on the right and bottom.
    const QRect pvw = FPicture->PVW()->geometry();
    const int h = store.ReadInteger(u"PVW.Height"_s, pvw.height());
    const int w = store.ReadInteger(u"PVW.Width"_s, pvw.width());
    // Clamped against the window's size after its placement came back, e.g. window width 1000,
    // panel width 320, stored left 900: min(680, 900) = 680, so the panel's right edge meets the
    // window's.
    const int l = std::min(width() - w, store.ReadInteger(u"PVW.Left"_s, pvw.left()));
    const int t = std::min(height() - h, store.ReadInteger(u"PVW.Top"_s, pvw.top()));
    FPicture->PVW()->setGeometry(l, t, w, h);
    FConvertDialog->SetSdExtractFileName(store.ReadString(u"fConvertDialog.SdExtract.FileName"_s, FConvertDialog->SdExtractFileName()));
    // First-run defaults for the convert dialog's duration and margins.
    FConvertDialog->SetDurationText(store.ReadString(u"fConvertDialog.meDuration.EditText"_s, u"001:00"_s));
    FConvertDialog->SetMarginStartText(store.ReadString(u"fConvertDialog.meMarginStart.EditText"_s, u"00"_s));
    FConvertDialog->SetMarginStopText(store.ReadString(u"fConvertDialog.meMarginStop.EditText"_s, u"00"_s));
    FBar->SoundLevel->setValue(store.ReadInteger(u"fmain.SoundLevel.Position"_s, FBar->SoundLevel->value()));
    action(u"acAlwaysOnTop"_s)->setChecked(store.ReadBool(u"AlwaysOnTop"_s, false));
    FBar->cbMuteAudio->setChecked(store.ReadBool(u"cbMuteAudio"_s, false));
    // Fills the Style menu that CreateMainMenu made.
    FContext.Styles.FillStyleMenu(Style1, this);
}

void Tfmain::SaveUserValues()
{
    TUserStore &store = FContext.Store;
    // While the side panel is hidden the remembered FPcWidth is written instead of its current
    // width.
    store.WriteInteger(u"pc.Width"_s, pc->isVisible() ? pc->width() : FPcWidth);
    SaveWindowPlacement(store, this, u"fmain"_s);
    const QRect pvw = FPicture->PVW()->geometry();
    store.WriteInteger(u"PVW.Width"_s, pvw.width());
    store.WriteInteger(u"PVW.Height"_s, pvw.height());
    store.WriteInteger(u"PVW.Top"_s, pvw.top());
    store.WriteInteger(u"PVW.Left"_s, pvw.left());
    store.WriteInteger(u"fmain.SoundLevel.Position"_s, FBar->SoundLevel->value());
    // Empty when the side panel is hidden or has no page.
    store.WriteString(u"ActivePage"_s, pc->isVisible() && pc->currentWidget() ? pc->currentWidget()->objectName() : QString());
    store.WriteString(u"DefaultTV"_s, cbTV->currentText());
    store.WriteBool(u"cbMuteAudio"_s, FBar->cbMuteAudio->isChecked());
    store.WriteBool(u"AlwaysOnTop"_s, action(u"acAlwaysOnTop"_s)->isChecked());
    store.WriteString(u"fConvertDialog.SdExtract.FileName"_s, FConvertDialog->SdExtractFileName());
    store.WriteString(u"fConvertDialog.meDuration.EditText"_s, FConvertDialog->DurationText());
    store.WriteString(u"fConvertDialog.meMarginStart.EditText"_s, FConvertDialog->MarginStartText());
    store.WriteString(u"fConvertDialog.meMarginStop.EditText"_s, FConvertDialog->MarginStopText());
    // Flushed once after every value is written.
    store.Flush();
}

// Actions are found by object name; Extract1 and Style1 keep two of the menus for later use.
void Tfmain::CreateMainMenu()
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
    // The Video, Audio and Subtitle menus are left empty here; only their object names mark them.
    media->addMenu(u"Video"_s)->setObjectName(u"miVideo"_s);
    media->addMenu(u"Audio"_s)->setObjectName(u"miAudio"_s);
    media->addMenu(u"Subtitle"_s)->setObjectName(u"miSubtitle"_s);
    pmMainMenue->addAction(action(u"acTakeSnapshot"_s));
    pmMainMenue->addAction(action(u"acTakeSnapshotWithDefaultName"_s));
    pmMainMenue->addAction(action(u"acShowInTimeLine"_s));
    pmMainMenue->addAction(action(u"acShowHealthDay"_s));
    pmMainMenue->addAction(action(u"acShowLoudnessDay"_s));
    pmMainMenue->addSeparator();
    pmMainMenue->addAction(action(u"acOpenFile"_s));
    pmMainMenue->addAction(action(u"acOpenURL"_s));
    pmMainMenue->addSeparator();
    Extract1 = extract;
    Style1 = pmMainMenue->addMenu(u"Style"_s);
    Style1->setObjectName(u"Style1"_s);
    pmMainMenue->addAction(action(u"acExitUser"_s));
    pmMainMenue->addAction(action(u"acClose"_s));
}

void Tfmain::CreateMenus()
{
    // The main menu comes first so Style1 and Extract1 exist with the rest.
    CreateMainMenu();
    auto menu = [this](const QString &name) { return Named(new QMenu(this), name); };
    pmPG = menu(u"pmPG"_s);
    pmPG->addAction(action(u"acLive"_s));
    pmPG->addAction(action(u"acRecord"_s));
    pmPG->addSeparator();
    pmPG->addAction(action(u"acPlayPIP"_s));
    pmPG->addAction(action(u"acStopPIP"_s));
    pmPG->addSeparator();
    // The four page actions and the Hide item share one exclusive group, so checking one unchecks
    // the others.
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
    // Choosing Hide triggers acHide, so it does what that action does.
    connect(hide, &QAction::triggered, action(u"acHide"_s), &QAction::trigger);

    pmEPG = menu(u"pmEPG"_s);
    // TMainGuides::Connect finds this item and miNewEPG by these names and wires them.
    pmEPG->addAction(u"Filter"_s)->setObjectName(u"miEPGFilter"_s);
    pmEPG->addAction(action(u"acRecordEPG"_s));
    pmEPG->addAction(action(u"acEditEPG"_s));
    pmEPG->addAction(action(u"acExport2Excel"_s));
    pmEPG->addAction(action(u"acShowInTimeLine"_s));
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
    // CreatePip finds this item by this name and hands it to the picture layout.
    resize->setObjectName(u"miResizeMove"_s);
    resize->setCheckable(true);
    pmResizePVW->addAction(action(u"acStopPIP"_s));

    sbTools->setMenu(pmMainMenue);
    sbPG->setMenu(pmPG);
    // The picture buttons start in Live mode.
    SetMode(action(u"acLive"_s));
    btnAbout->setDefaultAction(action(u"acAbout"_s));
    // Set after the default action, so this text replaces the action's caption on the button.
    btnAbout->setText(u"   ?   "_s);
    auto popup = [](QWidget *w, QMenu *m) {
        QObject::connect(w, &QWidget::customContextMenuRequested, m,
                         [w, m](const QPoint &pos) { m->popup(w->mapToGlobal(pos)); });
    };
    // The panel that fills the area has the main menu, the floating one its own.
    for (QWidget *panel : {static_cast<QWidget *>(PGM1), static_cast<QWidget *>(PGM2)})
        connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint &pos) {
            // Until CreatePip has made FPicture both panels open the main menu; after it, the
            // floating panel opens pmResizePVW.
            QMenu *m = FPicture && panel == FPicture->PVW() ? pmResizePVW : pmMainMenue;
            m->popup(panel->mapToGlobal(pos));
        });
    // Needs FGuides, made in CreateSidePanel, so CreateMenus must run after it.
    popup(FGuides->EPGPage()->grid, pmEPG);
    popup(FGuides->PPGPage()->grid, pmPPG);
}

