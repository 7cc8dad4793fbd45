#include "UPlayerSession.h"
#include "Common.h"
#include "DateFunc.h"
#include "UArchive.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UChunkAdapter.h"
#include "UPlayer.h"

#include <QFileInfo>
#include <QTimer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kClockMs = 100;
constexpr int kFollowMs = 1000;
// A chunk at the live edge must grow by this much before an ended session opens it again:
// one open writes one log row, and an open that finds nothing new would only end again.
constexpr qint64 kReopenGrowth = 1024 * 1024;
// A chunk written this recently and with no chunk after it may still be growing.
constexpr qint64 kGrowingMs = 30000;
// How much later than its real start a growing chunk's end less its duration may land
// (the recorder's buffers, and the end and the duration read at different moments); more
// than that means the recorder paused before the chunk.
constexpr qint64 kWriteLagMs = 10000;
// A moment this close to a growing chunk's end is opened counted back from that end.
constexpr qint64 kLiveEdgeMs = 5000;

// Log rows carry the workstation's Gregorian date whatever the display calendar.
QString LogTimeText(const QDateTime &t)
{
    return t.toString(u"yyyy/MM/dd HH:mm:ss"_s);
}
} // namespace

TPlayerSession::TPlayerSession(std::unique_ptr<TPlayer> player, TArchiveLocator &locator, TNow now,
                               TLogSink &log, QObject *parent)
    : QObject(parent)
    , FAdapter(std::make_unique<TChunkAdapter>())
    , FPlayer(std::move(player))
    , FLocator(locator)
    , FNow(std::move(now))
    , FLog(log)
    , FClock(new QTimer(this))
    , FFollow(new QTimer(this))
    , FReconnect(new QTimer(this))
{
    FPlayer->SetMemoryAdapter(FAdapter.get());
    // The adapter reports from the player's reading thread; the state changes here.
    FAdapter->OnChunkAppended = [this](const QString &next) {
        QMetaObject::invokeMethod(this, [this, next] { OnChunkAppended(next); }, Qt::QueuedConnection);
    };
    FAdapter->OnTrackBar = [this](int maximum, int tick) {
        QMetaObject::invokeMethod(this, [this, maximum, tick] { OnTrackBar(maximum, tick); }, Qt::QueuedConnection);
    };
    connect(FPlayer.get(), &TPlayer::fileOpened, this, &TPlayerSession::OnFileOpened);
    connect(FPlayer.get(), &TPlayer::openFailed, this, &TPlayerSession::OnOpenFailed);
    connect(FPlayer.get(), &TPlayer::streamEnded, this, &TPlayerSession::OnStreamEnded);
    connect(FPlayer.get(), &TPlayer::stateChanged, this, &TPlayerSession::OnStateChanged);
    connect(FPlayer.get(), &TPlayer::frameReady, this, &TPlayerSession::OnFrame);
    connect(FPlayer.get(), &TPlayer::audioPeaks, this, [this](double left, double right) {
        if (!FSignalLost)
            emit levels(left, right);
    });
    connect(FPlayer.get(), &TPlayer::loudness, this, [this](double momentary, double shortTerm, double integrated) {
        if (!FSignalLost)
            emit loudness(momentary, shortTerm, integrated);
    });
    FPlayer->SetVideoFilter(kDeinterlaceFilter);

    FClock->setObjectName(u"Timer3"_s);
    FClock->setInterval(kClockMs);
    connect(FClock, &QTimer::timeout, this, &TPlayerSession::Tick);
    FClock->start();
    FFollow->setInterval(kFollowMs);
    connect(FFollow, &QTimer::timeout, this, &TPlayerSession::FollowRun);
    FReconnect->setObjectName(u"Reconnect"_s);
    FReconnect->setSingleShot(true);
    connect(FReconnect, &QTimer::timeout, this, &TPlayerSession::Reconnect);
}

TPlayerSession::~TPlayerSession()
{
    FClock->stop();
    FAdapter->Wake();
    // The player goes first: its reading thread may still be in the adapter.
    FPlayer.reset();
}

// ---- What plays -------------------------------------------------------------------

