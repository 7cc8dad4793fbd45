/*
 * Moves the widgets of the picture area in answer to the controller's swaps and the operator's
 * mouse, keyboard and window events. A single event filter, installed on the area, its parent,
 * both panels, the eight handles, the window and the whole application, dispatches to PanelEvent,
 * NodeEvent and WindowEvent, while resize events drive LayoutArea and FormResize. Which panel is
 * main comes from the controller's MainIndex through PGM and PVW, and geometry rules come from
 * PipGeometry. Drag anchors, the reposition and handle-drag flags, the saved window bounds and the
 * maximise guard carry state from one event to the next.
 */
#include "UPictureLayout.h"
#include "UPipController.h"
#include "UPipGeometry.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace PipGeometry;

namespace {
// Handle i and handle i+4 get the same resize cursor; the array needs kNodeCount entries in the
// order the handles are created.
const Qt::CursorShape kNodeCursors[kNodeCount] = {
    Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
    Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};

QSize PrimaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen a 1920x1080 size is assumed, so drag and snap calculations still have
    // bounds.
    return screen ? screen->size() : QSize(1920, 1080);
}

bool CtrlDown()
{
    // Reads the live keyboard state because a Move event carries no modifiers.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}
} // namespace

TPictureLayout::TPictureLayout(const TParts &parts, QObject *parent)
    : QObject(parent)
    , FParts(parts)
{
    // The design's place of the floating panel; the window restores the operator's own.
    FParts.PGM2->setGeometry(33, 245, 200, 150);
    FParts.PGM2->hide();
    // The pointing hand marks the floating panel; OnMainChanged moves this cursor to whichever
    // panel floats after a swap.
    FParts.PGM2->setCursor(Qt::PointingHandCursor);
    CreateNodes();
    // Every watched object shares this one filter; eventFilter tells them apart by pointer.
    for (QObject *o : std::initializer_list<QObject *>{FParts.Area, FParts.PGM1, FParts.PGM2, FParts.Window})
        o->installEventFilter(this);
    // The layout follows the picture area's width too, which settles after the window's size.
    FAreaHolder = FParts.Area->parentWidget();
    if (FAreaHolder)
        FAreaHolder->installEventFilter(this);
    // Key presses anywhere in the window are swallowed while the handles are on.
    qApp->installEventFilter(this);
    connect(FParts.Area, &QObject::destroyed, this, [this] {
        // From here on eventFilter returns at once, so events still in flight never touch
        // destroyed parts.
        FPartsGone = true;
        qApp->removeEventFilter(this);
    });
    QObject::connect(FParts.Resize1, &QAction::toggled, this, &TPictureLayout::Resize1Click);
    connect(FParts.Bar, &TTransportBar::clockShown, this, &TPictureLayout::ShowClock);
}

void TPictureLayout::SetController(TPipController *controller)
{
    FController = controller;
    connect(controller, &TPipController::mainChanged, this, &TPictureLayout::OnMainChanged);
    connect(controller, &TPipController::pipShown, this, &TPictureLayout::OnPipShown);
    // The first real layout waits for the controller, since PGM falls back to PGM1 without one.
    LayoutArea();
}

TVideoPanel *TPictureLayout::PGM() const
{
    // With no controller PGM1 is main; MainIndex 1 makes PGM2 main.
    return FController && FController->MainIndex() == 1 ? FParts.PGM2 : FParts.PGM1;
}

TVideoPanel *TPictureLayout::PVW() const
{
    // PVW is always the other panel, so the two never coincide.
    return PGM() == FParts.PGM1 ? FParts.PGM2 : FParts.PGM1;
}

void TPictureLayout::CreateNodes()
{
    for (int i = 0; i < kNodeCount; ++i) {
        // Handles are children of the window, not the area, so they can sit over any widget and
        // outside the panel's bounds.
        auto *node = new QFrame(FParts.Window);
        node->setObjectName(u"Node"_s + QString::number(i));
        node->setFixedSize(kNodeSize, kNodeSize);
        node->setAutoFillBackground(true);
        node->setStyleSheet(u"background-color: black;"_s);
        node->setCursor(kNodeCursors[i]);
        node->hide();
        // Each handle's events come back to eventFilter, which finds its index by pointer.
        node->installEventFilter(this);
        FNodes[i] = node;
    }
}

