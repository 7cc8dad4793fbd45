/*
 * Owns the two player sessions and sends every play request to whichever one the
 * picture-in-picture controller currently calls main. SetSessions must run before any play call:
 * until then Session() is null and every Play method returns false. Follow rebinds the forwarded
 * session signals each time the controller reports a new main, so listeners of this object keep
 * receiving them across swaps. After a successful start, Played brings the channel box, the date
 * entry, the channel ID and the rights into line and then emits played.
 */
#include "UMainPicture.h"
#include "UChannelBox.h"
#include "UDateEntry.h"
#include "UPipController.h"

using namespace Qt::StringLiterals;

TMainPicture::TMainPicture(TChannelDirectory &directory, TChannelBox *channels, TDateEntry *entry,
                           QObject *parent)
    : QObject(parent)
    , FDirectory(directory)
    , FChannels(channels)
    , FEntry(entry)
{
}

TMainPicture::~TMainPicture() { Release(); }

void TMainPicture::SetSessions(std::unique_ptr<TPlayerSession> first, std::unique_ptr<TPlayerSession> second)
{
    FFirst = std::move(first);
    FSecond = std::move(second);
    // The controller is built on references to both sessions, so it must go before them; Release
    // resets FPip before resetting either session.
    FPip = std::make_unique<TPipController>(*FFirst, *FSecond);
    connect(FPip.get(), &TPipController::mainChanged, this, &TMainPicture::Follow);
    connect(FPip.get(), &TPipController::levels, this, &TMainPicture::levels);
    // Called once directly so the first main session is bound and announced without waiting for a
    // swap.
    Follow();
}

void TMainPicture::Release()
{
    // Only the connections from the bound session to this object are cut; FBound is a QPointer, so
    // it is null if that session is already gone.
    if (FBound)
        disconnect(FBound, nullptr, this, nullptr);
    FBound = nullptr;
    FPip.reset();
    // Players are stopped while the sessions still exist, and after the controller that refers to
    // them is gone.
    StopAll();
    FSecond.reset();
    FFirst.reset();
}

TPlayerSession *TMainPicture::Session() const { return FPip ? &FPip->Main() : nullptr; }

TPlayerSession *TMainPicture::PipSession() const { return FPip ? &FPip->Pip() : nullptr; }

bool TMainPicture::Playing() const
{
    const TPlayerSession *s = Session();
    // Playing means the main session has a non-empty current file, whatever its mode.
    return s && !s->CurrentFile().isEmpty();
}

// The main session's signals reach the window through this object, so that nobody holds
// on to the session that the last swap sent into the floating panel.
void TMainPicture::Follow()
{
    TPlayerSession *s = Session();
    // The same session is never connected twice, which would forward each of its signals twice.
    if (FBound == s)
        return;
    if (FBound)
        disconnect(FBound, nullptr, this, nullptr);
    FBound = s;
    connect(s, &TPlayerSession::modeChanged, this, &TMainPicture::modeChanged);
    connect(s, &TPlayerSession::sourceChanged, this, &TMainPicture::sourceChanged);
    connect(s, &TPlayerSession::ticked, this, &TMainPicture::ticked);
    connect(s, &TPlayerSession::message, this, &TMainPicture::message);
    connect(s, &TPlayerSession::busyChanged, this, &TMainPicture::busyChanged);
    connect(s, &TPlayerSession::archiveStartsLater, this, &TMainPicture::archiveStartsLater);
    connect(s, &TPlayerSession::loudness, this, &TMainPicture::loudness);
    emit mainChanged(s);
}

void TMainPicture::Played(const QString &channel, const QDateTime &moment)
{
    // The box is changed only when its text differs, so replaying the shown channel does not
    // select it again.
    if (FChannels && !channel.isEmpty() && FChannels->currentText() != channel)
        FChannels->SelectChannel(channel);
    // Live, programme and file plays pass an invalid moment, which leaves the entry as it is.
    if (FEntry && moment.isValid())
        FEntry->SetMoment(moment);
    if (!channel.isEmpty()) {
        // The returned value is dropped: the call is made for setting FChannelID (or the message),
        // which LoadChannelRights then uses.
        GetChannelValue(channel, u"Record"_s);
        LoadChannelRights();
    }
    emit played(channel, moment);
}

bool TMainPicture::PlayAt(const QString &channel, const QDateTime &moment)
{
    TPlayerSession *s = Session();
    if (!s || channel.isEmpty() || !s->PlayAt(channel, moment))
        return false;
    Played(channel, moment);
    return true;
}

bool TMainPicture::PlayLive(const QString &channel)
{
    TPlayerSession *s = Session();
    if (!s || channel.isEmpty())
        return false;
    // The entry is marked unmodified before the session tries, so a failed live start still leaves
    // it unmodified.
    if (FEntry)
        FEntry->setModified(false); // the entry follows live again
    if (!s->PlayLive(channel))
        return false;
    Played(channel, QDateTime());
    return true;
}

bool TMainPicture::PlayProgramme(const QString &channel, const QString &entryText, const QDateTime &start,
                                 const QDateTime &end)
{
    TPlayerSession *s = Session();
    if (!s || channel.isEmpty())
        return false;
    if (FEntry) {
        // The entry text is set before the start, so it stays even if PlayAt fails.
        FEntry->setText(entryText);
        FEntry->setModified(true); // the entry keeps the programme's time
    }
    if (!s->PlayAt(channel, start))
        return false;
    s->MarkProgramme(start, end);
    // An invalid moment here keeps Played from overwriting the programme text just put in the
    // entry.
    Played(channel, QDateTime());
    return true;
}

bool TMainPicture::PlayFile(const QString &channel, const QString &path)
{
    TPlayerSession *s = Session();
    if (!s || !s->PlayFile(channel, path))
        return false;
    Played(channel, QDateTime());
    return true;
}

bool TMainPicture::OpenFile(const QString &path)
{
    TPlayerSession *s = Session();
    if (!s || path.isEmpty())
        return false;
    // No Played call: the channel box, entry and rights stay unchanged and played is not emitted.
    return s->OpenFile(path);
}

void TMainPicture::Stop()
{
    if (TPlayerSession *s = Session())
        s->Stop();
}

void TMainPicture::StopAll()
{
    // Both sessions are stopped whichever of them is main.
    if (FFirst)
        FFirst->Stop();
    if (FSecond)
        FSecond->Stop();
}

QString TMainPicture::GetChannelValue(const QString &channelName, const QString &fieldName)
{
    const std::optional<TChannel> channel = FDirectory.Find(channelName);
    // An unknown name returns empty and leaves FChannelID unchanged.
    if (!channel)
        return {};
    // The ID is stored before the check, so a row with ID 0 or below leaves that value in
    // FChannelID for the next LoadChannelRights.
    FChannelID = channel->ID;
    if (FChannelID <= 0) {
        emit message(u"Please select a channel"_s);
        return {};
    }
    return channel->Value(fieldName);
}

// Rights are loaded for whatever FChannelID holds, 0 until a channel is found.
void TMainPicture::LoadChannelRights() { FRights = FDirectory.Rights(FChannelID); }
