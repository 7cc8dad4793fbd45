#include "UMainGuides.h"
#include "UArchiveLocator.h"
#include "UChannelBox.h"
#include "UDMCommon.h"
#include "UDateEntry.h"
#include "UMain.h"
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

TMainGuides::TMainGuides(Tfmain &main, TDMCommon &dm, std::function<int()> userId)
    : QObject(&main)
    , FMain(main)
    , FDM(dm)
    , FUserId(std::move(userId))
{
    FEPG = new TEPGPage(*this, main.tsEPG);
    FPPG = new TPPGPage(*this, main.tsPPG);
    main.tsEPG->layout()->addWidget(FEPG);
    main.tsPPG->layout()->addWidget(FPPG);
    FEditor = new TfMetadata(dm, &main);
    FEPG->SetEditor(FEditor);
    FPPG->SetEditor(FEditor);
}

void TMainGuides::Connect()
{
    Tfmain &m = FMain;
    FEPG->SetEditAction(m.action(u"acEditEPG"_s));
    FPPG->SetEditAction(m.action(u"acEditPPG"_s));
    connect(m.action(u"acShowEPG"_s), &QAction::triggered, this, &TMainGuides::acShowEPGExecute);
    connect(m.action(u"acShowPPG"_s), &QAction::triggered, this, &TMainGuides::acShowPPGExecute);
    connect(m.action(u"acShowFilesEPG"_s), &QAction::triggered, this, [this] {
        acShowFilesEPGPPGExecute(FMain.pc->currentWidget());
    });
    connect(m.action(u"acRecordEPG"_s), &QAction::triggered, FEPG, &TEPGPage::acRecordEPGExecute);
    connect(m.action(u"acEditEPG"_s), &QAction::triggered, FEPG, &TEPGPage::acEditEPGExecute);
    connect(m.action(u"acNewEPG"_s), &QAction::triggered, FEPG, &TEPGPage::NewEPG1Click);
    connect(m.action(u"acEditPPG"_s), &QAction::triggered, FPPG, &TPPGPage::acEditPPGExecute);
    connect(m.action(u"acNewPPG"_s), &QAction::triggered, FPPG, &TPPGPage::acNewPPGExecute);
    auto byName = [](QMenu *menu, const QString &name) {
        for (QAction *a : menu->actions())
            if (a->objectName() == name)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    if (QAction *filter = byName(m.pmEPG, u"miEPGFilter"_s))
        connect(filter, &QAction::triggered, FEPG, &TEPGPage::N11Click);
    QAction *newEPG = byName(m.pmEPG, u"miNewEPG"_s);
    if (newEPG)
        connect(newEPG, &QAction::triggered, FEPG, &TEPGPage::NewEPG1Click);
    // Record only a programme still to come; adding rows takes the right to add.
    connect(m.pmEPG, &QMenu::aboutToShow, this, [this, newEPG] {
        FMain.action(u"acRecordEPG"_s)->setEnabled(FEPG->CurrentRowInFuture());
        if (newEPG)
            newEPG->setEnabled(FMain.action(u"acNewEPG"_s)->isEnabled());
    });
    if (QAction *a = byName(m.pmPPG, u"miFilterByTitle"_s))
        connect(a, &QAction::triggered, FPPG, &TPPGPage::MenuItem1Click);
    if (QAction *a = byName(m.pmPPG, u"miFilterByPartnership"_s))
        connect(a, &QAction::triggered, FPPG, &TPPGPage::FilterbyPartnership1Click);
}

void TMainGuides::acShowEPGExecute()
{
    FMain.action(u"acShowEPG"_s)->setChecked(true);
    FMain.CName = FMain.cbTV->currentText();
    FMain.ShowSidePage(FMain.tsEPG);
    FEPG->ResetForShow(FMain.CName, FMain.cbTV->SelectedChannel());
}

void TMainGuides::acShowPPGExecute()
{
    FMain.action(u"acShowPPG"_s)->setChecked(true);
    FMain.CName = FMain.cbTV->currentText();
    FMain.ShowSidePage(FMain.tsPPG);
    FPPG->ResetForShow(FMain.CName, FMain.cbTV->SelectedChannel());
}

void TMainGuides::acShowFilesEPGPPGExecute(QWidget *page)
{
    if (page == FMain.tsEPG) {
        acShowEPGExecute();
    } else if (page == FMain.tsPPG) {
        acShowPPGExecute();
    } else if (page == FMain.tsFiles) {
        FMain.action(u"acShowFile"_s)->trigger();
    } else {
        FMain.ShowSidePage(page);
    }
}

QString TMainGuides::ChannelBoxText() { return FMain.cbTV->currentText(); }

QString TMainGuides::ChannelValue(const QString &channel, const QString &field)
{
    return FMain.GetChannelValue(channel, field);
}

QString TMainGuides::ChannelOfGuideCode(const QString &epgId)
{
    if (epgId.isEmpty())
        return {};
    for (const TChannel &channel : FMain.locator().Directory().Channels())
        if (!channel.EPGID.isEmpty() && channel.EPGID == epgId)
            return channel.Name;
    return {};
}

void TMainGuides::PlayProgramme(const QString &channel, const QString &entryText,
                                const QDateTime &start, const QDateTime &end, bool switchChannel)
{
    TPlayerSession *session = FMain.session();
    if (!session)
        return;
    FMain.medate->setText(entryText);
    FMain.medate->setModified(true); // the entry keeps the programme's time
    if (switchChannel && FMain.cbTV->currentText() != channel)
        FMain.cbTV->SelectChannel(channel);
    if (!session->PlayAt(channel, start))
        return;
    session->MarkProgramme(start, end);
    FMain.GetChannelValue(channel, u"Record"_s);
    FMain.LoadChannelRights();
}

void TMainGuides::RecordProgramme(const QString &channel, const QString &url,
                                  const QDateTime &when, int seconds)
{
    FMain.ConvertVideo(0, channel, url, when, -1, seconds);
}

QString TMainGuides::CurrentTimeText() { return FMain.LCurrent->text(); }

QString TMainGuides::MarkOutText() { return FMain.bar()->lEnd->text(); }

QDateTime TMainGuides::Now_() { return FDM.Now_(); }