void TPictureLayout::PositionNodes(QWidget *AroundControl)
{
    if (!AroundControl || !AroundControl->parentWidget())
        return;
    // Points come in the control's parent coordinates and are mapped to the window's, where the
    // handles live.
    const std::array<QPoint, kNodeCount> points = PipGeometry::PositionNodes(AroundControl->geometry());
    for (int i = 0; i < kNodeCount; ++i) {
        FNodes[i]->move(AroundControl->parentWidget()->mapTo(FParts.Window, points[i]));
        FNodes[i]->show();
        // Raised so the handles stay above both panels.
        FNodes[i]->raise();
    }
    // Remembered so handle drags resize this control and a window resize re-places the handles
    // around it.
    FCurrentNodeControl = AroundControl;
}

void TPictureLayout::HideNodes()
{
    for (QFrame *node : FNodes)
        node->hide();
}

// The main panel fills the area; the floating one stays where the operator put it.
void TPictureLayout::LayoutArea()
{
    PGM()->setGeometry(FParts.Area->rect());
    // The main panel goes to the bottom and the floating one above it, so the floater stays
    // visible.
    PGM()->lower();
    PVW()->raise();
}

void TPictureLayout::OnMainChanged()
{
    // After the swap PVW is the panel that was main.
    TVideoPanel *a = PVW(); // filled the area until now
    TVideoPanel *b = PGM();
    a->hide();
    // b's geometry is still the floating rectangle here, so the old main takes over the floater's
    // exact place and size before b is set to fill the area.
    a->setGeometry(b->geometry());
    a->setCursor(Qt::PointingHandCursor);
    b->unsetCursor();
    b->setGeometry(FParts.Area->rect());
    b->lower();
    a->raise();
    a->show();
    // Visible handles move to the new floating panel.
    if (FNodes[0]->isVisible())
        PositionNodes(a);
    // The clock text shown so far is moved onto the new main panel.
    ShowClock(FParts.Bar->LCurrent->text());
}

void TPictureLayout::ShowClock(const QString &text)
{
    // The red clock goes over the picture that fills the area, whichever session plays it.
    PGM()->SetOverlayText(text);
    PVW()->SetOverlayText(QString());
}

void TPictureLayout::OnPipShown(bool shown)
{
    // The floating panel's visibility follows the controller; hiding it also hides the handles.
    PVW()->setVisible(shown);
    if (!shown) {
        HideNodes();
        return;
    }
    PVW()->raise();
    // Handles appear with the floater only while Resize/Move is checked.
    if (FParts.Resize1->isChecked())
        PositionNodes(PVW());
}

void TPictureLayout::Resize1Click(bool checked)
{
    if (checked)
        PositionNodes(PVW());
    else
        HideNodes();
}

void TPictureLayout::SetMouseDown(Qt::MouseButton Button, unsigned ResizeMask)
{
    if (Button != Qt::LeftButton)
        return;
    FIsMouseDown = true;
    // Window frame and cursor are anchored at the press; each move is computed from these, not
    // from the previous move, and resize_m tells DragWindow which edges follow the cursor.
    anchor_g = FParts.Window->frameGeometry();
    anchor_c = QCursor::pos();
    resize_m = ResizeMask;
}

void TPictureLayout::SwitchFullScreen(bool BorderLess)
{
    QMainWindow *w = FParts.Window;
    FIsFullScreen = !FIsFullScreen;
    // Borderless applies only while entering full screen, so leaving it always brings the frame
    // back.
    FBorderLess = BorderLess && FIsFullScreen;
    // The bounds before a maximise took the window over, when that is how we got here.
    if (FIsFullScreen)
        OriginalBounds = FNormalBounds.isValid() ? FNormalBounds : w->geometry();
    // Changing window flags hides a visible window, hence the show(); flags are touched only when
    // they differ.
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint) != FBorderLess) {
        w->setWindowFlag(Qt::FramelessWindowHint, FBorderLess);
        w->show();
    }
    if (FIsFullScreen) {
        const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        QRect target = screen->geometry();
        // Worked example: frame (0,0)-(1919,1079), client (8,31)-(1911,1071) give insets 8, 31,
        // -8, -8; on a 1920x1080 screen the client target becomes (8,31)-(1911,1071), so the frame
        // lands exactly on the monitor's edges.
        if (!FBorderLess) {
            // The border stays on the monitor too.
            const QRect frame = w->frameGeometry();
            const QRect client = w->geometry();
            target.adjust(client.left() - frame.left(), client.top() - frame.top(),
                          client.right() - frame.right(), client.bottom() - frame.bottom());
        }
        w->setGeometry(target);
    } else {
        // Leaving full screen restores the bounds saved on entry.
        w->setGeometry(OriginalBounds);
    }
    FormResize();
}

