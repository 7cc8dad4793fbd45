#pragma once
// The main window's commands around its player: snapshots, the stream menus, opening a
// file or an address, copying the source, the loading animation and the time overlay,
// and the ways in from outside: the command port, dropped files and the drag-out.
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <functional>
#include <QPair>
#include <QStringList>

class Tfmain;
class TCommandPort;
class TFileDragSource;
class TFileDropTarget;
class TLoadingAnimation;
class TStreamMenus;
struct TStartupSettings;

class TMainCommands : public QObject {
    Q_OBJECT
public:
    // After the window's session exists.
    TMainCommands(Tfmain &main, std::function<QDateTime()> now);
    ~TMainCommands() override;

    // Listens when the configuration asks for the port; says so when it cannot.
    void OpenCommandPort(const TStartupSettings &settings);
    TCommandPort *commandPort() const { return FPort; }
    TLoadingAnimation *animator() const { return FAnimator; }
    TFileDragSource *dragSource() const { return FDragSource; }

    // The picture shown now, with the time overlay, as a JPEG (saved once the player hands
    // the picture over).
    void TakeSnapShot(const QString &FileName);
    // A name from the command port: that channel selected (none when unknown), then Live.
    void SelectChannelAndPlayLive(const QString &name);
    // The file a drag-out copies: the chunk the picture is in, or the opened file.
    QString DragOutFile() const;

signals:
    void snapshotSaved(const QString &fileName);

private:
    void acTakeSnapshotExecute();
    void acTakeSnapshotWithDefaultNameExecute();
    void acCopyLink2ClipBrdExecute();
    void acOpenFileExecute();
    void acOpenURLExecute();
    void FileDropped(const QString &path);
    void FrameGrabbed(const QImage &frame);

    Tfmain &FMain;
    std::function<QDateTime()> FNow;
    TCommandPort *FPort;
    TStreamMenus *FStreamMenus;
    TLoadingAnimation *FAnimator;
    TFileDropTarget *FDropTarget;
    TFileDragSource *FDragSource;
    // Snapshots asked for and not yet saved: the name and the overlay's text then.
    QList<QPair<QString, QString>> FPendingSnapshots;
};
