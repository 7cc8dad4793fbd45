/*
 * Builds the two day windows on first use, keeps them in guarded pointers, and on each later call
 * only refills and raises them. The health window reads from one archive health source, made from
 * the locator and the data module the first time it is needed and kept for this object's life. The
 * loudness window reads its target from the configuration file once, and each show gathers the
 * day's recorded chunks and the channel's guide titles. Both windows pass a clicked channel and
 * moment to the main picture's PlayAt.
 */
#include "UMainDayViews.h"
#include "UConfig.h"
#include "UChannelDirectory.h"
#include "UDbChannelDirectory.h"
#include "UDMCommon.h"
#include "UEPGRows.h"
#include "UHealthDay.h"
#include "UHealthDayWindow.h"
#include "ULoudnessArchive.h"
#include "ULoudnessDayView.h"
#include "ULoudnessTarget.h"
#include "UMainPicture.h"
#include "UMessages.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TMainDayViews::TMainDayViews(TParts parts, QObject *parent)
    : QObject(parent)
    , FParts(std::move(parts))
{
}

// CloseAll runs here, before the members are destroyed, so the health window is gone before the
// source it holds a reference to.
TMainDayViews::~TMainDayViews() { CloseAll(); }

void TMainDayViews::CloseAll()
{
    // A QPointer is null once its window is destroyed, and deleting null does nothing, so a window
    // never opened or already gone is skipped.
    delete FHealth;
    delete FLoudnessWindow;
}

void TMainDayViews::ShowHealth()
{
    if (!FHealth) {
        // The source outlives the window, so a window deleted by CloseAll is rebuilt on the same
        // source.
        if (!FHealthSource)
            FHealthSource = std::make_unique<TArchiveHealthSource>(FParts.Locator, &FParts.DM);
        FHealth = new THealthDayWindow(*FHealthSource);
        FHealth->setObjectName(u"fHealthDay"_s);
        FHealth->setWindowFlag(Qt::Window);
        FHealth->setWindowTitle(u"Recording health"_s);
        FHealth->resize(1000, 480);
        connect(FHealth, &THealthDayWindow::playRequested, &FParts.Picture,
                [this](const QString &channel, const QDateTime &moment) { FParts.Picture.PlayAt(channel, moment); });
    }
    // Refilled on every call, so an open window moves to the operator's current day.
    FHealth->ShowDay(FParts.Day());
    FHealth->show();
    FHealth->raise();
    FHealth->activateWindow();
}

bool TMainDayViews::ShowLoudness()
{
    const QString channel = FParts.Channel();
    if (channel.isEmpty()) {
        TMessages::ShowMessage(FParts.Window, u"Please select a channel"_s);
        return false;
    }
    if (!FLoudnessWindow) {
        // Made with no parent, so only CloseAll deletes it.
        FLoudnessWindow = new QWidget(nullptr, Qt::Window);
        FLoudnessWindow->setObjectName(u"fLoudnessDay"_s);
        FLoudnessWindow->resize(1000, 420);
        auto *layout = new QVBoxLayout(FLoudnessWindow);
        FLoudness = new TLoudnessDayView({}, FLoudnessWindow);
        FLoudness->setObjectName(u"LoudnessDayView"_s);
        layout->addWidget(FLoudness);
        // The target is read only while the window is built; an open window keeps it.
        TConfigFile ini;
        ini.Open(FParts.ConfigPath);
        FLoudness->SetTarget(TLoudnessTarget::Read(ini));
        connect(FLoudness, &TLoudnessDayView::playAt, &FParts.Picture,
                [this](const QString &c, const QDateTime &moment) { FParts.Picture.PlayAt(c, moment); });
    }
    const QDate day = FParts.Day();
    // The range is midnight to the next midnight, e.g. a given day 00:00 up to the following day
    // 00:00.
    const QDateTime midnight(day, QTime(0, 0));
    QList<TPlotProgramme> programmes;
    try {
        QString epgId;
        // The last channel with that name gives the guide code.
        for (const TChannel &c : FParts.Directory.Channels())
            if (c.Name == channel)
                epgId = c.EPGID;
        for (const TEPGProgramme &p : ReadChannelProgrammes(FParts.DM, epgId, midnight, midnight.addDays(1)))
            programmes << TPlotProgramme{p.Start, p.End(), p.Title};
    } catch (const EDatabaseError &) {
        // The plot stands without the titles.
    }
    FLoudnessWindow->setWindowTitle(u"Loudness of %1, %2"_s.arg(channel, day.toString(u"yyyy/MM/dd"_s)));
    // The chunks come from the directory and the data module's file end times for that channel and
    // day.
    FLoudness->ShowDay(channel, midnight,
                       DayChunksOf(FParts.Directory, FileEndTimeOf(FParts.DM), channel, day), programmes);
    FLoudnessWindow->show();
    FLoudnessWindow->raise();
    FLoudnessWindow->activateWindow();
    return true;
}
