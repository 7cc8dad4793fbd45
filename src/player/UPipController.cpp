#include "UPipController.h"
#include "UPlayer.h"
#include "UPlayerSession.h"

#include <QImage>
#include <QTimer>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {
// Beyond this the PIP seeks to the main picture's moment instead of catching up by speed.
constexpr qint64 kResyncMs = 800;
// Quiet time after a seek of the PIP before its clock is trusted again.
constexpr qint64 kQuietMs = 250;
// The clock differences averaged: the two readings move in frame steps, their mean is the
// offset between the two pictures.
constexpr std::size_t kSamples = 8;
// Offsets below this are left alone (a quarter of a frame at 25 frames a second).
constexpr double kDeadbandMs = 10;
// The PIP catches up an offset in about this time, by at most kMaxCorrection faster or
// slower than the main picture.
constexpr double kCatchUpMs = 800;
constexpr double kMaxCorrection = 0.25;
// A seek that lands further than this from the main picture is aimed again, ahead by
// what it lost.
constexpr qint64 kAimAgainMs = 120;
constexpr int kAimTries = 3;
// Retry a moment without recording after the main picture moved this far.
constexpr qint64 kMissingRetryMs = 5000;
constexpr qint64 kFrameMs = 40;
} // namespace

TPipController::TPipController(TPlayerSession &first, TPlayerSession &second, QObject *parent)
    : QObject(parent)
    , FFirst(first)
    , FSecond(second)
    , FFollowTimer(new QTimer(this))
{
    FClock.start();
    for (int index : {0, 1}) {
        TPlayerSession &s = Session(index);
        connect(&s.Player(), &TPlayer::fileOpened, this, [this, index] { OnOpened(index); });
        connect(&s, &TPlayerSession::levels, this, [this, index](double left, double right) {
            if (index == FMain)
                emit levels(left, right);
        });
    }
    FFollowTimer->setInterval(kFollowMs);
    connect(FFollowTimer, &QTimer::timeout, this, &TPipController::Follow);
}

TPipController::~TPipController() = default;

TPlayerSession &TPipController::Main() const { return Session(FMain); }
TPlayerSession &TPipController::Pip() const { return Session(1 - FMain); }

bool TPipController::CanPlayPIP() const { return Main().Playing(); }
bool TPipController::CanStopPIP() const { return Pip().Playing(); }

bool TPipController::PlayPIP(const QString &channel)
{
    if (channel.isEmpty())
        return false;
    TPlayerSession &pip = Pip();
    pip.Stop();
    FSamples.clear();
    FMissing = QDateTime();
    FLeadTries = 0;
    const QDateTime wall = Main().WallClock();
    const bool atMoment = FFollow && Main().Mode() == TSessionMode::Archive && wall.isValid();
    const bool ok = atMoment ? pip.PlayAt(channel, wall.addMSecs(FLeadMs)) : pip.PlayLive(channel);
    if (!ok)
        return false;
    FPipOn = true;
    FPipChannel = channel;
    FQuietUntil = Elapsed() + kQuietMs;
    FJustResynced = atMoment;
    return true;
}

void TPipController::StopPIP()
{
    FPipOn = false;
    TPlayerSession &pip = Pip();
    pip.Stop();
    RestorePipSpeed(pip);
    emit pipShown(false);
}

// The PIP is silent and without subtitles; its panel shows once it has a picture.
void TPipController::OnOpened(int index)
{
    if (index == FMain || !FPipOn)
        return;
    TPlayer &player = Session(index).Player();
    player.SetVolume(0);
    player.SetSubtitles(false);
    emit pipShown(true);
}

bool TPipController::SwitchPlayer()
{
    if (!FPipOn)
        return false;
    TPlayerSession &a = Main();
    TPlayerSession &b = Pip();
    // The sound and the meters go with the picture that fills the area: b gets a's
    // volume and mute box.
    const int volume = a.Volume();
    const bool muted = a.Muted();
    const bool archive = a.Mode() != TSessionMode::Live;
    a.SetMute(true);
    RestorePipSpeed(b);
    b.SetVolume(volume);
    b.SetMute(muted);
    FMain = 1 - FMain;
    // What a's engine runs at now that it is the PIP.
    FPipSpeed = a.Speed();
    FPipChannel = a.Channel();
    FSamples.clear();
    FLeadTries = 0;
    emit mainChanged();
    if (FFollow) {
        // Compared at the same moment, both keep playing: the new PIP follows the new main.
        FQuietUntil = 0;
        Follow();
    } else if (archive) {
        // The new PIP would hold the archive playback: only the former PIP channel stays, live.
        StopPIP();
    }
    return true;
}

