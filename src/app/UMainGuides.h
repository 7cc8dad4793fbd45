#pragma once
// The main window's guide pages: the EPG and PPG pages in the side panel, the editor
// they share, and the commands and menus that reach them. Tfmain holds one.
#include "UGuidePage.h"

#include <QObject>
#include <functional>

class Tfmain;
class TfMetadata;

class TMainGuides : public QObject, public TGuideHost {
    Q_OBJECT
public:
    TMainGuides(Tfmain &main, TDMCommon &dm, std::function<int()> userId);

    TEPGPage *EPGPage() const { return FEPG; }
    TPPGPage *PPGPage() const { return FPPG; }
    TfMetadata *Editor() const { return FEditor; }
    // Wires the actions and menus (after the main window made them).
    void Connect();

    void acShowEPGExecute();
    void acShowPPGExecute();
    // Shows one side page and fills it for the channel box's channel.
    void acShowFilesEPGPPGExecute(QWidget *page);

    // TGuideHost
    TDMCommon &GuideDM() override { return FDM; }
    QString ChannelBoxText() override;
    QString ChannelValue(const QString &channel, const QString &field) override;
    QString ChannelOfGuideCode(const QString &epgId) override;
    void PlayProgramme(const QString &channel, const QString &entryText, const QDateTime &start,
                       const QDateTime &end, bool switchChannel) override;
    void RecordProgramme(const QString &channel, const QString &url, const QDateTime &when,
                         int seconds) override;
    QString CurrentTimeText() override;
    QString MarkOutText() override;
    int UserID() override { return FUserId(); }
    QDateTime Now_() override;

private:
    Tfmain &FMain;
    TDMCommon &FDM;
    std::function<int()> FUserId;
    TEPGPage *FEPG;
    TPPGPage *FPPG;
    TfMetadata *FEditor;
};
