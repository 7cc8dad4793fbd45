#pragma once
// The main window's commands around the main picture: snapshots, the stream menus, opening
// a file or an address, copying the source, the loading animation, and the ways in from
// outside: the command port, dropped files and the drag-out. Each acts on whichever
// session fills the picture area when it acts (TMainPicture).
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>

class QLabel;
class QWidget;
class TChannelBox;
class TCommandPort;
class TFileDragSource;
class TFileDropTarget;
class TLoadingAnimation;
class TMainPicture;
class TPictureLayout;
class TPlayer;
class TPlayerSession;
class TStreamMenus;
struct TStartupSettings;

class TMainCommands : public QObject {
    Q_OBJECT
public:
    struct TParts {
        QWidget *Window;       // owns the actions, the menus and the dialogs
        TMainPicture &Picture; // what the main picture plays
        TPictureLayout &Layout; // which panel fills the area
        TChannelBox *Channels; // the command port selects in it
        QLabel *Animator;      // imgAnimator
        QLabel *Clock;         // LCurrent: the text a snapshot carries
        std::function<QString()> SnapshotPath;
        std::function<QDateTime()> Now;
    };
    // After the picture's sessions exist.
    explicit TMainCommands(const TParts &parts);
    ~TMainCommands() override;

    // Listens when the configuration asks for the port; says so when it cannot.
    void OpenCommandPort(const TStartupSettings &settings);
    TCommandPort *commandPort() const { return FPort; }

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
    void OnMainChanged(TPlayerSession *session);
    void acTakeSnapshotExecute();
    void acTakeSnapshotWithDefaultNameExecute();
    void acCopyLink2ClipBrdExecute();
    void acOpenFileExecute();
    void acOpenURLExecute();
    void FrameGrabbed(TPlayer *player, const QImage &frame);
    void FollowLoading();

    TParts FParts;
    TCommandPort *FPort;
    TStreamMenus *FStreamMenus = nullptr;
    TLoadingAnimation *FAnimator;
    TFileDropTarget *FDropTarget;
    // Snapshots asked for and not yet saved: the player asked, the name, the overlay's
    // text and the panel's size then.
    struct TPending {
        TPlayer *Player;
        QString FileName;
        QString Clock;
        QSize Panel;
    };
    QList<TPending> FPendingSnapshots;
};
