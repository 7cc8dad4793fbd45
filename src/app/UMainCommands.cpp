/*
 * Turns main-window actions and events into commands on the main picture: snapshots, opening a
 * file or URL, copying the current link, drag and drop, and a command port that picks a channel
 * and goes live. The constructor looks up its actions by object name in the window, so those
 * actions must already exist. Snapshots are asynchronous: TakeSnapShot queues a request for the
 * player and asks it for a frame, and FrameGrabbed later matches the frame to that request, draws
 * the clock and saves it. Whenever the main session changes, OnMainChanged rebuilds the stream
 * menus and moves the animation, and FollowLoading keeps the animation in step with loading.
 */
#include "UMainCommands.h"
#include "UPictureLayout.h"
#include "Common.h"
#include "UAnimator.h"
#include "UChannelBox.h"
#include "UCommandPort.h"
#include "UConfig.h"
#include "UDragDrop.h"
#include "UMainPicture.h"
#include "UMessages.h"
#include "UPlayer.h"
#include "UPlayerSession.h"
#include "USnapshot.h"
#include "UStreamMenus.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

TMainCommands::TMainCommands(const TParts &parts)
    : QObject(parts.Window)
    , FParts(parts)
    , FPort(new TCommandPort(this))
    , FAnimator(new TLoadingAnimation(parts.Animator, this))
    , FDropTarget(new TFileDropTarget(parts.Window))
{
    QWidget *window = FParts.Window;
    TMainPicture &picture = FParts.Picture;
    // A drag starts only on the panel that fills the area.
    for (TVideoPanel *panel : {FParts.Layout.PGM(), FParts.Layout.PVW()})
        new TFileDragSource(panel, [this, panel] { // the panel owns it
            // The check runs when the drag starts, not when the source is created, so after a swap
            // the other panel becomes the one that can drag.
            return panel == FParts.Layout.PGM() ? DragOutFile() : QString();
        });
    // Each player answers its own snapshot requests, whichever panel it draws on by then.
    for (TPlayerSession *session : {picture.Session(), picture.PipSession()}) {
        // Both sessions are wired, and each lambda captures its own player, so a grabbed frame is
        // matched only to requests made for that player.
        TPlayer *player = &session->Player();
        connect(player, &TPlayer::frameGrabbed, this,
                [this, player](const QImage &frame) { FrameGrabbed(player, frame); });
    }
    connect(&picture, &TMainPicture::mainChanged, this, &TMainCommands::OnMainChanged);
    connect(&picture, &TMainPicture::sourceChanged, this, &TMainCommands::FollowLoading);
    connect(&picture, &TMainPicture::ticked, this, &TMainCommands::FollowLoading);
    // Called once directly so the menus and the animation fit the first main session before any
    // mainChanged arrives.
    OnMainChanged(picture.Session());
    connect(FPort, &TCommandPort::channelRequested, this, &TMainCommands::SelectChannelAndPlayLive);
    connect(FDropTarget, &TFileDropTarget::fileDropped, this, [this](const QString &path) {
        // The file already playing is not opened again by a second drop.
        const TPlayerSession *session = FParts.Picture.Session();
        // With no main session, a drop is ignored.
        if (session && path != session->CurrentFile())
            FParts.Picture.OpenFile(path);
    });
    // Each name must match the object name of an action already among the window's children.
    auto on = [this, window](const QString &name, void (TMainCommands::*handler)()) {
        connect(window->findChild<QAction *>(name), &QAction::triggered, this, handler);
    };
    on(u"acTakeSnapshot"_s, &TMainCommands::acTakeSnapshotExecute);
    on(u"acTakeSnapshotWithDefaultName"_s, &TMainCommands::acTakeSnapshotWithDefaultNameExecute);
    on(u"acCopyLink2ClipBrd"_s, &TMainCommands::acCopyLink2ClipBrdExecute);
    on(u"acOpenFile"_s, &TMainCommands::acOpenFileExecute);
    on(u"acOpenURL"_s, &TMainCommands::acOpenURLExecute);
}

TMainCommands::~TMainCommands() = default;

// The stream menus list the new main picture's streams, and the animation runs over it.
void TMainCommands::OnMainChanged(TPlayerSession *session)
{
    // The old menus are built on the previous session's player, so they are deleted before menus
    // for the new one are built.
    delete FStreamMenus;
    QWidget *window = FParts.Window;
    FStreamMenus = new TStreamMenus(session->Player(), window->findChild<QMenu *>(u"miVideo"_s),
                                    window->findChild<QMenu *>(u"miAudio"_s),
                                    window->findChild<QMenu *>(u"miSubtitle"_s), this);
    // The animation label is moved onto whichever panel is now PGM, so it covers the new main
    // picture.
    FParts.Animator->setParent(FParts.Layout.PGM());
    FollowLoading();
}

void TMainCommands::FollowLoading()
{
    const TPlayerSession *session = FParts.Picture.Session();
    // With no session, the animation stops.
    FAnimator->SetRunning(session && session->Loading());
}

void TMainCommands::OpenCommandPort(const TStartupSettings &settings)
{
    if (!settings.CommandSocket)
        return;
    const int port = settings.CommandPort;
    // Zero, negative and too-large ports get the same error as a failed open; for example 70000
    // shows "Can not open port 70000". The narrowing to quint16 happens only after the range
    // check.
    if (port <= 0 || port > 65535 || !FPort->Open(quint16(port), settings.CommandBind, settings.CommandAllow))
        TMessages::ShowError(FParts.Window, u"Can not open port "_s + QString::number(port));
}