bool TPlayerSession::PlayAt(const QString &channel, const QDateTime &moment)
{
    const TLocation location = FLocator.Locate(channel, moment, true);
    if (!location.Found) {
        if (!location.Message.isEmpty())
            emit message(location.Message);
        return false;
    }
    return PlayLocation(location, moment);
}

bool TPlayerSession::PlayFile(const QString &channel, const QString &fileName)
{
    TLocation location;
    location.Found = true;
    location.Channel = channel;
    location.FileName = fileName;
    return PlayLocation(location, QDateTime());
}

// Opens the chunk at the moment, or only seeks when the joined stream already holds it.
bool TPlayerSession::PlayLocation(const TLocation &location, const QDateTime &moment)
{
    QString fileName = location.FileName;
    if (!FindExistingFile(fileName, u".ts;"_s)) {
        emit message(fileName + u"\r\nnot found!"_s);
        return false;
    }
    const QDateTime end = ChunkEnd(fileName);
    const bool sameStream = FMode == TSessionMode::Archive && FOpened && FChannel == location.Channel
        && FChunks.contains(fileName) && FPlayer->State() != TPlayState::Stop;
    FChannel = location.Channel;
    FLog.Log(location.Channel, LogTimeText(end));
    if (sameStream) {
        qint64 target = 0;
        if (moment.isValid()) {
            target = FStreamStart.msecsTo(moment);
        } else {
            // From the chunk's start: the end of the chunk before it in the stream.
            const qsizetype at = FChunks.indexOf(fileName);
            target = at > 0 ? FStreamStart.msecsTo(ChunkEnd(FChunks.at(at - 1))) : 0;
        }
        SeekPlayTime(target);
        emit modeChanged(FMode);
        return true;
    }
    FAskedMoment = moment;
    FAskedFirstOfDay = location.FirstOfDay;
    // The engine opens at the moment counted back from the chunk's end (its duration is
    // not known before); a moment before the chunk plays from its start. A chunk still
    // being written ends "now" on disk but earlier in its pictures: it opens at the
    // moment counted from its start, unless the moment is at its newest pictures.
    qint64 startUs = 0;
    if (moment.isValid() && end.isValid()) {
        const QDateTime start = GrowingChunkStart(fileName, end);
        if (start.isValid() && moment.msecsTo(end) > kLiveEdgeMs)
            startUs = std::max<qint64>(0, start.msecsTo(moment)) * 1000;
        else
            startUs = -std::max<qint64>(1, moment.msecsTo(end)) * 1000;
    }
    OpenSource(fileName, TSessionMode::Archive, startUs);
    emit modeChanged(FMode);
    return true;
}

bool TPlayerSession::PlayLive(const QString &channel)
{
    const std::optional<TChannel> row = FLocator.Directory().Find(channel);
    if (!row)
        return false;
    if (row->ID <= 0) {
        emit message(u"Please select a channel"_s);
        return false;
    }
    FChannel = channel;
    FLog.Log(channel, u"Live"_s);
    if (row->Url.isEmpty()) {
        Stop();
        FMode = TSessionMode::Live;
        FCurrentFile.clear();
        emit pictureText(u"No live address for "_s + channel);
        emit modeChanged(FMode);
        emit sourceChanged();
        return true;
    }
    FReconnectAttempt = 0;
    OpenSource(row->Url, TSessionMode::Live, 0);
    emit modeChanged(FMode);
    return true;
}

bool TPlayerSession::OpenFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    FChannel.clear();
    OpenSource(path, TSessionMode::File, 0);
    emit modeChanged(FMode);
    return true;
}

void TPlayerSession::ResetStream()
{
    FOpened = false;
    FDurationMs = 0;
    FStreamStart = QDateTime();
    FChunks.clear();
    FPictureChunk.clear();
    FTicks.clear();
    FBarMaximum = 0;
    ResetMarks();
    FSignalLost = false;
    FLastTimeUs = -1;
    FLastProgressMs = FClockMs;
    FLagSamples.fill(0);
    FLiveLagMs = 0;
    FFollow->stop();
    FReconnect->stop();
}

