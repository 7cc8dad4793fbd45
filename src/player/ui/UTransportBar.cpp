/*
 * Builds the playback strip: a position bar with a one-pixel mark strip above it, transport
 * buttons, clock, speed slider, mark labels, mute box and volume slider. It drives one
 * TPlayerSession at a time. Bind cuts the old session's connections in both directions and sets
 * the speed slider silently. It then connects session signals to the Show methods and the controls
 * to the session's setters, and shows everything once. Afterwards the session pushes changes:
 * ticked reaches ShowClock, and barChanged reaches ShowBar, which also redraws the marks. An event
 * filter on six labels handles clicks (marks, clock mode, speed reset) and refits their fixed
 * sizes when their font changes.
 */
#include "UTransportBar.h"
#include "DateFunc.h"
#include "UMyTrackBar.h"
#include "UNamed.h"
#include "UPlayer.h"
#include "UPlayerSession.h"
#include "UVideoPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QLabel *ClickableLabel(const QString &name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *label = Named(new QLabel(text, parent), name);
    label->setToolTip(hint);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Gives at most six significant digits with no trailing zeros: 1.0 gives "1" and 0.25 gives
// "0.25".
QString SpeedText(double factor) { return QString::number(factor, 'g', 6); }

// The widest texts a label of the bar shows (digits are equally wide): the clock, the
// marks, every speed and every volume.
QStringList WidestTexts(const QLabel *label)
{
    const QString name = label->objectName();
    // The clock shows either a two-line date and time or a time with a fraction, so both forms are
    // measured and the larger wins.
    if (name == u"LCurrent")
        return {u"8888/88/88\n88:88:88.8"_s, u"88:88:88.88"_s};
    if (name == u"lspeed") {
        QStringList speeds;
        // Every speed factor is measured, so the speed label never resizes as the speed changes.
        for (double factor : TPlayerSession::kSpeeds)
            speeds << SpeedText(factor);
        return speeds;
    }
    if (name == u"lVolume")
        return {u"100"_s};
    return {u"88:88:88"_s};
}

// A label whose text changes several times a second keeps one size, the widest text's in
// its font: a fixed size makes a new text repaint the label alone instead of laying the
// whole window out again.
void KeepSteadySize(QLabel *label, const QStringList &widest)
{
    const QFontMetrics metrics(label->font());
    QSize size;
    for (const QString &text : widest)
        size = size.expandedTo(metrics.size(0, text));
    const QMargins m = label->contentsMargins();
    const int margin = 2 * label->margin();
    // The size adds the contents margins on both sides, margin() on both sides, and 4 more pixels
    // of width only.
    label->setFixedSize(size + QSize(m.left() + m.right() + margin + 4, m.top() + m.bottom() + margin));
}
} // namespace