void TMainCommands::SelectChannelAndPlayLive(const QString &name)
{
    TChannelBox *box = FParts.Channels;
    // An empty name skips the search, leading to the else branch, which clears the box.
    int index = name.isEmpty() ? -1 : box->findText(name, Qt::MatchFixedString);
    // The full-list retry runs only when a non-empty name was not found in the narrowed list.
    if (index < 0 && !name.isEmpty()) {
        // The box may be narrowed by typing: look again in the whole list.
        box->lineEdit()->clear();
        box->FilterCBTV();
        index = box->findText(name, Qt::MatchFixedString);
    }
    if (index >= 0) {
        box->SelectChannel(box->itemText(index));
        // Choosing a channel from code does not emit activated in Qt, so it is emitted here to run
        // the usual channel-change handling.
        emit box->activated(box->currentIndex()); // as if the operator had chosen it
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    // Live is triggered in every case, even when no channel matched.
    FParts.Window->findChild<QAction *>(u"acLive"_s)->trigger();
}

QString TMainCommands::DragOutFile() const
{
    const TPlayerSession *session = FParts.Picture.Session();
    if (!session)
        return {};
    // An archive session drags its picture chunk when it has one, a live session drags nothing,
    // and every other case drags the current file.
    if (session->Mode() == TSessionMode::Archive && !session->PictureChunk().isEmpty())
        return session->PictureChunk();
    return session->Mode() == TSessionMode::Live ? QString() : session->CurrentFile();
}

// ---- Snapshots ----------------------------------------------------------------------

void TMainCommands::acTakeSnapshotExecute()
{
    QFileDialog dialog(FParts.Window, u"Take snapshot"_s, FParts.SnapshotPath(), u"jpeg file (*.jpg)"_s);
    dialog.setObjectName(u"sdSnapshot"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"jpg"_s);
    // A cancelled dialog or one with no file chosen saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    TakeSnapShot(dialog.selectedFiles().first());
}

void TMainCommands::acTakeSnapshotWithDefaultNameExecute()
{
    TakeSnapShot(SnapshotFileName(FParts.SnapshotPath(), FParts.Now()));
}

void TMainCommands::TakeSnapShot(const QString &FileName)
{
    TPlayerSession *session = FParts.Picture.Session();
    if (!session)
        return;
    // The clock text and the panel size are captured now, so the overlay shows the moment of the
    // request, not the moment the frame arrives.
    FPendingSnapshots.append({&session->Player(), FileName, FParts.Clock->text(), FParts.Layout.PGM()->size()});
    session->Player().GrabFrame();
}

void TMainCommands::FrameGrabbed(TPlayer *player, const QImage &frame)
{
    // The earliest request for this player is taken first, so repeated snapshots are answered in
    // order.
    const auto pending = std::find_if(FPendingSnapshots.begin(), FPendingSnapshots.end(),
                                      [player](const TPending &p) { return p.Player == player; });
    // Frames that no request asked for are ignored.
    if (pending == FPendingSnapshots.end())
        return;
    const TPending request = *pending;
    // The request is removed before the frame is checked, so a null frame still uses up its
    // request.
    FPendingSnapshots.erase(pending);
    if (frame.isNull() || frame.width() <= 0)
        return; // nothing shown, nothing saved
    QImage picture = frame.convertToFormat(QImage::Format_RGB32);
    DrawTimeOverlay(picture, request.Clock, request.Panel);
    QString error;
    if (!SaveSnapshot(picture, request.FileName, error)) {
        TMessages::ShowError(FParts.Window, u"Cannot create file \""_s + request.FileName + u"\". "_s + error);
        return;
    }
    emit snapshotSaved(request.FileName);
}

// ---- Sources ------------------------------------------------------------------------

void TMainCommands::acCopyLink2ClipBrdExecute()
{
    if (const TPlayerSession *session = FParts.Picture.Session())
        QGuiApplication::clipboard()->setText(session->CurrentFile());
}

void TMainCommands::acOpenFileExecute()
{
    QFileDialog dialog(FParts.Window, u"Select  a video file"_s);
    dialog.setObjectName(u"ODOpenVideo"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    FParts.Picture.OpenFile(dialog.selectedFiles().first());
}

void TMainCommands::acOpenURLExecute()
{
    // A stay-on-top window would hide the prompt.
    QWidget *window = FParts.Window;
    const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    auto setOnTop = [window](bool on) {
        const bool shown = window->isVisible();
        // In Qt, changing window flags hides a visible window, so it is shown again.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            window->show();
    };
    if (onTop)
        setOnTop(false);
    // The guard restores stay-on-top on every exit path, including a cancelled prompt.
    auto restore = qScopeGuard([&] {
        if (onTop)
            setOnTop(true);
    });
    QInputDialog prompt(window);
    prompt.setObjectName(u"InputQuery"_s);
    prompt.setWindowTitle(u"Enter URL"_s);
    prompt.setLabelText(u"URL"_s);
    // Input that is only whitespace counts as cancelled; otherwise the trimmed text is opened.
    if (prompt.exec() != QDialog::Accepted || prompt.textValue().trimmed().isEmpty())
        return;
    FParts.Picture.OpenFile(prompt.textValue().trimmed());
}