// Marks belong to the stream they were set in.
void TPlayerSession::ResetMarks()
{
    FSelStart = FSelEnd = 0;
    FMarkOutSet = false;
    FProgrammeStart = FProgrammeEnd = QDateTime();
}

void TPlayerSession::OpenSource(const QString &source, TSessionMode mode, qint64 startUs)
{
    emit busyChanged(true);
    FLoading = true;
    ResetStream();
    FMode = mode;
    FCurrentFile = source;
    // Nothing of the previous source stays under the new one's name.
    emit frameReady(QImage());
    emit pictureText(u"Opennin ..."_s);
    FAdapter->Wake();
    FPlayer->Stop();
    FPlayer->SetReadTimeout(5000);
    FAdapter->SetReadTimeout(5000);
    if (IsURL(source)) {
        FPlayer->OpenAt(source, startUs);
    } else {
        FChunks << source;
        FAdapter->SetSource(source);
        FPlayer->OpenAt(FPlayer->AdapterUrl(source), startUs);
    }
    emit sourceChanged();
    emit barChanged();
    emit marksChanged();
    emit busyChanged(false);
}

void TPlayerSession::Stop()
{
    FFollow->stop();
    FReconnect->stop();
    FSeeking = false;
    FAdapter->Wake();
    FPlayer->Stop();
    FLoading = false;
    // Nothing plays: neither the last picture nor a text stays on the panel.
    emit frameReady(QImage());
    emit pictureText(QString());
}

void TPlayerSession::OnFileOpened()
{
    FLoading = false;
    FOpened = true;
    FDurationMs = FPlayer->DurationUs() / 1000;
    FSelEnd = int(FDurationMs); // the other marks were cleared by the open or reconnection
    FLastProgressMs = FClockMs;
    const bool wasLost = std::exchange(FSignalLost, false);
    FReconnectAttempt = 0;
    if (FMode == TSessionMode::Archive && !FChunks.isEmpty()) {
        const QString first = FChunks.first();
        const QDateTime end = ChunkEnd(first);
        FStreamStart = end.isValid() ? end.addMSecs(-FDurationMs) : QDateTime();
        // A chunk still being written: its last-write time runs ahead of its pictures,
        // so its start is the end of the chunk before it, unless the recorder paused
        // between the two.
        const QDateTime before = GrowingChunkStart(first, end);
        if (before.isValid() && FStreamStart.isValid()) {
            const qint64 late = before.msecsTo(FStreamStart);
            if (late > -1000 && late <= kWriteLagMs)
                FStreamStart = before;
        }
        // A moment before the first chunk of its day: the archive starts later.
        if (FAskedFirstOfDay && FAskedMoment.isValid() && FStreamStart.isValid()
            && FAskedMoment.msecsTo(FStreamStart) > 1000) {
            emit archiveStartsLater(FStreamStart);
            emit message(u"The archive starts later: at "_s + DateTimeToDisplayStr(FStreamStart));
        }
    }
    if (MillisecondBar())
        FBarMaximum = int(FDurationMs);
    ApplyProgrammeMarks();
    // After a lost signal the text stays until the first new picture takes its place.
    if (wasLost)
        FClearTextOnFrame = true;
    else
        emit pictureText(QString());
    emit marksChanged();
    emit barChanged();
    emit sourceChanged();
}

void TPlayerSession::OnOpenFailed(const QString &reason)
{
    FLoading = false;
    emit frameReady(QImage());
    if (FMode == TSessionMode::Live) {
        LoseSignal(reason);
        return;
    }
    emit pictureText(reason.isEmpty() ? u"Time out error !"_s : reason);
}

void TPlayerSession::OnStreamEnded(const QString &reason)
{
    if (FMode == TSessionMode::Live)
        LoseSignal(reason);
}

void TPlayerSession::OnStateChanged(TPlayState state)
{
    if (state != TPlayState::End)
        return;
    if (FMode == TSessionMode::Archive) {
        // Reading ended: the recording may go on in another chunk or in the same one.
        FLastChunkSizeAtEnd = FChunks.isEmpty() ? 0 : QFileInfo(FChunks.last()).size();
        FollowRun();
        FFollow->start();
    } else if (FMode == TSessionMode::File) {
        FPlayer->PlayFromStart(); // a user's file plays in a loop
    } else {
        LoseSignal(QString());
    }
}

