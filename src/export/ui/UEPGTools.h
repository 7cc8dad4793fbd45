#pragma once
// The main window's guide tools: "Export to Excel", "Show In TimeLine", and the
// programmes drawn on the position bar. The main window holds one and wires its actions
// and its session to it.
//
// Where the guide rows come from is a hook: SetSelection takes the EPG page's current
// statement (text, bound values, connection). Until it is set, the selection is every
// guide row dated on the day of the main picture's moment.
#include "UEPGRows.h"
#include "UTimeAxis.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TArchiveLocator;
class TChannelDirectory;
class TDMCommon;
class TfEPGPresenter;
class TfExportEPG2Excel;
class TMyTrackBar;
class TPlayerSession;

// The programmes of the channel being played, on the position bar: read when what plays
// changes (only when the channel or the days covered change), placed by the chunks'
// start moments and bar values.
class TEPGBarBlocks : public QObject {
    Q_OBJECT
public:
    TEPGBarBlocks(TDMCommon &dm, TChannelDirectory &channels, TArchiveLocator &locator,
                  QObject *parent = nullptr);
    void Bind(TPlayerSession *session, TMyTrackBar *bar);
    // Re-reads and redraws now.
    void Refresh();

private:
    void SourceChanged();
    void Place();

    TDMCommon &FDM;
    TChannelDirectory &FChannels;
    TArchiveLocator &FLocator;
    QPointer<TPlayerSession> FSession;
    QPointer<TMyTrackBar> FBar;
    QString FKey; // channel and days of the programmes read
    QList<TEPGProgramme> FProgrammes;
    QHash<QString, QDateTime> FChunkEnds;
};

class TEPGTools : public QObject {
    Q_OBJECT
public:
    using TSelection = std::function<TEPGQuery()>;
    using TMoment = std::function<QDateTime()>;

    // moment: the main picture's moment (the session's clock, else the typed moment).
    TEPGTools(TDMCommon &dm, TChannelDirectory &channels, TArchiveLocator &locator,
              QWidget *mainWindow, TMoment moment);
    ~TEPGTools() override;

    // The hook: the EPG page's current statement. Empty: the day of the picture's moment.
    void SetSelection(TSelection selection) { FSelection = std::move(selection); }
    TEPGQuery Selection() const;
    // Every guide row dated on that moment's day, in time order.
    TEPGQuery DefaultSelection(const QDateTime &moment) const;

    // Binds the position bar's programmes and the timeline's current-moment line to the
    // session of the main picture (again after it changed).
    void Bind(TPlayerSession *session, TMyTrackBar *positionBar);
    // How the timeline plays a moment: the main picture's way in.
    void SetPlay(std::function<bool(const QString &channel, const QDateTime &moment)> play) { FPlay = std::move(play); }

    void acExport2ExcelExecute();
    void acShowInTimeLineExecute();

    TfExportEPG2Excel *exportWindow();
    TfEPGPresenter *presenter();
    TEPGBarBlocks *barBlocks() const { return FBarBlocks; }

signals:
    // The timeline started playing that moment.
    void playedAt(const QDateTime &moment);

private:
    QString ChannelOf(const TEPGProgramme &programme) const;

    TDMCommon &FDM;
    TChannelDirectory &FChannels;
    QWidget *FMain;
    TMoment FMoment;
    TSelection FSelection;
    std::function<bool(const QString &, const QDateTime &)> FPlay;
    QPointer<TPlayerSession> FSession;
    TfExportEPG2Excel *FExport = nullptr;
    TfEPGPresenter *FPresenter = nullptr;
    TEPGBarBlocks *FBarBlocks;
};