void TPictureLayout::FormResize()
{
    const QRect frame = FParts.Window->frameGeometry();
    // The layout follows the width of the area's parent, or the area itself when it has none.
    const QWidget *area = FParts.Area->parentWidget() ? FParts.Area->parentWidget() : FParts.Area;
    const TLayoutSizes sizes = PipGeometry::FormResize(frame.width(), frame.height(), area->width());
    TTransportBar *bar = FParts.Bar;
    // The control bar is hidden when the sizes give it no height, or in borderless full screen.
    const bool gridShown = sizes.GridHeight > 0 && !FBorderLess;
    bar->GridPanel1->setVisible(gridShown);
    if (gridShown)
        bar->GridPanel1->setFixedHeight(sizes.GridHeight);
    for (QWidget *meter : FParts.Meters) {
        meter->setVisible(sizes.MeterWidth > 0);
        if (sizes.MeterWidth > 0)
            meter->setFixedWidth(sizes.MeterWidth);
    }
    bar->Lstart->setVisible(sizes.MarksVisible);
    bar->lEnd->setVisible(sizes.MarksVisible);
    // A 30-pixel bar holds its first row only.
    const bool secondRow = sizes.GridHeight > 30;
    bar->Panel1->setVisible(sizes.LabelsVisible && secondRow);
    bar->Panel2->setVisible(sizes.LabelsVisible && secondRow);
    bar->lDuration->setVisible(secondRow);
    bar->LCurrent->setVisible(sizes.LabelsVisible);
    bar->LTVCaption->setVisible(sizes.LabelsVisible);
    // A negative maximum from SidePanelMaximum is clamped to 0.
    FParts.SidePanel->setMaximumWidth(std::max(0, SidePanelMaximum(frame.width())));
}

bool TPictureLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (FPartsGone)
        return false;
    // While Resize/Move is checked, key presses to any widget of the main window are eaten; other
    // top-level windows still get theirs.
    if (event->type() == QEvent::KeyPress && FParts.Resize1->isChecked() && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == FParts.Window)
        return true;
    if (watched == FParts.PGM1 || watched == FParts.PGM2)
        return PanelEvent(static_cast<TVideoPanel *>(watched), event);
    for (int i = 0; i < kNodeCount; ++i)
        if (watched == FNodes[i])
            return NodeEvent(i, event);
    // Resize events return false so the watched widgets still handle them.
    if (watched == FParts.Area && event->type() == QEvent::Resize) {
        LayoutArea();
        return false;
    }
    if (watched == FAreaHolder && event->type() == QEvent::Resize) {
        FormResize();
        return false;
    }
    if (watched == FParts.Window)
        return WindowEvent(event);
    return false;
}