// After the end of the joined stream: open what goes on after the picture's time once
// there is something the stream does not hold: the next chunk of the run, a chunk of a
// later run, or more of the last chunk.
void TPlayerSession::FollowRun()
{
    if (FMode != TSessionMode::Archive || FPlayer->State() != TPlayState::End || FLoading
        || FChunks.isEmpty()) {
        FFollow->stop();
        return;
    }
    const QString last = FChunks.last();
    TLocation location;
    location.Channel = FChannel;
    location.FileName = NextChunkFileName(last, true);
    QDateTime moment; // from the chunk's start
    if (location.FileName.isEmpty()) {
        const QDateTime wall = WallClock();
        location = FLocator.Locate(FChannel, wall.addSecs(1), false);
        if (!location.Found)
            return;
        if (FChunks.contains(location.FileName)) {
            if (location.FileName != last || QFileInfo(last).size() < FLastChunkSizeAtEnd + kReopenGrowth)
                return;
            moment = wall;
        }
    }
    FFollow->stop();
    PlayLocation(location, moment);
}

void TPlayerSession::OnChunkAppended(const QString &next)
{
    if (FMode != TSessionMode::Archive)
        return;
    if (!FChunks.contains(next))
        FChunks << next;
    FCurrentFile = next;
    if (FOpened)
        FDurationMs = std::max(FDurationMs, FPlayer->DurationUs() / 1000);
    if (!MillisecondBar())
        FBarMaximum = int(FAdapter->Size() / kBarUnit);
    emit sourceChanged();
    emit barChanged();
}

void TPlayerSession::OnTrackBar(int maximum, int tick)
{
    if (MillisecondBar())
        return;
    FBarMaximum = maximum;
    if (tick == 0)
        FTicks.clear();
    FTicks << tick;
    emit barChanged();
}

void TPlayerSession::OnFrame(const QImage &frame)
{
    if (FSignalLost)
        return;
    if (std::exchange(FClearTextOnFrame, false))
        emit pictureText(QString());
    emit frameReady(frame);
}

// ---- Live signal --------------------------------------------------------------------

void TPlayerSession::LoseSignal(const QString &reason)
{
    if (FMode != TSessionMode::Live)
        return;
    const bool first = !FSignalLost;
    FSignalLost = true;
    FLoading = false;
    if (first)
        emit levels(-INFINITY, -INFINITY);
    emit pictureText(reason.isEmpty() ? u"No signal"_s : u"No signal\n"_s + reason);
    if (!FReconnect->isActive()) {
        const int count = int(std::size(kReconnectDelaysMs));
        FReconnect->start(kReconnectDelaysMs[std::min(FReconnectAttempt, count - 1)]);
        ++FReconnectAttempt;
    }
}

void TPlayerSession::Reconnect()
{
    if (FMode != TSessionMode::Live || !FSignalLost || FCurrentFile.isEmpty())
        return;
    // The picture and the meters stay as "No signal" until the stream answers.
    FLoading = true;
    FLastProgressMs = FClockMs;
    FLastTimeUs = -1;
    ResetMarks();
    FPlayer->Stop();
    FPlayer->OpenAt(FCurrentFile, 0);
}

// ---- Clock and position -------------------------------------------------------------

qint64 TPlayerSession::PlayTimeMs() const
{
    const qint64 us = FPlayer->CurrentTimeUs();
    return us < 0 ? 0 : us / 1000;
}

QDateTime TPlayerSession::WallClock() const
{
    if (FMode == TSessionMode::Live)
        return FNow().addMSecs(-FLiveLagMs);
    if (!FStreamStart.isValid())
        return QDateTime();
    return FStreamStart.addMSecs(PlayTimeMs());
}

bool TPlayerSession::Playing() const
{
    return FPlayer->State() != TPlayState::Stop;
}

QString TPlayerSession::PictureChunk() const
{
    if (FMode != TSessionMode::Archive || FChunks.isEmpty())
        return FCurrentFile;
    const QDateTime wall = WallClock();
    for (const QString &chunk : FChunks) {
        const QDateTime end = ChunkEnd(chunk);
        if (wall.isValid() && end.isValid() && wall <= end)
            return chunk;
    }
    return FChunks.last();
}

