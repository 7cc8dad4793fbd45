/*
 * Drives one player and the transport controls it shares with the window: opening live addresses
 * and archive chunks, following a recording from chunk to chunk, seeking, stepping, speed, volume
 * and mark in and out. Non-address sources are read through a chunk adapter; its callbacks come
 * from the player's reading thread and are queued onto this object. A 100 ms Timer3 polls the
 * player to update the clock label, the date entry and the position bar and to repeat held seeks,
 * while single-shot Timer2 defers opening the next chunk after end of stream. FMode 0 is live, 1 a
 * recording and 2 an operator's file.
 */
#include "UPlayerSession.h"
#include "Common.h"
#include "DateFunc.h"
#include "UArchive.h"
#include "UChunkAdapter.h"
#include "UMyTrackBar.h"
#include "UPlayer.h"
#include "UVideoPanel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Bytes per position bar unit for non-millisecond sources: a 1,048,576-byte adapter gives a bar
// maximum of 128.
constexpr int kBarUnit = 8192;

QString Caption(const QString &source, const QString &word)
{
    // For example "/x/a.ts" with "Record" gives "a.ts" and "Record" on two lines.
    return QFileInfo(source).fileName() + u'\n' + word;
}

QString DateTimeText(const QDateTime &t)
{
    return DateToDisplayStr(t.date()) + u' ' + t.time().toString(u"HH:mm:ss"_s);
}
} // namespace

TPlayerSession::TPlayerSession(TSessionHost &host, const TSessionView &view,
                               std::unique_ptr<TPlayer> player, QObject *parent)
    : QObject(parent)
    , FHost(host)
    , FView(view)
    , FAdapter(std::make_unique<TChunkAdapter>())
    , FFPlay(std::move(player))
    , FTimer2(new QTimer(this))
    , FTimer3(new QTimer(this))
{
    // The player reads through the adapter owned here; the destructor resets the player first so
    // the adapter outlives its reads.
    FFPlay->SetMemoryAdapter(FAdapter.get());
    // The adapter reports from the player's reading thread; the controls change here.
    FAdapter->OnChunkAppended = [this](const QString &next) {
        // next is captured by value because the call runs later on this object's thread.
        QMetaObject::invokeMethod(this, [this, next] { OnChunkAppended(next); }, Qt::QueuedConnection);
    };
    FAdapter->OnTrackBar = [this](int maximum, int tick) {
        QMetaObject::invokeMethod(this, [this, maximum, tick] { OnTrackBar(maximum, tick); }, Qt::QueuedConnection);
    };
    connect(FFPlay.get(), &TPlayer::fileOpened, this, &TPlayerSession::OnFileOpened);
    connect(FFPlay.get(), &TPlayer::openFailed, this, &TPlayerSession::OnOpenFailed);
    connect(FFPlay.get(), &TPlayer::stateChanged, this, &TPlayerSession::OnStateChanged);
    connect(FFPlay.get(), &TPlayer::frameReady, FView.PGM1, &TVideoPanel::SetFrame);
    // Panel resizes are passed to the player, and the current size is set once for the start.
    connect(FView.PGM1, &TVideoPanel::resized, FFPlay.get(), [this](const QSize &size) { FFPlay->SetTargetSize(size); });
    FFPlay->SetTargetSize(FView.PGM1->size());
    // The yadif deinterlacing filter.
    FFPlay->SetVideoFilter(u"yadif"_s);

    FTimer2->setSingleShot(true);
    FTimer2->setInterval(100);
    connect(FTimer2, &QTimer::timeout, this, &TPlayerSession::Timer2Timer);
    FTimer3->setObjectName(u"Timer3"_s);
    // Repeating, but Timer3Timer stops it and starts it again at the end, so a slow tick never
    // overlaps the next.
    FTimer3->setInterval(100);
    connect(FTimer3, &QTimer::timeout, this, &TPlayerSession::Timer3Timer);
    FTimer3->start();
}

TPlayerSession::~TPlayerSession()
{
    FTimer3->stop();
    // The player goes first: its reading thread may still be in the adapter.
    FFPlay.reset();
}