TTransportBar::TTransportBar(QWidget *parent)
    : QWidget(parent)
{
    pMark = Named(new QFrame(this), u"pMark"_s);
    pMark->setFixedHeight(1);
    pMark->hide();
    tbPosition = Named(new TMyTrackBar(Qt::Horizontal, this), u"tbPosition"_s);
    tbPosition->setFixedHeight(32);
    tbPosition->setTickPosition(QSlider::TicksAbove);
    // The maximum stays 0 until the session supplies BarMaximum.
    tbPosition->setMaximum(0);
    // The marks are milliseconds while the bar counts bytes: the yellow strip shows them.
    tbPosition->SetShowSelRange(false);

    LTVCaption = Named(new QLabel(this), u"LTVCaption"_s);
    bbackward = Named(new QToolButton(this), u"bbackward"_s);
    sbPlayPause = Named(new QToolButton(this), u"sbPlayPause"_s);
    bforward = Named(new QToolButton(this), u"bforward"_s);
    // Held down, these keep stepping; 10 s a tick backwards and forwards.
    bbackward->setProperty("tag", -250);
    bforward->setProperty("tag", 250);
    LCurrent = ClickableLabel(u"LCurrent"_s, QString(), QString(), this);
    lspeed = ClickableLabel(u"lspeed"_s, u"1"_s, QString(), this);
    tbspeed = Named(new TMyTrackBar(Qt::Horizontal, this), u"tbspeed"_s);
    // Bind maps the kSpeeds entry at index i to slider value i - 5, so value 0 is the sixth entry.
    tbspeed->setRange(-5, 7);
    tbspeed->setPageStep(1);
    tbspeed->setValue(0);
    Lstart = ClickableLabel(u"Lstart"_s, u"00:00:00"_s, u"Mark In"_s, this);
    lDuration = Named(new QLabel(u"00:00:00"_s, this), u"lDuration"_s);
    lDuration->setToolTip(u"Duration"_s);
    lDuration->setAlignment(Qt::AlignCenter);
    lEnd = ClickableLabel(u"lEnd"_s, u"00:00:00"_s, u"Mark Out"_s, this);
    cbMuteAudio = Named(new QCheckBox(this), u"cbMuteAudio"_s);
    cbMuteAudio->setToolTip(u"Mute"_s);
    SoundLevel = Named(new TMyTrackBar(Qt::Horizontal, this), u"SoundLevel"_s);
    SoundLevel->setRange(0, 100);
    SoundLevel->setValue(100);
    SoundLevel->setToolTip(u"Volume"_s);
    lVolume = Named(new QLabel(u"100"_s, this), u"lVolume"_s);

    // The control bar under the position bar: two wide columns around a fixed 140-pixel
    // middle; the window sizes and hides it and its parts by its own size.
    GridPanel1 = Named(new QWidget(this), u"GridPanel1"_s);
    Panel1 = Named(new QWidget(GridPanel1), u"Panel1"_s);
    Panel2 = Named(new QWidget(GridPanel1), u"Panel2"_s);
    auto *transport = new QHBoxLayout;
    for (QToolButton *button : {bbackward, sbPlayPause, bforward})
        transport->addWidget(button);
    auto *grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(6, 0, 6, 2); // the captions and the volume figure keep off the window's edges
    // The middle column is held at 140 pixels, and the space beyond it splits 49.25% to the left
    // and 50.75% to the right. Ignoring margins and spacing, a 1140-pixel bar gives roughly 492
    // and 508.
    grid->setColumnStretch(0, 4925);
    grid->setColumnMinimumWidth(1, 140);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 5075);
    grid->setRowMinimumHeight(0, 30);
    grid->addWidget(LTVCaption, 0, 0);
    grid->addLayout(transport, 0, 1, Qt::AlignCenter);
    grid->addWidget(LCurrent, 0, 2, Qt::AlignCenter);
    auto *left = new QHBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(lspeed);
    left->addWidget(tbspeed, 1);
    left->addWidget(Lstart);
    auto *right = new QHBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(lEnd);
    right->addWidget(cbMuteAudio);
    right->addWidget(SoundLevel, 1);
    right->addWidget(lVolume);
    grid->addWidget(Panel1, 1, 0);
    grid->addWidget(lDuration, 1, 1, Qt::AlignCenter);
    grid->addWidget(Panel2, 1, 2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pMark);
    column->addWidget(tbPosition);
    column->addWidget(GridPanel1);

    // The speed and the volume labels keep one width too: the sliders beside them do not
    // move under the mouse while they are dragged.
    lVolume->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each of these labels gets the filter, both for the clicks handled in eventFilter and to
    // refit its size after a font or style change.
    for (QLabel *label : SteadyLabels()) {
        KeepSteadySize(label, WidestTexts(label));
        label->installEventFilter(this);
    }
}

QList<QLabel *> TTransportBar::SteadyLabels() const { return {LCurrent, Lstart, lEnd, lDuration, lspeed, lVolume}; }

void TTransportBar::SetActions(QAction *backward, QAction *playPause, QAction *forward)
{
    bbackward->setDefaultAction(backward);
    sbPlayPause->setDefaultAction(playPause);
    bforward->setDefaultAction(forward);
}