QString TPlayerSession::ChunkList() const
{
    if (FMode != TSessionMode::Archive)
        return FCurrentFile;
    return FChunks.join(u'|') + (FChunks.isEmpty() ? QString() : u"|"_s);
}

// The start of a chunk that may still be growing (written lately, none after it): the end
// of the chunk before it in its run. Invalid for a finished chunk, whose end less its
// duration is exact, and for the first chunk of a run.
QDateTime TPlayerSession::GrowingChunkStart(const QString &chunk, const QDateTime &end) const
{
    if (!end.isValid() || std::abs(end.msecsTo(FNow())) > kGrowingMs || !NextChunkFileName(chunk, true).isEmpty())
        return {};
    const QString before = PreviousChunkFileName(chunk, true);
    return before.isEmpty() ? QDateTime() : ChunkEnd(before);
}

QDateTime TPlayerSession::ChunkEnd(const QString &chunk) const
{
    // The stream's chunks before its last one are done; any other chunk may still grow,
    // and what was read of it then is not its end (a recorder stamps a chunk with its end
    // when it closes it).
    const qsizetype at = FChunks.indexOf(chunk);
    const bool done = at >= 0 && at + 1 < FChunks.size();
    auto it = FChunkEnds.constFind(chunk);
    if (it != FChunkEnds.cend() && done)
        return it.value();
    const QDateTime end = FLocator.ChunkEnd(chunk);
    if (done)
        FChunkEnds.insert(chunk, end);
    return end;
}

bool TPlayerSession::MillisecondBar() const
{
    const QString suffix = QFileInfo(FCurrentFile).suffix().toLower();
    return FMode == TSessionMode::File && (suffix == u"avi"_s || suffix == u"mp4"_s);
}

qint64 TPlayerSession::StreamSize() const { return FAdapter->Size(); }

int TPlayerSession::BarPosition() const
{
    if (MillisecondBar())
        return int(PlayTimeMs());
    return int(FAdapter->Position() / kBarUnit);
}

int TPlayerSession::BarMaximum() const
{
    return FBarMaximum;
}

void TPlayerSession::Tick()
{
    FClockMs += kClockMs;
    if (FOpened && FMode == TSessionMode::Live && !FSignalLost && !FLoading
        && FPlayer->State() == TPlayState::Play) {
        // A picture that stopped moving is a lost signal, even when the engine says nothing.
        const qint64 us = FPlayer->CurrentTimeUs();
        if (us != FLastTimeUs) {
            FLastTimeUs = us;
            FLastProgressMs = FClockMs;
        } else if (FClockMs - FLastProgressMs >= kSignalTimeoutMs) {
            LoseSignal(QString());
        }
        // The source sends from its last key frame on: the clock shows the picture's
        // moment, not the moment the source is at.
        FLagSamples[FLagNext] = FPlayer->BufferedAheadUs() / 1000;
        FLagNext = (FLagNext + 1) % FLagSamples.size();
        FLiveLagMs = *std::max_element(FLagSamples.begin(), FLagSamples.end());
    }
    if (FOpened && FMode != TSessionMode::Live) {
        // A chunk that is still being written grows, and the marks follow it until set.
        const qint64 before = FDurationMs;
        if (CurrentDurationMs() > before) {
            if (!FMarkOutSet) {
                FSelEnd = int(FDurationMs);
                emit marksChanged();
            }
        }
        if (!MillisecondBar()) {
            const int maximum = int(FAdapter->Size() / kBarUnit);
            if (maximum > FBarMaximum) {
                FBarMaximum = maximum;
                emit barChanged();
            }
        }
    }
    if (FOpened && FMode == TSessionMode::Archive) {
        const QString chunk = PictureChunk();
        if (chunk != FPictureChunk) {
            FPictureChunk = chunk;
            emit sourceChanged();
        }
    }
    if (!FLoading && FSeeking && FMode != TSessionMode::Live)
        StepPosition(FSeekStep);
    emit ticked();
}

