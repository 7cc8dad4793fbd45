/*
 * Hosts the EPG and PPG guide pages of the main window and answers their TGuideHost questions. The
 * constructor puts both pages in their side tabs and gives them one shared metadata editor.
 * Connect must then run after the window has made its named actions and the two guide menus,
 * because every action is found by object name. The show commands check the page's action, show
 * its tab through the ShowPage callback and reset the page for the channel box's channel. Playing
 * goes through the main picture, recording through the Record callback.
 */
#include "UMainGuides.h"
#include "UArchiveLocator.h"
#include "UChannelBox.h"
#include "UDMCommon.h"
#include "UDateEntry.h"
#include "UMainPicture.h"
#include "UMetadata.h"
#include "UTransportBar.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

TMainGuides::TMainGuides(const TParts &parts, TDMCommon &dm, std::function<int()> userId)
    : QObject(parts.Window)
    , FParts(parts)
    , FDM(dm)
    , FUserId(std::move(userId))
{
    FEPG = new TEPGPage(*this, parts.EPGTab);
    FPPG = new TPPGPage(*this, parts.PPGTab);
    parts.EPGTab->layout()->addWidget(FEPG);
    parts.PPGTab->layout()->addWidget(FPPG);
    FEditor = new TfMetadata(dm, parts.Window);
    FEPG->SetEditor(FEditor);
    FPPG->SetEditor(FEditor);
}

QAction *TMainGuides::action(const QString &name) const
{
    // Only the window's direct children are searched, so an action is found only when the window
    // is its parent.
    return FParts.Window->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TMainGuides::Connect(QMenu *pmEPG, QMenu *pmPPG)
{
    FEPG->SetEditAction(action(u"acEditEPG"_s));
    FPPG->SetEditAction(action(u"acEditPPG"_s));
    connect(action(u"acShowEPG"_s), &QAction::triggered, this, &TMainGuides::acShowEPGExecute);
    connect(action(u"acShowPPG"_s), &QAction::triggered, this, &TMainGuides::acShowPPGExecute);
    // The page passed is the side panel's current one, so the files-tab action refreshes whichever
    // page is shown, e.g. the PPG page when it is current.
    connect(action(u"acShowFilesEPG"_s), &QAction::triggered, this, [this] {
        acShowFilesEPGPPGExecute(FParts.Pages->currentWidget());
    });
    connect(action(u"acRecordEPG"_s), &QAction::triggered, FEPG, &TEPGPage::acRecordEPGExecute);
    connect(action(u"acEditEPG"_s), &QAction::triggered, FEPG, &TEPGPage::acEditEPGExecute);
    connect(action(u"acNewEPG"_s), &QAction::triggered, FEPG, &TEPGPage::NewEPG1Click);
    connect(action(u"acEditPPG"_s), &QAction::triggered, FPPG, &TPPGPage::acEditPPGExecute);
    connect(action(u"acNewPPG"_s), &QAction::triggered, FPPG, &TPPGPage::acNewPPGExecute);
    // Looks among the menu's own actions by object name and gives null when none matches, so a
    // missing item is just left unconnected.
    auto byName = [](QMenu *menu, const QString &name) {
        for (QAction *a : menu->actions())
            if (a->objectName() == name)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    // The menu items are found by the object names CreateMenus gives them.
    if (QAction *filter = byName(pmEPG, u"miEPGFilter"_s))
        connect(filter, &QAction::triggered, FEPG, &TEPGPage::N11Click);
    QAction *newEPG = byName(pmEPG, u"miNewEPG"_s);
    if (newEPG)
        connect(newEPG, &QAction::triggered, FEPG, &TEPGPage::NewEPG1Click);
    // Record only a programme still to come; adding rows takes the right to add.
    connect(pmEPG, &QMenu::aboutToShow, this, [this, newEPG] {
        action(u"acRecordEPG"_s)->setEnabled(FEPG->CurrentRowInFuture());
        if (newEPG)
            newEPG->setEnabled(action(u"acNewEPG"_s)->isEnabled());
    });
    if (QAction *a = byName(pmPPG, u"miFilterByTitle"_s))
        connect(a, &QAction::triggered, FPPG, &TPPGPage::MenuItem1Click);
    if (QAction *a = byName(pmPPG, u"miFilterByPartnership"_s))
        connect(a, &QAction::triggered, FPPG, &TPPGPage::FilterbyPartnership1Click);
}

void TMainGuides::acShowEPGExecute()
{
    action(u"acShowEPG"_s)->setChecked(true);
    FParts.ShowPage(FParts.EPGTab);
    FEPG->ResetForShow(FParts.Channels->currentText(), FParts.Channels->SelectedChannel());
}

void TMainGuides::acShowPPGExecute()
{
    action(u"acShowPPG"_s)->setChecked(true);
    FParts.ShowPage(FParts.PPGTab);
    FPPG->ResetForShow(FParts.Channels->currentText(), FParts.Channels->SelectedChannel());
}

void TMainGuides::acShowFilesEPGPPGExecute(QWidget *page)
{
    // The EPG and PPG tabs are refilled, the files tab goes through acShowFile so that action's
    // own handler runs, and any other page is only shown.
    if (page == FParts.EPGTab) {
        acShowEPGExecute();
    } else if (page == FParts.PPGTab) {
        acShowPPGExecute();
    } else if (page == FParts.FilesTab) {
        action(u"acShowFile"_s)->trigger();
    } else {
        FParts.ShowPage(page);
    }
}

QString TMainGuides::ChannelBoxText() { return FParts.Channels->currentText(); }

QString TMainGuides::ChannelValue(const QString &channel, const QString &field)
{
    return FParts.Picture.GetChannelValue(channel, field);
}

QString TMainGuides::ChannelOfGuideCode(const QString &epgId)
{
    // An empty code matches nothing; otherwise the first channel with that guide code wins.
    if (epgId.isEmpty())
        return {};
    for (const TChannel &channel : FParts.Directory.Channels())
        if (!channel.EPGID.isEmpty() && channel.EPGID == epgId)
            return channel.Name;
    return {};
}

// The channel box shows the channel played, as for every other way in.
void TMainGuides::PlayProgramme(const QString &channel, const QString &entryText,
                                const QDateTime &start, const QDateTime &end, bool)
{
    FParts.Picture.PlayProgramme(channel, entryText, start, end);
}

void TMainGuides::RecordProgramme(const QString &channel, const QString &url,
                                  const QDateTime &when, int seconds)
{
    // Handed to the Record callback the window gave, which turns it into a job.
    FParts.Record(channel, url, when, seconds);
}

// The texts are read as the transport bar's labels show them.
QString TMainGuides::CurrentTimeText() { return FParts.Bar->LCurrent->text(); }

QString TMainGuides::MarkOutText() { return FParts.Bar->lEnd->text(); }

// The time comes from the data module, not from the local clock.
QDateTime TMainGuides::Now_() { return FDM.Now_(); }