bool TPictureLayout::PanelEvent(TVideoPanel *panel, QEvent *event)
{
    // Decided at event time; the deferred double-click action uses this captured value, not the
    // roles after any later swap.
    const bool isMain = panel == PGM();
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // Ends any drag begun by the double click's first press so the window does not move.
        FIsMouseDown = false;
        // Deferred: the swap and the full screen re-lay the panels out under the event.
        QTimer::singleShot(0, this, [this, isMain] {
            if (isMain)
                SwitchFullScreen(true);
            else if (FController)
                FController->SwitchPlayer();
        });
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (isMain) {
            // A press on the main picture hides the handles and leaves Resize/Move checked.
            HideNodes();
            if (e->button() == Qt::LeftButton) {
                FDragStartPos = panel->mapTo(FParts.Window, e->position().toPoint());
                SetMouseDown(e->button(), kMoveLeft | kMoveTop);
            }
            // The press is passed on so the panel still receives it.
            return false;
        }
        // On the floating panel a left press starts a reposition only while Resize/Move is
        // checked; otherwise the panel gets the press.
        if (e->button() == Qt::LeftButton && FParts.Resize1->isChecked()) {
            inReposition = true;
            oldPos = e->globalPosition().toPoint();
            PositionNodes(panel);
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        const QPoint cursor = e->globalPosition().toPoint();
        if (isMain && FIsMouseDown && (e->buttons() & Qt::LeftButton)) {
            // Ctrl turns the same move into a drag of the file out of the window.
            if (e->modifiers().testFlag(Qt::ControlModifier))
                return false;
            QMainWindow *w = FParts.Window;
            // Worked example: frame 816x639 with client 800x600 and a result of 900x639 resizes
            // the client to 884x600, because resize takes client size while DragWindow works on
            // the frame.
            const QRect r = DragWindow(anchor_g, w->frameGeometry(), cursor - anchor_c, resize_m, PrimaryScreenSize());
            if (r.size() != w->frameGeometry().size())
                w->resize(w->size() + r.size() - w->frameGeometry().size());
            // For a top-level window move() places the frame, matching r.
            w->move(r.topLeft());
            return true;
        }
        if (!isMain && inReposition) {
            // The override cursor is set once per drag and restored on release.
            if (!QApplication::overrideCursor())
                QApplication::setOverrideCursor(Qt::SizeAllCursor);
            // The panel moves by the cursor's change since the last event, then that position
            // becomes the new reference.
            panel->move(panel->pos() + cursor - oldPos);
            oldPos = cursor;
            PositionNodes(panel);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (isMain) {
            FIsMouseDown = false;
            return false;
        }
        if (inReposition) {
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            inReposition = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TPictureLayout::NodeEvent(int index, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Handle presses count only with the left button and Resize/Move checked.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton || !FParts.Resize1->isChecked())
            return false;
        FNodePositioning = true;
        oldPos = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        return true;
    case QEvent::MouseMove: {
        if (!FNodePositioning || !FCurrentNodeControl || !FCurrentNodeControl->parentWidget())
            return false;
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // The cursor is mapped into the control's parent coordinates, the system its geometry
        // uses.
        const QPoint cursor = FCurrentNodeControl->parentWidget()->mapFromGlobal(global);
        // NodeDragBounds gives the new rectangle for the dragged handle's index and the cursor.
        FCurrentNodeControl->setGeometry(NodeDragBounds(index, FCurrentNodeControl->geometry(), cursor));
        oldPos = global;
        PositionNodes(FCurrentNodeControl);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!FNodePositioning)
            return false;
        FNodePositioning = false;
        return true;
    default:
        return false;
    }
}

bool TPictureLayout::WindowEvent(QEvent *event)
{
    QMainWindow *w = FParts.Window;
    // Normal bounds are recorded on every move or resize outside full screen and the maximised or
    // full-screen states; SwitchFullScreen prefers them to the current geometry.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !FIsFullScreen
        && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        FNormalBounds = w->geometry();
    switch (event->type()) {
    case QEvent::Move:
        // Edges near the screen's edges snap onto them, unless Ctrl is held.
        if (!FSnapping && !FIsFullScreen && w->isVisible() && !CtrlDown()) {
            const QRect frame = w->frameGeometry();
            const QPoint snapped = SnapToEdges(frame, PrimaryScreenSize());
            if (snapped != frame.topLeft()) {
                FSnapping = true;
                w->move(snapped);
                FSnapping = false;
            }
        }
        return false;
    case QEvent::Resize:
        FormResize();
        // The window's relayout can shift the control, so the handles are re-placed around it.
        if (FNodes[0]->isVisible() && FCurrentNodeControl)
            PositionNodes(FCurrentNodeControl);
        return false;
    case QEvent::WindowStateChange:
        // Maximise is the viewer's own full screen, border and control bar kept. The
        // platform may report the maximised state once more while it is being undone: one
        // maximise, one switch.
        if (w->windowState().testFlag(Qt::WindowMaximized)) {
            const bool first = !FMaximising;
            FMaximising = true;
            // Deferred: the maximised state is cleared after the event, then only the first report
            // enters full screen with the border kept; later reports within 500 ms only undo the
            // maximise.
            QTimer::singleShot(0, this, [this, w, first] {
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
                if (first) {
                    SwitchFullScreen(false);
                    QTimer::singleShot(500, this, [this] { FMaximising = false; });
                }
            });
        }
        return false;
    case QEvent::MouseButtonPress:
        HideNodes(); // a click on the window's background; "Resize/Move" stays checked
        return false;
    default:
        return false;
    }
}