void TPlayerSession::SeekPlayTime(qint64 ms)
{
    FAdapter->Wake();
    FPlayer->SeekTime(std::clamp<qint64>(ms, 0, std::max<qint64>(0, CurrentDurationMs())) * 1000);
}

// The joined stream grows with every appended chunk and with the chunk being written.
qint64 TPlayerSession::CurrentDurationMs()
{
    FDurationMs = std::max(FDurationMs, FPlayer->DurationUs() / 1000);
    // The engine learns of appended chunks late (not at all while paused); the chunks'
    // end times say how far the stream reaches.
    if (FMode == TSessionMode::Archive && FStreamStart.isValid() && !FChunks.isEmpty())
        FDurationMs = std::max(FDurationMs, FStreamStart.msecsTo(ChunkEnd(FChunks.last())));
    return FDurationMs;
}

void TPlayerSession::SeekBar(int position)
{
    if (!FOpened || FMode == TSessionMode::Live)
        return;
    FAdapter->Wake();
    if (MillisecondBar())
        FPlayer->SeekTime(qint64(position) * 1000);
    else
        FPlayer->SeekBytes(qint64(position) * kBarUnit, FAdapter->Size());
}

// Steps move by play time (40 ms a unit); past either end of the joined stream the time
// search goes on in the neighbouring chunk.
void TPlayerSession::StepPosition(int step)
{
    const qint64 target = PlayTimeMs() + qint64(step) * 40;
    if (FMode == TSessionMode::Archive && target > CurrentDurationMs()) {
        StepPastTheStream(step);
        return;
    }
    if (FMode == TSessionMode::Archive && target < 0) {
        const QDateTime wall = WallClock();
        if (wall.isValid())
            PlayAt(FChannel, wall.addMSecs(qint64(step) * 40));
        return;
    }
    if (step == 1)
        FPlayer->FrameStep();
    else if (step == -1)
        FPlayer->FrameBackStep();
    else
        SeekPlayTime(target);
}

// A step past the joined stream goes on in a later chunk. Past the newest chunk there is
// nothing to find yet (the live edge): the step stops at the newest picture, quietly, since
// a box on every step, or on every tick of a held button, would stop the operator.
void TPlayerSession::StepPastTheStream(int step)
{
    const QDateTime wall = WallClock();
    if (wall.isValid()) {
        const QDateTime moment = wall.addMSecs(qint64(step) * 40);
        const TLocation further = FLocator.Locate(FChannel, moment, false);
        if (further.Found && !FChunks.contains(further.FileName)) {
            PlayLocation(further, moment);
            return;
        }
    }
    FSeeking = false;
    const qint64 newest = FPlayer->DurationUs() / 1000 - 40;
    if (newest > PlayTimeMs())
        SeekPlayTime(newest);
}

void TPlayerSession::Step(int tag)
{
    if (FMode == TSessionMode::Live) {
        // Back from live: the archive one minute behind.
        if (tag < 0 && !FChannel.isEmpty())
            PlayAt(FChannel, FNow().addMSecs(-60000));
        return;
    }
    if (FLoading || !FOpened)
        return;
    StepPosition(tag);
}

void TPlayerSession::StartSeeking(int step)
{
    if (FMode == TSessionMode::Live) {
        Step(step);
        return;
    }
    FSeekStep = step;
    FSeeking = true;
}

void TPlayerSession::StopSeeking() { FSeeking = false; }

void TPlayerSession::SetSpeed(int index)
{
    index = std::clamp(index, -5, 7);
    FSpeed = kSpeeds[index + 5];
    FPlayer->SetSpeed(FSpeed);
    // Two cores cannot keep audio up at 8x and above: play those speeds silent.
    FPlayer->SetAudioEnabled(FSpeed < 8.0);
    if (FSpeed == 1.0 && FPlayer->CurrentTimeUs() >= 0 && FMode != TSessionMode::Live) {
        FAdapter->Wake();
        FPlayer->SeekTime(FPlayer->CurrentTimeUs());
    }
    emit speedChanged(FSpeed);
}