bool TPlayerSession::Loading() const { return FAdapter->Loading; }

bool TPlayerSession::MillisecondBar() const
{
    const QString suffix = QFileInfo(FCurrentFile).suffix().toLower();
    // Only these suffixes count milliseconds on the bar; every other source, .ts included, counts
    // kBarUnit bytes.
    return suffix == u"avi"_s || suffix == u"mp4"_s;
}

void TPlayerSession::Stop()
{
    FTimer3->stop();
    // As before each stop and seek in this class, the adapter is woken first.
    FAdapter->Wake();
    FFPlay->Stop();
}

void TPlayerSession::OpenMedia(const QString &source, int mode)
{
    // A new open replaces one still in progress (a live address that does not answer
    // must not keep the operator from the archive).
    if (source.isEmpty())
        return;
    // Loading stays true until OnFileOpened or OnOpenFailed clears it; meanwhile StepCommand and
    // held seeks do nothing.
    FAdapter->Loading = true;
    // Busy is reset at the end of this call, not on fileOpened.
    FHost.SetBusy(true);
    FDurationMs = 0;
    FView.PGM1->Clear();
    FAdapter->Wake();
    FFPlay->Stop();
    FCurrentFile = source;
    // LoadMedia returns true on both paths, so the mode and caption are always set; mode 0 gets
    // its caption from PlayURL.
    if (LoadMedia(source)) {
        FMode = mode;
        if (mode == 1)
            FView.LTVCaption->setText(Caption(source, u"Record"_s));
        else if (mode == 2)
            FView.LTVCaption->setText(Caption(source, u"File"_s));
    }
    FHost.SetBusy(false);
}

bool TPlayerSession::LoadMedia(const QString &fileName)
{
    FFPlay->SetReadTimeout(5000);
    FAdapter->SetReadTimeout(5000);
    FView.PGM1->SetText(u"Opennin ..."_s);
    FView.Lstart->setToolTip(QString());
    FView.lEnd->setToolTip(QString());
    // Addresses go straight to the player; files are handed to the adapter and the player opens
    // the adapter's address.
    if (IsURL(fileName)) {
        FFPlay->Open(fileName);
        return true;
    }
    FAdapter->SetSource(fileName);
    // The stream is built from the source set above; the name in the address is for logs.
    FFPlay->Open(FFPlay->AdapterUrl(fileName));
    return true;
}

void TPlayerSession::OnFileOpened()
{
    // Duration is read only when the adapter has a stream or the file exists; otherwise it stays
    // 0.
    if (FAdapter->HasStream() || QFileInfo::exists(FCurrentFile)) {
        FDurationMs = FFPlay->DurationUs() / 1000;
        if (MillisecondBar())
            FView.tbPosition->setMaximum(int(FDurationMs));
    }
    // A source with no duration, such as live, shrinks the bar to 1 pixel.
    FView.tbPosition->setFixedHeight(FDurationMs <= 0 ? 1 : 25);
    FSelStart = 0;
    FMarkInTag = 0;
    FMarkOutTag = 0;
    SetMarkInOut();
    FSelEnd = int(FDurationMs);
    FView.tbPosition->SetSelStart(FSelStart);
    FView.tbPosition->SetSelEnd(FSelEnd);
    // The first timestamp is subtracted from millisecond bar values: a stream starting at
    // 1,400,000 µs shows 500 at 1,900,000 µs.
    FStartPTS = std::max<qint64>(0, FFPlay->CurrentTimeUs());
    FView.Lstart->setText(MSecToTimeStr(FSelStart));
    FView.lEnd->setText(MSecToTimeStr(FSelEnd));
    FView.lDuration->setText(MSecToTimeStr(FSelEnd - FSelStart));
    FView.PGM1->SetText(QString());
    FAdapter->Loading = false;
    // The duration is known now, which a deferred seek from PlayFile needs.
    ApplyPendingSeek();
}

