/*
 * Pure geometry helpers for the picture-in-picture panel and the window, with no widget state. The
 * handle tables map each index to one of three x and three y positions, which both PositionNodes
 * and NodeDragBounds rely on. The drag and snap functions share the 10-pixel snap distance.
 */
#include "UPipGeometry.h"

#include <cstdlib>

namespace PipGeometry {

namespace {
// The handle at each index: which of the three x and three y points it sits on.
constexpr int kColumn[kNodeCount] = {0, 1, 2, 2, 2, 1, 0, 0};
constexpr int kRow[kNodeCount] = {0, 0, 0, 1, 2, 2, 2, 1};
constexpr int kMinimumAreaWidth = 100;
constexpr int kSnap = 10;
} // namespace

std::array<QPoint, kNodeCount> PositionNodes(const QRect &control)
{
    const int l = control.left();
    const int t = control.top();
    const int w = control.width();
    const int h = control.height();
    const int half = kNodeSize / 2;
    // Each handle square is centred on the left, middle and right x (and the top, middle and
    // bottom y). For example, a control at (10,20) sized 100x50 gives xs {8,58,108}, so handle 3
    // sits at (108,43).
    const int xs[3] = {l - half, l + w / 2 - half, l + w - half};
    const int ys[3] = {t - half, t + h / 2 - half, t + h - half};
    std::array<QPoint, kNodeCount> points;
    for (int i = 0; i < kNodeCount; ++i)
        points[i] = QPoint(xs[kColumn[i]], ys[kRow[i]]);
    return points;
}

QRect NodeDragBounds(int node, const QRect &bounds, const QPoint &cursor, const QSize &minimum)
{
    // Right and bottom as one past the last pixel: width = right - left.
    int left = bounds.left();
    int top = bounds.top();
    int right = bounds.left() + bounds.width();
    int bottom = bounds.top() + bounds.height();
    // Corner handles move two edges and side handles move one: handles 1 and 5 change only the
    // height, and 3 and 7 only the width.
    const bool moveLeft = node == 0 || node == 6 || node == 7;
    const bool moveRight = node == 2 || node == 3 || node == 4;
    const bool moveTop = node == 0 || node == 1 || node == 2;
    const bool moveBottom = node == 4 || node == 5 || node == 6;
    if (moveLeft)
        left = std::min(cursor.x(), right - minimum.width());
    if (moveRight)
        right = std::max(cursor.x(), left + minimum.width());
    if (moveTop)
        top = std::min(cursor.y(), bottom - minimum.height());
    if (moveBottom)
        bottom = std::max(cursor.y(), top + minimum.height());
    return QRect(left, top, right - left, bottom - top);
}

int Magnet(int x, int screenSize, int windowSize)
{
    if (std::abs(x) < kSnap)
        return 0;
    if (std::abs(x - screenSize) < kSnap)
        return screenSize;
    if (std::abs(x + windowSize) < kSnap)
        return -windowSize;
    // Take x=1815 on a 1920 screen with a 100-wide window: the right edge is 5 pixels from the
    // screen edge, so the result is 1820.
    if (std::abs(x + windowSize - screenSize) >= kSnap)
        return x;
    return screenSize - windowSize;
}

QRect DragWindow(const QRect &anchor, const QRect &current, QPoint delta, unsigned mask, const QSize &screen)
{
    QRect r = current;
    int dx = delta.x();
    int dy = delta.y();
    if (mask & kMoveLeft) {
        r.moveLeft(HorizontalMagnet(anchor.left() + dx, screen.width(), current.width()));
        // Moving the left or top edge resizes the opposite way: a 20-pixel drag to the left widens
        // the window by 20. Each call measures from the anchor, so successive moves do not
        // accumulate.
        dx = -dx;
    }
    if (mask & kMoveTop) {
        r.moveTop(VerticalMagnet(anchor.top() + dy, screen.height(), current.height()));
        dy = -dy;
    }
    if (mask & kSizeWidth)
        r.setWidth(anchor.width() + dx);
    if (mask & kSizeHeight)
        r.setHeight(anchor.height() + dy);
    return r;
}

QPoint SnapToEdges(const QRect &bounds, const QSize &screen)
{
    QPoint p = bounds.topLeft();
    // The left (top) edge wins when both edges are near the screen's.
    if (std::abs(bounds.left()) < kSnap)
        p.setX(0);
    else if (std::abs(bounds.left() + bounds.width() - screen.width()) < kSnap)
        p.setX(screen.width() - bounds.width());
    if (std::abs(bounds.top()) < kSnap)
        p.setY(0);
    else if (std::abs(bounds.top() + bounds.height() - screen.height()) < kSnap)
        p.setY(screen.height() - bounds.height());
    return p;
}

TLayoutSizes FormResize(int windowWidth, int windowHeight, int areaWidth)
{
    TLayoutSizes s;
    s.GridHeight = windowHeight > 500 ? 55 : windowHeight > 400 ? 30 : 0;
    s.MeterWidth = windowWidth > 500 ? 15 : windowWidth > 300 ? 10 : 0;
    s.MarksVisible = areaWidth > 475;
    s.LabelsVisible = areaWidth > 350;
    return s;
}

bool Splitter1CanResize(int newWidth, int windowWidth)
{
    // The check is strict: the picture area must keep more than its minimum after the side panel
    // and 50 further pixels.
    return kMinimumAreaWidth < windowWidth - newWidth - 50;
}

int SidePanelMaximum(int windowWidth)
{
    // This subtracts one more to match the strict check. For an 800-pixel window the result is
    // 649, because 650 leaves exactly 100.
    return windowWidth - 50 - kMinimumAreaWidth - 1;
}

} // namespace PipGeometry
