#pragma once
// What the main picture plays: the one owner. It holds the two sessions and the
// picture-in-picture controller that decides which of them fills the area, offers every
// way in (the tool bar, the guide pages, the timeline, the persons page, the Files page,
// the command port, dropped and opened files) the same play calls, and keeps the channel
// box, the date-time entry and the channel rights in step with what was played. Whatever
// acts on "the main picture" asks Session() when it acts, or follows mainChanged.
#include "UChannelDirectory.h"
#include "UPlayerSession.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <memory>

class TChannelBox;
class TDateEntry;
class TPipController;

class TMainPicture : public QObject {
    Q_OBJECT
public:
    TMainPicture(TChannelDirectory &directory, TChannelBox *channels, TDateEntry *entry,
                 QObject *parent = nullptr);
    ~TMainPicture() override;

    // first fills the area at start, second is the picture-in-picture one.
    void SetSessions(std::unique_ptr<TPlayerSession> first, std::unique_ptr<TPlayerSession> second);
    // Stops both players and lets the sessions go (before the panels they draw on).
    void Release();

    // The session whose picture fills the area now (nullptr before SetSessions).
    TPlayerSession *Session() const;
    TPlayerSession *PipSession() const;
    TPipController *Pip() const { return FPip.get(); }
    // Something plays in the main picture.
    bool Playing() const;

    // The ways in. Each plays in the main picture and, when it starts, shows the channel in
    // the channel box and the moment in the entry, and takes the channel's rights.
    bool PlayAt(const QString &channel, const QDateTime &moment);
    bool PlayLive(const QString &channel);
    // A guide row: from its start, the entry keeps the row's own text, the marks are the
    // programme's start and end.
    bool PlayProgramme(const QString &channel, const QString &entryText, const QDateTime &start,
                       const QDateTime &end);
    // An archive chunk of the channel from its start (the Files page).
    bool PlayFile(const QString &channel, const QString &path);
    // A file or an address of the operator's (opened, dropped).
    bool OpenFile(const QString &path);
    void Stop();
    // Both pictures (closing).
    void StopAll();

    // A column of the named channel's row; sets ChannelID (a message when the row has none).
    QString GetChannelValue(const QString &channelName, const QString &fieldName);
    // The operator's rights on ChannelID.
    void LoadChannelRights();
    int ChannelID() const { return FChannelID; }
    const TChannelRights &Rights() const { return FRights; }

signals:
    // Another session fills the area now (also once when the sessions are set).
    void mainChanged(TPlayerSession *session);
    // The main session's own signals, from whichever session is main.
    void modeChanged(TSessionMode mode);
    void sourceChanged();
    void ticked();
    void message(const QString &text);
    void busyChanged(bool busy);
    void archiveStartsLater(const QDateTime &start);
    void levels(double leftDbfs, double rightDbfs);
    void loudness(double momentary, double shortTerm, double integrated);
    // A way in played this channel at this moment (invalid moment: live or a file).
    void played(const QString &channel, const QDateTime &moment);

private:
    void Follow();
    void Played(const QString &channel, const QDateTime &moment);

    TChannelDirectory &FDirectory;
    QPointer<TChannelBox> FChannels;
    QPointer<TDateEntry> FEntry;
    std::unique_ptr<TPlayerSession> FFirst;
    std::unique_ptr<TPlayerSession> FSecond;
    std::unique_ptr<TPipController> FPip;
    QPointer<TPlayerSession> FBound; // the session whose signals are forwarded
    int FChannelID = 0;
    TChannelRights FRights;
};