void TPlayerSession::OnOpenFailed(const QString &reason)
{
    Q_UNUSED(reason);
    FAdapter->Loading = false;
    FView.PGM1->Clear();
    // Every failure shows the same text; the reason is not used.
    FView.PGM1->SetText(u"Time out error !"_s);
}

void TPlayerSession::OnStateChanged(TPlayState state)
{
    if (state != TPlayState::End)
        return;
    if (FMode == 1) {
        // Reading ended: the recording may go on in another chunk at the time shown.
        QString file;
        int seconds = 0;
        // ClockHint is the wall time shown, so the chunk covering it is looked up; the same file
        // never reopens itself.
        if (FHost.FindFileInTime(ClockHint(), file, seconds, false) && file != FCurrentFile) {
            FPendingFile = file;
            FPendingSeconds = seconds;
            // Opening the next chunk is deferred 100 ms to Timer2.
            FTimer2->start();
        }
    } else if (FMode == 2) {
        FFPlay->SeekTime(0); // a user's file plays in a loop
    }
}

void TPlayerSession::Timer2Timer()
{
    FTimer2->stop();
    FAdapter->Loading = false;
    PlayFile(FPendingFile, 1, FPendingSeconds);
}

void TPlayerSession::OnChunkAppended(const QString &next)
{
    // The adapter has moved on to the next file mid-stream: the start timestamp, captions,
    // duration and bar maximum are taken for it.
    FPendingFile = next;
    FStartPTS = std::max<qint64>(0, FFPlay->CurrentTimeUs());
    FView.lDuration->setText(QFileInfo(next).fileName());
    SetMarkInOut();
    FCurrentFile = next;
    FView.LTVCaption->setText(Caption(next, u"Record"_s));
    // Duration only grows across appended chunks.
    FDurationMs = std::max(FDurationMs, FFPlay->DurationUs() / 1000);
    FView.tbPosition->setMaximum(int(FAdapter->Size() / kBarUnit));
    emit chunkChanged(next);
}

void TPlayerSession::OnTrackBar(int maximum, int tick)
{
    // A millisecond bar ignores the adapter's byte-based maximum and ticks.
    if (MillisecondBar())
        return;
    FView.tbPosition->setMaximum(maximum);
    // Tick 0 begins a new set of ticks.
    if (tick == 0)
        FView.tbPosition->clearTicks();
    FView.tbPosition->addTick(tick);
}

void TPlayerSession::PlayFile(const QString &fileNameIn, int playMode, int position)
{
    Q_UNUSED(playMode);
    QString fileName = fileNameIn;
    // FindExistingFile may change fileName, which the message then shows.
    if (!FindExistingFile(fileName, u".ts;"_s)) {
        FHost.ShowMessage(fileName + u"\r\nnot found!"_s);
        return;
    }
    // The chunk's wall-clock end; ApplyPendingSeek derives the chunk's start from it.
    FCurrentFileEnd = FHost.FileEnd(fileName);
    FPendingSeekSeconds = position;
    // Reopen only for another file or a stopped player; otherwise the seek applies to the open
    // file at once.
    const bool reopen = fileName != FCurrentFile || FFPlay->State() == TPlayState::Stop;
    if (reopen)
        OpenMedia(fileName, 1);
    FHost.Log(FHost.ChannelText(), DateTimeText(FCurrentFileEnd));
    // After a reopen the seek waits for OnFileOpened to call ApplyPendingSeek.
    if (!reopen)
        ApplyPendingSeek();
}

// The seek of PlayFile needs the chunk's duration, known once it is open.
void TPlayerSession::ApplyPendingSeek()
{
    if (FMode != 1 || !FCurrentFileEnd.isValid())
        return;
    const qint64 duration = FDurationMs;
    // Start equals end minus duration: an end of 12:10:00 with 600,000 ms gives 12:00:00.
    FCurrentFileDateTime = FCurrentFileEnd.addMSecs(-duration);
    FHost.SetCaption(DateTimeText(FCurrentFileDateTime));
    // The pending position is consumed once; -1 means none.
    const int position = std::exchange(FPendingSeekSeconds, -1);
    // Position counts seconds back from the chunk's end: duration 600,000 ms and position 90 seek
    // to 510,000 ms, passed as 510,000,000 µs; a position at or beyond the duration is skipped.
    if (position != -1 && qint64(position) * 1000 < duration) {
        FAdapter->Wake();
        FFPlay->SeekTime((duration - qint64(position) * 1000) * 1000);
    }
}