void TTransportBar::Bind(TPlayerSession *s)
{
    // This removes the session's signals to this bar, the controls' signals to the old session
    // (which also takes the seek buttons' lambdas, whose context is that session), and the
    // position bar's mouse lambdas.
    if (FSession) {
        // The controls drive the new session only.
        disconnect(FSession, nullptr, this, nullptr);
        for (QObject *control : std::initializer_list<QObject *>{tbspeed, SoundLevel, cbMuteAudio, bbackward, bforward})
            disconnect(control, nullptr, FSession, nullptr);
        disconnect(tbPosition, nullptr, this, nullptr);
    }
    FSession = s;
    if (!s)
        return;
    {
        // The speed slider shows the new session's speed.
        const QSignalBlocker blocker(tbspeed);
        const auto &speeds = TPlayerSession::kSpeeds;
        const auto at = std::find(std::begin(speeds), std::end(speeds), s->Speed());
        // A speed not found in kSpeeds puts the slider at 0, while the label still shows the real
        // factor. A speed at index 7 puts it at 2.
        tbspeed->setValue(at == std::end(speeds) ? 0 : int(at - std::begin(speeds)) - 5);
        lspeed->setText(SpeedText(s->Speed()));
    }
    connect(s, &TPlayerSession::ticked, this, &TTransportBar::ShowClock);
    connect(s, &TPlayerSession::sourceChanged, this, &TTransportBar::ShowSource);
    connect(s, &TPlayerSession::modeChanged, this, &TTransportBar::ShowSource);
    connect(s, &TPlayerSession::marksChanged, this, &TTransportBar::ShowMarks);
    connect(s, &TPlayerSession::barChanged, this, &TTransportBar::ShowBar);
    connect(s, &TPlayerSession::speedChanged, this,
            [this](double factor) { lspeed->setText(SpeedText(factor)); });
    connect(s, &TPlayerSession::volumeChanged, this, &TTransportBar::ShowVolume);
    connect(tbspeed, &QSlider::valueChanged, s, &TPlayerSession::SetSpeed);
    connect(SoundLevel, &QSlider::valueChanged, s, &TPlayerSession::SetVolume);
    connect(cbMuteAudio, &QCheckBox::toggled, s, &TPlayerSession::SetMute);
    // The position bar follows the mouse while pressed.
    connect(tbPosition, &TMyTrackBar::mouseDown, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
        // Tracking also stops ShowClock from moving the bar under the mouse.
        tbPosition->Tracking = true;
        SeekToMouse(pos.x());
    });
    connect(tbPosition, &TMyTrackBar::mouseMove, this, [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
        // Drag seeks are skipped while a source loads, but a press still seeks.
        if (tbPosition->Tracking && FSession && !FSession->Loading())
            SeekToMouse(pos.x());
    });
    connect(tbPosition, &TMyTrackBar::mouseUp, this, [this] { tbPosition->Tracking = false; });
    for (QToolButton *button : {bbackward, bforward}) {
        connect(button, &QToolButton::pressed, s, [s, button] { s->StartSeeking(button->property("tag").toInt()); });
        connect(button, &QToolButton::released, s, &TPlayerSession::StopSeeking);
    }
    // The session signals only report changes, so the new session's current state is shown once
    // here.
    ShowSource();
    ShowMarks();
    ShowBar();
    ShowVolume(s->Volume(), s->Muted());
}

// The value is held to the slider's -5..7 range. A changed value reaches SetSpeed through the
// connection made in Bind.
void TTransportBar::SpeedUp() { tbspeed->setValue(std::min(7, tbspeed->value() + 1)); }
void TTransportBar::SpeedDown() { tbspeed->setValue(std::max(-5, tbspeed->value() - 1)); }

void TTransportBar::SeekToMouse(int x)
{
    // An 11-pixel inset is taken at each end. On a 222-pixel bar the usable width is 200, and
    // x=111 gives 0.5, so a maximum of 1000 gives 500. A bar 22 pixels or narrower uses 1 to avoid
    // dividing by zero.
    const int usable = std::max(1, tbPosition->width() - 22);
    const double at = double(x - 11) / usable;
    const int value = int(std::lround(tbPosition->minimum() + at * (tbPosition->maximum() - tbPosition->minimum())));
    // A mouse outside the inset gives a fraction below 0 or above 1, so the value is clamped
    // before it is sent.
    tbPosition->setValue(std::clamp(value, tbPosition->minimum(), tbPosition->maximum()));
    if (FSession)
        FSession->SeekBar(tbPosition->value());
}