void TPlayerSession::SetVolume(int percent)
{
    FVolume = std::clamp(percent, 0, 100);
    FPlayer->SetVolume(int(std::lround(FVolume * 128.0 / 100.0)));
    // Changing the volume un-mutes.
    FMuted = false;
    FPlayer->SetMute(false);
    emit volumeChanged(FVolume, FMuted);
}

void TPlayerSession::SetMute(bool on)
{
    FMuted = on;
    FPlayer->SetMute(on);
    emit volumeChanged(FVolume, FMuted);
}

void TPlayerSession::TogglePause() { FPlayer->TogglePause(); }

bool TPlayerSession::SeekWall(const QDateTime &moment)
{
    if (FMode != TSessionMode::Archive || !FOpened || FLoading || !FStreamStart.isValid()
        || FPlayer->State() == TPlayState::Stop || !moment.isValid())
        return false;
    const qint64 target = FStreamStart.msecsTo(moment);
    if (target < 0 || target > CurrentDurationMs())
        return false;
    SeekPlayTime(target);
    return true;
}

// ---- Marks ----------------------------------------------------------------------------

bool TPlayerSession::SetMarkIn()
{
    if (!FOpened)
        return false;
    FSelStart = int(PlayTimeMs());
    if (FMarkOutSet && FSelEnd < FSelStart) {
        // A mark-in after the mark-out leaves no clip: the mark-out goes.
        FMarkOutSet = false;
        FSelEnd = int(FDurationMs);
    }
    emit marksChanged();
    return true;
}

bool TPlayerSession::SetMarkOut()
{
    if (!FOpened)
        return false;
    const int at = int(PlayTimeMs());
    if (at < FSelStart) {
        emit message(u"Mark Out is before Mark In: move after "_s + MSecToTimeStr(FSelStart)
                     + u" or set Mark In again."_s);
        return false;
    }
    FSelEnd = at;
    FMarkOutSet = true;
    emit marksChanged();
    return true;
}

void TPlayerSession::MarkProgramme(const QDateTime &start, const QDateTime &end)
{
    FProgrammeStart = start;
    FProgrammeEnd = end;
    if (FOpened && !FLoading && FStreamStart.isValid()) {
        ApplyProgrammeMarks();
        emit marksChanged();
    }
}

void TPlayerSession::ApplyProgrammeMarks()
{
    if (!FProgrammeStart.isValid() || !FStreamStart.isValid())
        return;
    const qint64 out = FProgrammeEnd.isValid() ? FStreamStart.msecsTo(FProgrammeEnd) : CurrentDurationMs();
    if (out <= 0) {
        // Over before the recording starts: nothing of it to mark.
        FProgrammeStart = FProgrammeEnd = QDateTime();
        return;
    }
    // A programme that began before the recording is marked from the recording's start.
    const qint64 in = std::clamp<qint64>(FStreamStart.msecsTo(FProgrammeStart), 0, out);
    FSelStart = int(in);
    FSelEnd = int(out);
    FMarkOutSet = true;
    FProgrammeStart = FProgrammeEnd = QDateTime();
}

// Where a moment of play time lies in the joined stream, for the marks strip: the
// reader's position says nothing of the picture (it reads ahead, and not at all while
// paused), so the bytes follow the play time at the stream's mean rate.
qint64 TPlayerSession::ByteOfPlayTime(qint64 ms) const
{
    const qint64 size = StreamSize();
    if (size <= 0 || FDurationMs <= 0)
        return 0;
    return std::clamp<qint64>(qint64(double(size) * double(ms) / double(FDurationMs)), 0, size);
}

qint64 TPlayerSession::MarkInByte() const
{
    return FSelStart > 0 ? ByteOfPlayTime(FSelStart) : 0;
}

qint64 TPlayerSession::MarkOutByte() const
{
    return FMarkOutSet && FSelEnd > 0 ? ByteOfPlayTime(FSelEnd) : 0;
}

void TPlayerSession::ClearMarkIn()
{
    FSelStart = 0;
    emit marksChanged();
}

void TPlayerSession::ClearMarks()
{
    FSelStart = FSelEnd = 0;
    FMarkOutSet = true; // cleared by hand: it no longer follows the chunk
    emit marksChanged();
}