bool TPlayerSession::PlayTime(const QString &timeText)
{
    QString file;
    int seconds = 0;
    if (!FHost.FindFileInTime(timeText, file, seconds, true))
        return false;
    FPendingFile = file;
    FPendingSeconds = seconds;
    PlayFile(file, 1, seconds);
    return true;
}

void TPlayerSession::PlayURL()
{
    FAdapter->Wake();
    FFPlay->Stop();
    FHost.SetBusy(true);
    const QString channel = FHost.ChannelText();
    const QString url = FHost.GetChannelValue(channel, u"Url"_s);
    OpenMedia(url, 0);
    FMode = 0;
    FHost.SetBusy(false);
    FCurrentFile = url;
    FCurrentTV = channel;
    FHost.Log(channel, u"Live"_s);
    // Live caption is the channel name over "Live".
    FView.LTVCaption->setText(channel + u'\n' + u"Live"_s);
}

QString TPlayerSession::ClockHint() const
{
    // During recordings the tooltip holds the wall time to tenths; during live it copies the date
    // entry.
    return FView.LCurrent->toolTip();
}

void TPlayerSession::Timer3Timer()
{
    FTimer3->stop();
    if (FMode == 0) {
        const QDateTime now = FHost.Now_();
        FView.LCurrent->setText(DateToDisplayStr(now.date()) + u'\n' + now.time().toString(u"HH:mm:ss"_s));
        // The entry is not rewritten while the operator is typing in it.
        if (!FView.medate->hasFocus()) {
            // "Rec" from live starts one minute behind.
            const QDateTime behind = now.addMSecs(-60000);
            FView.medate->setText(DateToDisplayStr(now.date()) + u' ' + behind.time().toString(u"HH:mm:ss"_s));
        }
        FView.LCurrent->setToolTip(FView.medate->text());
    } else if (FDurationMs > 0) {
        const qint64 us = FFPlay->CurrentTimeUs();
        const qint64 t = us < 0 ? 0 : us / 1000;
        if (!FView.tbPosition->Tracking) {
            if (MillisecondBar()) {
                // Millisecond bar value is play time since the first timestamp.
                FView.tbPosition->setValue(int((std::max<qint64>(0, us) - FStartPTS) / 1000));
            } else {
                FView.tbPosition->setValue(int(FAdapter->Position() / kBarUnit));
                // Reaching the maximum may mean the chunk grew, so duration and maximum are taken
                // again.
                if (FView.tbPosition->value() >= FView.tbPosition->maximum()) {
                    // The chunk being played has grown.
                    FDurationMs = std::max(FDurationMs, FFPlay->DurationUs() / 1000);
                    FView.tbPosition->setMaximum(int(FAdapter->Size() / kBarUnit));
                }
            }
        }
        // Wall time is the chunk's start plus play time.
        const QDateTime wall = FCurrentFileDateTime.addMSecs(t);
        QString hint = DateToDisplayStr(wall.date()) + u' ' + wall.time().toString(u"HH:mm:ss.zzz"_s);
        // "12:00:05.347" becomes "12:00:05.3".
        hint.chop(2); // tenths of a second
        FView.LCurrent->setToolTip(hint);
        if (FPlayTimeMode || FMode == 2)
            FView.LCurrent->setText(MSecToTimeFrameStr(t));
        else
            FView.LCurrent->setText(QString(hint).replace(hint.indexOf(u' '), 1, u'\n'));
    }
    // A held seek steps once per tick, except while loading, dragging the bar or live.
    if (!FAdapter->Loading && !FView.tbPosition->Tracking && FSeeking && FMode > 0)
        StepPosition(FSeekStep);
    FTimer3->start();
}