void TTransportBar::ShowClock()
{
    if (!FSession)
        return;
    const TPlayerSession &s = *FSession;
    // Nothing plays: no clock over a picture that is not there.
    const bool playing = s.Playing() || s.Loading();
    if (s.Mode() == TSessionMode::Live) {
        const QDateTime now = s.WallClock();
        const QString text = DateToDisplayStr(now.date()) + u' ' + now.time().toString(u"HH:mm:ss"_s);
        LCurrent->setToolTip(text);
        // The tooltip keeps the one-line form, and the label turns each space into a line break.
        LCurrent->setText(QString(text).replace(u' ', u'\n'));
        emit clockShown(playing ? LCurrent->text() : QString());
        return;
    }
    if (!playing) {
        emit clockShown(QString());
        return;
    }
    // Without a duration, the bar and the clock keep what they last showed.
    if (s.DurationMs() <= 0)
        return;
    // While the user drags, the bar keeps the mouse's position instead of jumping back to the play
    // position.
    if (!tbPosition->Tracking) {
        tbPosition->setMaximum(s.BarMaximum());
        tbPosition->setValue(s.BarPosition());
    }
    const QDateTime wall = s.WallClock();
    // Play time is shown for files, after a right-click on the clock switches to it, or when the
    // session has no valid wall clock.
    if (s.Mode() == TSessionMode::File || FPlayTimeClock || !wall.isValid()) {
        LCurrent->setText(MSecToTimeFrameStr(s.PlayTimeMs()));
        emit clockShown(LCurrent->text());
        return;
    }
    QString hint = DateToDisplayStr(wall.date()) + u' ' + wall.time().toString(u"HH:mm:ss.zzz"_s);
    // zzz gives milliseconds, so "12:34:56.789" becomes "12:34:56.7".
    hint.chop(2); // tenths of a second
    LCurrent->setToolTip(hint);
    // Only the first space becomes a line break: the date sits on the first line and the time on
    // the second.
    LCurrent->setText(QString(hint).replace(hint.indexOf(u' '), 1, u'\n'));
    emit clockShown(LCurrent->text());
}

void TTransportBar::ShowSource()
{
    if (!FSession)
        return;
    const TPlayerSession &s = *FSession;
    switch (s.Mode()) {
    case TSessionMode::Live:
        LTVCaption->setText(s.Channel() + u'\n' + u"Live"_s);
        break;
    case TSessionMode::Archive:
        LTVCaption->setText(QFileInfo(s.PictureChunk()).fileName() + u'\n' + u"Record"_s);
        break;
    case TSessionMode::File:
        LTVCaption->setText(QFileInfo(s.CurrentFile()).fileName() + u'\n' + u"File"_s);
        break;
    }
    // Live has no usable position bar.
    tbPosition->setFixedHeight(s.Mode() == TSessionMode::Live ? 1 : 32);
}

