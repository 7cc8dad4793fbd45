#include "UMainCommands.h"
#include "UPictureLayout.h"
#include "Common.h"
#include "UAnimator.h"
#include "UChannelBox.h"
#include "UCommandPort.h"
#include "UConfig.h"
#include "UDragDrop.h"
#include "UMain.h"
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

TMainCommands::TMainCommands(Tfmain &main, std::function<QDateTime()> now)
    : QObject(&main)
    , FMain(main)
    , FNow(std::move(now))
    , FPort(new TCommandPort(this))
    , FStreamMenus(new TStreamMenus(main.session()->Player(), main.findChild<QMenu *>(u"miVideo"_s),
                                    main.findChild<QMenu *>(u"miAudio"_s), main.findChild<QMenu *>(u"miSubtitle"_s), this))
    , FAnimator(new TLoadingAnimation(main.imgAnimator, this))
    , FDropTarget(new TFileDropTarget(&main))
    , FDragSource(new TFileDragSource(main.PGM1, [this] { return DragOutFile(); }))
{
    TPlayerSession &session = *main.session();
    FAnimator->Bind(session);
    connect(&session.Player(), &TPlayer::frameGrabbed, this, &TMainCommands::FrameGrabbed);
    connect(FPort, &TCommandPort::channelRequested, this, &TMainCommands::SelectChannelAndPlayLive);
    connect(FDropTarget, &TFileDropTarget::fileDropped, this, &TMainCommands::FileDropped);
    auto on = [this, &main](const QString &name, void (TMainCommands::*handler)()) {
        connect(main.action(name), &QAction::triggered, this, handler);
    };
    on(u"acTakeSnapshot"_s, &TMainCommands::acTakeSnapshotExecute);
    on(u"acTakeSnapshotWithDefaultName"_s, &TMainCommands::acTakeSnapshotWithDefaultNameExecute);
    on(u"acCopyLink2ClipBrd"_s, &TMainCommands::acCopyLink2ClipBrdExecute);
    on(u"acOpenFile"_s, &TMainCommands::acOpenFileExecute);
    on(u"acOpenURL"_s, &TMainCommands::acOpenURLExecute);
}

TMainCommands::~TMainCommands() = default;

void TMainCommands::OpenCommandPort(const TStartupSettings &settings)
{
    if (!settings.CommandSocket)
        return;
    const int port = settings.CommandPort;
    if (port <= 0 || port > 65535 || !FPort->Open(quint16(port), settings.CommandBind, settings.CommandAllow))
        TMessages::ShowError(&FMain, u"Can not open port "_s + QString::number(port));
}

void TMainCommands::SelectChannelAndPlayLive(const QString &name)
{
    TChannelBox *box = FMain.cbTV;
    int index = name.isEmpty() ? -1 : box->findText(name, Qt::MatchFixedString);
    if (index < 0 && !name.isEmpty()) {
        // The box may be narrowed by typing: look again in the whole list.
        box->lineEdit()->clear();
        box->FilterCBTV();
        index = box->findText(name, Qt::MatchFixedString);
    }
    if (index >= 0) {
        box->SelectChannel(box->itemText(index));
        emit box->activated(box->currentIndex()); // as if the operator had chosen it
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    FMain.action(u"acLive"_s)->trigger();
}

QString TMainCommands::DragOutFile() const
{
    const TPlayerSession *session = FMain.session();
    if (!session)
        return {};
    if (session->Mode() == TSessionMode::Archive && !session->PictureChunk().isEmpty())
        return session->PictureChunk();
    return session->Mode() == TSessionMode::Live ? QString() : session->CurrentFile();
}

void TMainCommands::FileDropped(const QString &path)
{
    TPlayerSession *session = FMain.session();
    if (session && path != session->CurrentFile())
        session->OpenFile(path);
}

// ---- Snapshots ----------------------------------------------------------------------

void TMainCommands::acTakeSnapshotExecute()
{
    QFileDialog dialog(&FMain, u"Take snapshot"_s, FMain.SnapshotPath, u"jpeg file (*.jpg)"_s);
    dialog.setObjectName(u"sdSnapshot"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"jpg"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    TakeSnapShot(dialog.selectedFiles().first());
}

void TMainCommands::acTakeSnapshotWithDefaultNameExecute()
{
    TakeSnapShot(SnapshotFileName(FMain.SnapshotPath, FNow()));
}

void TMainCommands::TakeSnapShot(const QString &FileName)
{
    TPlayerSession *session = FMain.session();
    if (!session)
        return;
    FPendingSnapshots.append({FileName, FMain.LCurrent->text()});
    session->Player().GrabFrame();
}

void TMainCommands::FrameGrabbed(const QImage &frame)
{
    if (FPendingSnapshots.isEmpty())
        return;
    const auto [fileName, clock] = FPendingSnapshots.takeFirst();
    if (frame.isNull() || frame.width() <= 0)
        return; // nothing shown, nothing saved
    QImage picture = frame.convertToFormat(QImage::Format_RGB32);
    DrawTimeOverlay(picture, clock, FMain.picture()->PGM()->size());
    QString error;
    if (!SaveSnapshot(picture, fileName, error)) {
        TMessages::ShowError(&FMain, u"Cannot create file \""_s + fileName + u"\". "_s + error);
        return;
    }
    emit snapshotSaved(fileName);
}

// ---- Sources ------------------------------------------------------------------------

void TMainCommands::acCopyLink2ClipBrdExecute()
{
    if (const TPlayerSession *session = FMain.session())
        QGuiApplication::clipboard()->setText(session->CurrentFile());
}

void TMainCommands::acOpenFileExecute()
{
    QFileDialog dialog(&FMain, u"Select  a video file"_s);
    dialog.setObjectName(u"ODOpenVideo"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    FMain.session()->OpenFile(dialog.selectedFiles().first());
}

void TMainCommands::acOpenURLExecute()
{
    // A stay-on-top window would hide the prompt.
    const bool onTop = FMain.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    auto setOnTop = [this](bool on) {
        const bool shown = FMain.isVisible();
        FMain.setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            FMain.show();
    };
    if (onTop)
        setOnTop(false);
    auto restore = qScopeGuard([&] {
        if (onTop)
            setOnTop(true);
    });
    QInputDialog prompt(&FMain);
    prompt.setObjectName(u"InputQuery"_s);
    prompt.setWindowTitle(u"Enter URL"_s);
    prompt.setLabelText(u"URL"_s);
    if (prompt.exec() != QDialog::Accepted || prompt.textValue().trimmed().isEmpty())
        return;
    FMain.session()->OpenFile(prompt.textValue().trimmed());
}
