#pragma once
// The main window's picture area as the operator handles it: which of the two video
// panels fills the area and which floats as the picture-in-picture, moving and resizing
// the floating one with its eight handles, double clicks (swap, full screen), dragging the
// window by its picture with edge magnets, edge snapping, the window manager's maximise
// turned into the viewer's full screen, and the size-dependent layout of the controls.
// The decisions are TPipController's and PipGeometry's; this class only moves widgets.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <array>

#include "UPipController.h"

class QAction;
class QFrame;
class QMainWindow;
class QMouseEvent;
class QWidget;
class TTransportBar;
class TVideoPanel;

class TPictureLayout : public QObject {
    Q_OBJECT
public:
    struct TParts {
        QMainWindow *Window;
        QWidget *Area;      // holds the two panels
        TVideoPanel *PGM1;  // the first session's picture
        TVideoPanel *PGM2;  // the second session's picture
        TTransportBar *Bar; // its GridPanel1 is the control bar
        QWidget *Meters[2];
        QWidget *SidePanel; // pc
        QAction *Resize1;   // "Resize/Move"
    };
    explicit TPictureLayout(const TParts &parts, QObject *parent = nullptr);

    void SetController(TPipController *controller);
    // The panel that fills the area and the floating one.
    TVideoPanel *PGM() const;
    TVideoPanel *PVW() const;
    // Where the left button last went down on the main picture (window coordinates).
    QPoint DragStartPos() const { return FDragStartPos; }
    bool IsFullScreen() const { return FIsFullScreen; }
    bool IsMouseDown() const { return FIsMouseDown; }
    // A maximise is being turned into full screen (the next one is another command).
    bool Maximising() const { return FMaximising; }
    const std::array<QFrame *, 8> &Nodes() const { return FNodes; }

    void SwitchFullScreen(bool BorderLess);
    // Places the handles around a control and shows them.
    void PositionNodes(QWidget *AroundControl);
    void HideNodes();
    void FormResize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateNodes();
    void LayoutArea();
    void OnMainChanged();
    void ShowClock(const QString &text);
    void OnPipShown(bool shown);
    void Resize1Click(bool checked);
    void SetMouseDown(Qt::MouseButton Button, unsigned ResizeMask);
    bool PanelEvent(TVideoPanel *panel, QEvent *event);
    bool NodeEvent(int index, QEvent *event);
    bool WindowEvent(QEvent *event);

    TParts FParts;
    QWidget *FAreaHolder = nullptr; // the area's parent, compared without asking the area
    // The window's widgets are destroyed before this object, which sees every event of the
    // program: once the picture area goes, nothing of the parts is looked at again.
    bool FPartsGone = false;
    QPointer<TPipController> FController; // goes before the window's widgets
    std::array<QFrame *, 8> FNodes{};
    QWidget *FCurrentNodeControl = nullptr;
    bool inReposition = false;
    bool FNodePositioning = false;
    QPoint oldPos;
    bool FIsFullScreen = false;
    bool FBorderLess = false;
    QRect OriginalBounds;
    QRect FNormalBounds; // the last bounds of the window in its normal state
    QRect anchor_g;
    QPoint anchor_c;
    unsigned resize_m = 0;
    bool FIsMouseDown = false;
    QPoint FDragStartPos;
    bool FSnapping = false;
    bool FMaximising = false;
};
