#pragma once
// The main window's guide pages: the EPG and PPG pages in the side panel, the editor
// they share, and the commands and menus that reach them. Tfmain holds one; a programme
// plays through the main picture's owner.
#include "UGuidePage.h"

#include <QObject>
#include <functional>

class QMenu;
class QTabWidget;
class TChannelBox;
class TChannelDirectory;
class TMainPicture;
class TTransportBar;
class TfMetadata;

class TMainGuides : public QObject, public TGuideHost {
    Q_OBJECT
public:
    struct TParts {
        QWidget *Window; // owns the actions and the editor
        TMainPicture &Picture;
        TChannelDirectory &Directory;
        TChannelBox *Channels;
        QTabWidget *Pages; // the side panel
        QWidget *EPGTab, *PPGTab, *FilesTab;
        TTransportBar *Bar;
        // Shows a page of the side panel.
        std::function<void(QWidget *)> ShowPage;
        // A programme still to come becomes a recording job.
        std::function<void(const QString &channel, const QString &url, const QDateTime &when, int seconds)> Record;
    };
    TMainGuides(const TParts &parts, TDMCommon &dm, std::function<int()> userId);

    TEPGPage *EPGPage() const { return FEPG; }
    TPPGPage *PPGPage() const { return FPPG; }
    TfMetadata *Editor() const { return FEditor; }
    // Wires the actions and menus (after the main window made them).
    void Connect(QMenu *pmEPG, QMenu *pmPPG);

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
    QAction *action(const QString &name) const;

    TParts FParts;
    TDMCommon &FDM;
    std::function<int()> FUserId;
    TEPGPage *FEPG;
    TPPGPage *FPPG;
    TfMetadata *FEditor;
};