void TPipController::SetFollowMainTime(bool on)
{
    if (FFollow == on)
        return;
    FFollow = on;
    FSamples.clear();
    FLeadTries = 0;
    FMissing = QDateTime();
    if (on) {
        FFollowTimer->start();
        Follow();
        return;
    }
    FFollowTimer->stop();
    TPlayerSession &pip = Pip();
    RestorePipSpeed(pip);
    // Back to what a PIP plays on its own: its channel live.
    if (FPipOn && !FPipChannel.isEmpty() && pip.Mode() != TSessionMode::Live)
        pip.PlayLive(FPipChannel);
}

void TPipController::SetPipSpeed(double factor)
{
    if (std::abs(factor - FPipSpeed) < 1e-4)
        return;
    FPipSpeed = factor;
    Pip().Player().SetSpeed(factor);
}

// The session's own speed, sound on again (following plays the PIP without audio: it is
// silent anyway, and its clock then follows speed changes at once).
void TPipController::RestorePipSpeed(TPlayerSession &session)
{
    FPipSpeed = session.Speed();
    FPipSilent = false;
    session.Player().SetSpeed(session.Speed());
    session.Player().SetAudioEnabled(session.Speed() < 8.0);
}

void TPipController::Resync(const QDateTime &wall, qint64 leadMs)
{
    TPlayerSession &pip = Pip();
    FSamples.clear();
    FQuietUntil = Elapsed() + kQuietMs;
    FJustResynced = true;
    const QDateTime target = wall.addMSecs(leadMs);
    if (pip.Mode() == TSessionMode::Archive && pip.Channel() == FPipChannel && pip.SeekWall(target))
        return;
    if (FMissing.isValid() && std::abs(FMissing.msecsTo(wall)) < kMissingRetryMs)
        return;
    // Not in the PIP's stream: open its channel's archive there. The PIP's messages reach
    // no message box (only the main session's do); its panel says what is missing.
    if (pip.PlayAt(FPipChannel, target)) {
        FMissing = QDateTime();
        return;
    }
    FMissing = wall;
    pip.Stop();
    emit pip.frameReady(QImage());
    emit pip.pictureText(u"No recording at this moment"_s);
}

void TPipController::Follow()
{
    if (!FFollow || !FPipOn)
        return;
    TPlayerSession &main = Main();
    TPlayerSession &pip = Pip();
    if (main.Loading() || pip.Loading())
        return;
    if (main.Mode() != TSessionMode::Archive) {
        // A live main picture (or a user's file, which has no wall clock): the PIP live.
        if (pip.Mode() != TSessionMode::Live && !FPipChannel.isEmpty()) {
            RestorePipSpeed(pip);
            pip.PlayLive(FPipChannel);
        }
        return;
    }
    const QDateTime wall = main.WallClock();
    if (!wall.isValid() || !main.Playing() || main.Player().CurrentTimeUs() < 0)
        return;
    if (pip.Mode() != TSessionMode::Archive || pip.Channel() != FPipChannel || !pip.Playing()) {
        Resync(wall, FLeadMs);
        return;
    }
    if (pip.Player().CurrentTimeUs() < 0 || !pip.WallClock().isValid())
        return; // opening
    if (!FPipSilent) {
        FPipSilent = true;
        pip.Player().SetAudioEnabled(false);
    }
    const qint64 diff = wall.msecsTo(pip.WallClock());
    const TPlayState mainState = main.Player().State();
    if (mainState == TPlayState::Pause || mainState == TPlayState::End) {
        // Paused (or stepping frame by frame, or waiting at the end of the recording): the
        // PIP shows the same moment, paused.
        if (pip.Player().State() != TPlayState::Pause)
            pip.Player().SetPause(true);
        SetPipSpeed(main.Speed());
        // An exact seek shows the first frame at or after the moment.
        if ((diff < 0 || diff >= kFrameMs) && Elapsed() >= FQuietUntil)
            Resync(wall, 0);
        return;
    }
    if (pip.Player().State() == TPlayState::Pause)
        pip.Player().SetPause(false);
    if (Elapsed() < FQuietUntil)
        return;
    if (std::abs(diff) > kResyncMs) {
        FLeadTries = 0;
        Resync(wall, FLeadMs);
        return;
    }
    FSamples.push_back(diff);
    while (FSamples.size() > kSamples)
        FSamples.pop_front();
    if (FSamples.size() < kSamples)
        return;
    const double offset = std::accumulate(FSamples.begin(), FSamples.end(), 0.0) / double(FSamples.size());
    if (FJustResynced) {
        // Where the last seek landed says how far ahead the next one has to aim.
        FJustResynced = false;
        if (std::abs(offset) > kAimAgainMs && FLeadTries < kAimTries) {
            ++FLeadTries;
            FLeadMs = std::clamp<qint64>(FLeadMs - qint64(offset), 0, 2000);
            Resync(wall, FLeadMs);
            return;
        }
        FLeadTries = 0;
    }
    double correction = 0;
    if (std::abs(offset) > kDeadbandMs)
        correction = std::clamp(-offset / kCatchUpMs, -kMaxCorrection, kMaxCorrection);
    SetPipSpeed(main.Speed() * (1.0 + correction));
}