void TTransportBar::ShowMarks()
{
    if (!FSession)
        return;
    const TPlayerSession &s = *FSession;
    tbPosition->SetSelStart(s.SelStart());
    tbPosition->SetSelEnd(s.SelEnd());
    Lstart->setText(MSecToTimeStr(s.SelStart()));
    lEnd->setText(MSecToTimeStr(s.SelEnd()));
    // Marks out of order give a length of 0, not a negative one.
    lDuration->setText(MSecToTimeStr(std::max(0, s.SelEnd() - s.SelStart())));
    // The one-pixel yellow strip under the bar, from the marks' byte positions.
    const qint64 size = s.StreamSize();
    const qint64 in = s.MarkInByte();
    const qint64 out = s.MarkOutByte();
    // The strip needs marks in order and a known stream size.
    const bool visible = in < out && size > 0;
    pMark->setVisible(visible);
    if (!visible)
        return;
    const int width = std::max(1, tbPosition->width());
    // The strip uses a 10-pixel inset at each end. With width 220, size 1000, in 250 and out 750,
    // left is 60 and right is 60, so a=0.273 and b=0.727.
    const int left = in <= 0 ? 10 : int(in * (width - 20) / size + 10);
    const int right = width - int(out * (width - 20) / size) - 10;
    const double a = double(left) / width;
    const double b = double(width - right) / width;
    // Each stop sits 0.0001 beyond a or b, so the yellow band has hard edges instead of a fade.
    const QString sheet = u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 transparent, stop:%1 transparent, stop:%2 yellow, stop:%3 yellow, stop:%4 transparent, stop:1 transparent);"_s
                              .arg(std::max(0.0, a - 0.0001)).arg(a).arg(b).arg(std::min(1.0, b + 0.0001));
    // The stream grows every tick while the strip moves by whole pixels: a style sheet
    // is applied only when it changes.
    if (pMark->styleSheet() != sheet)
        pMark->setStyleSheet(sheet);
}

void TTransportBar::ShowBar()
{
    if (!FSession)
        return;
    // The ticks are rebuilt from the session's list each time the bar changes.
    tbPosition->setMaximum(FSession->BarMaximum());
    tbPosition->clearTicks();
    for (int tick : FSession->BarTicks())
        tbPosition->addTick(tick);
    ShowMarks(); // the strip is drawn in bytes of a stream that grew
}

void TTransportBar::ShowVolume(int percent, bool muted)
{
    // The blockers keep the session's own volume and mute from echoing back into SetVolume and
    // SetMute.
    const QSignalBlocker volume(SoundLevel);
    const QSignalBlocker mute(cbMuteAudio);
    SoundLevel->setValue(percent);
    lVolume->setNum(percent);
    cbMuteAudio->setChecked(muted);
}

void TTransportBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strip's pixel positions depend on the bar's width, so a resize redraws it.
    ShowMarks();
}

bool TTransportBar::eventFilter(QObject *watched, QEvent *event)
{
    // A style sheet or a style brings another font: the steady sizes follow it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Only the label that received the event is refitted.
        for (QLabel *label : SteadyLabels())
            if (watched == label)
                KeepSteadySize(label, WidestTexts(label));
        return QWidget::eventFilter(watched, event);
    }
    // Past this point only mouse presses matter, and only with a session bound.
    if (event->type() != QEvent::MouseButtonPress || !FSession)
        return QWidget::eventFilter(watched, event);
    const bool right = static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
    if (watched == Lstart) {
        // A left click sets Mark In and a right click clears it. On lEnd, a right click clears
        // both marks.
        right ? FSession->ClearMarkIn() : void(FSession->SetMarkIn());
        return true;
    }
    if (watched == lEnd) {
        right ? FSession->ClearMarks() : void(FSession->SetMarkOut());
        return true;
    }
    // A left click on the clock is passed on unchanged.
    if (watched == LCurrent && right) {
        FPlayTimeClock = !FPlayTimeClock;
        ShowClock();
        return true;
    }
    // Any button resets the speed slider to the normal speed. It sends nothing if the slider is
    // already at 0.
    if (watched == lspeed) {
        tbspeed->setValue(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BindVideoPanel(TPlayerSession &session, TVideoPanel &panel)
{
    // A null image blanks the panel instead of drawing a picture.
    QObject::connect(&session, &TPlayerSession::frameReady, &panel, [&panel](const QImage &frame) {
        if (frame.isNull())
            panel.Clear();
        else
            panel.SetFrame(frame);
    });
    QObject::connect(&session, &TPlayerSession::pictureText, &panel, &TVideoPanel::SetText);
    TPlayer &player = session.Player();
    // The player learns the panel's size on every resize, and once now for the current size.
    QObject::connect(&panel, &TVideoPanel::resized, &player, [&player](const QSize &size) { player.SetTargetSize(size); });
    player.SetTargetSize(panel.size());
}