void TPlayerSession::SetPosition(int newPosition)
{
    FAdapter->Wake();
    // The bar value is milliseconds, turned into µs, or kBarUnit units, turned into bytes against
    // the adapter size.
    if (MillisecondBar())
        FFPlay->SeekTime(qint64(newPosition) * 1000);
    else
        FFPlay->SeekBytes(qint64(newPosition) * kBarUnit, FAdapter->Size());
}

void TPlayerSession::SetTrackBarPos(int mouseX)
{
    TMyTrackBar *tb = FView.tbPosition;
    // The bar has 11 px insets each side: width 222 gives 200 usable, mouseX 111 gives x 100, so
    // on a 0..1000 bar the value is 500.
    const int usable = std::max(1, tb->width() - 22);
    const double x = mouseX - 11;
    tb->setValue(int(std::lround(tb->minimum() + x / usable * (tb->maximum() - tb->minimum()))));
}

// Steps move by play time (40 ms a unit); past either end the time search continues in
// the neighbouring chunk.
void TPlayerSession::StepPosition(int step)
{
    const qint64 now = std::max<qint64>(0, FFPlay->CurrentTimeUs() / 1000);
    const qint64 target = now + qint64(step) * 40;
    // A recording crosses into the neighbouring chunk through PlayTime, with the clock hint cut to
    // 19 characters and shifted by step times 40 ms.
    if (FMode == 1 && (target > FDurationMs || target < 0)) {
        PlayTime(IncMillisecondToTimeStr(ClockHint().left(19), qint64(step) * 40));
        return;
    }
    if (step == 1) {
        FFPlay->FrameStep();
        return;
    }
    if (step == -1) {
        FFPlay->FrameBackStep();
        return;
    }
    FAdapter->Wake();
    // The target is kept within the chunk: now 1000 ms and step -50 give -1000, clamped to 0.
    FFPlay->SeekTime(std::clamp<qint64>(target, 0, std::max<qint64>(0, FDurationMs)) * 1000);
}

void TPlayerSession::StepCommand(int tag)
{
    FView.medate->setFocus();
    if (FMode == 0) {
        // In live only a negative tag acts, asking for a recording.
        if (tag < 0) {
            emit recordRequested();
        }
        return;
    }
    if (FAdapter->Loading)
        return;
    // Tag 1 frame-steps directly, so it never crosses into another chunk.
    if (tag == 1)
        FFPlay->FrameStep();
    else
        StepPosition(tag);
}

void TPlayerSession::StartSeeking(int step)
{
    if (FMode == 0) {
        if (step < 0)
            emit recordRequested();
        return;
    }
    // Only flags are set; Timer3 performs the steps every 100 ms until StopSeeking.
    FSeekStep = step;
    FSeeking = true;
}

void TPlayerSession::StopSeeking() { FSeeking = false; }

void TPlayerSession::SetSpeed(int index)
{
    // Index -5..7 maps to kSpeeds[0..12].
    index = std::clamp(index, -5, 7);
    const double value = kSpeeds[index + 5];
    FFPlay->SetSpeed(value);
    // Two cores cannot keep audio up at 8x and above: play those speeds silent.
    FFPlay->SetAudioEnabled(value < 8.0);
    // Returning to normal speed seeks to the current time.
    if (value == 1.0 && FFPlay->CurrentTimeUs() >= 0) {
        FAdapter->Wake();
        FFPlay->SeekTime(FFPlay->CurrentTimeUs());
    }
    FView.lspeed->setText(QString::number(value, 'g', 6));
}

void TPlayerSession::SetVolume(int percent)
{
    // Percent is scaled to 0..128: 50% gives 64.
    FFPlay->SetVolume(int(std::lround(percent * 128.0 / 100.0)));
    FView.lVolume->setText(QString::number(percent));
    // Any volume change unmutes.
    FView.cbMuteAudio->setChecked(false);
    FFPlay->SetMute(false);
}

void TPlayerSession::SetMute(bool on) { FFPlay->SetMute(on); }
void TPlayerSession::TogglePause() { FFPlay->TogglePause(); }

void TPlayerSession::SetMarkIn(const QString &timeText)
{
    // Mark in comes from the text (seconds times 1000) or from the current play time; its byte tag
    // is the adapter position, which places the yellow strip.
    if (!timeText.isEmpty())
        FSelStart = TimeStrToSeconds(timeText) * 1000;
    else
        FSelStart = int(std::max<qint64>(0, FFPlay->CurrentTimeUs() / 1000));
    FView.tbPosition->SetSelStart(FSelStart);
    FView.Lstart->setText(MSecToTimeStr(FSelStart));
    FView.Lstart->setToolTip(FCurrentFile);
    FMarkInTag = FAdapter->Position();
    SetMarkInOut();
}

void TPlayerSession::SetMarkOut(const QString &timeText)
{
    if (!timeText.isEmpty()) {
        // With text, only the labels change: the duration is the text and the end is the start
        // label plus it; FSelEnd stays.
        const int seconds = MinSecStrToSeconds(timeText);
        FView.lDuration->setText(SecondsToMinSecStr(seconds));
        FView.lEnd->setText(MSecToTimeStr((qint64(seconds) + TimeStrToSeconds(FView.Lstart->text())) * 1000));
    } else {
        if (FSelEnd < FSelStart)
            FSelEnd = FSelStart;
        FSelEnd = int(std::max<qint64>(0, FFPlay->CurrentTimeUs() / 1000));
        FView.tbPosition->SetSelEnd(FSelEnd);
        FView.lEnd->setText(MSecToTimeStr(FSelEnd));
        FView.lDuration->setText(MSecToTimeStr(FSelEnd - FSelStart));
    }
    FView.lEnd->setToolTip(FCurrentFile);
    FMarkOutTag = FAdapter->Position();
    SetMarkInOut();
}

void TPlayerSession::ClearMarkIn()
{
    FSelStart = 0;
    FMarkInTag = 0;
    FView.tbPosition->SetSelStart(0);
    FView.Lstart->setText(MSecToTimeStr(FSelStart));
    SetMarkInOut();
}

void TPlayerSession::ClearMarks()
{
    FSelStart = FSelEnd = 0;
    FMarkInTag = FMarkOutTag = 0;
    FView.tbPosition->SetSelStart(0);
    FView.tbPosition->SetSelEnd(0);
    FView.Lstart->setText(u"00:00:00"_s);
    FView.lEnd->setText(u"00:00:00"_s);
    SetMarkInOut();
}

void TPlayerSession::SetMarkInOut()
{
    QFrame *bar = FView.pMark;
    const qint64 size = FAdapter->Size();
    // The strip shows only when the in tag is before the out tag and the adapter holds data.
    const bool visible = FMarkInTag < FMarkOutTag && size > 0;
    bar->setVisible(visible);
    if (!visible)
        return;
    const int width = FView.tbPosition->width();
    // Width 420, size 1,000,000, in 250,000 and out 750,000 give left 110 and right 110, so yellow
    // runs from 0.262 to 0.738 of the bar.
    const int left = FMarkInTag <= 0 ? 10 : int(FMarkInTag * (width - 20) / size + 10);
    const int right = width - int(FMarkOutTag * (width - 20) / size) - 10;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setStyleSheet(QString());
    // The strip is drawn as a gradient stop pair: yellow between the two margins.
    const double a = double(left) / std::max(1, width);
    const double b = double(width - right) / std::max(1, width);
    bar->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 transparent, stop:%1 transparent, stop:%2 yellow, stop:%3 yellow, stop:%4 transparent, stop:1 transparent);"_s
                           .arg(std::max(0.0, a - 0.0001)).arg(a).arg(b).arg(std::min(1.0, b + 0.0001)));
}

// Switches Timer3's clock label between play time and wall time for recordings.
void TPlayerSession::ToggleClockMode() { FPlayTimeMode = !FPlayTimeMode; }
