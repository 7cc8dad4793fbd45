#pragma once
// The picture area's geometry as plain functions: the eight grab handles around the
// picture-in-picture panel, resizing it with a handle, the window's edge magnets while it
// is dragged by its picture, edge snapping when it moves, and the size-dependent layout.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

namespace PipGeometry {

// Handles 0..7 clockwise from the top-left corner; each is a square of this side centred
// on its point.
inline constexpr int kNodeSize = 5;
inline constexpr int kNodeCount = 8;
// The panel never gets smaller than this while a handle is dragged: it must stay big
// enough to grab again.
inline constexpr QSize kMinimumPipSize{40, 30};
// The drag mask bits: what a window drag changes.
enum : unsigned { kMoveLeft = 1, kMoveTop = 2, kSizeWidth = 4, kSizeHeight = 8 };

// The top-left corners of the handles around a control with these bounds (in the same
// coordinates as the bounds).
std::array<QPoint, kNodeCount> PositionNodes(const QRect &control);

// The control's new bounds when handle `node` is dragged to `cursor` (in the control's
// parent coordinates); the minimum size holds the opposite edges still.
QRect NodeDragBounds(int node, const QRect &bounds, const QPoint &cursor, const QSize &minimum = kMinimumPipSize);

// The snapped left (top) edge of a window of `windowSize` wanted at x on a screen of
// `screenSize` pixels wide (high).
int Magnet(int x, int screenSize, int windowSize);
inline int HorizontalMagnet(int x, int screenWidth, int windowWidth) { return Magnet(x, screenWidth, windowWidth); }
inline int VerticalMagnet(int y, int screenHeight, int windowHeight) { return Magnet(y, screenHeight, windowHeight); }

// The window's bounds while it is dragged: anchor is its bounds when the button went down,
// current its bounds now, delta the cursor's move since then, mask what changes.
QRect DragWindow(const QRect &anchor, const QRect &current, QPoint delta, unsigned mask, const QSize &screen);

// Where a window that moved to `bounds` is put: edges within 10 pixels of the screen's
// edges snap onto them.
QPoint SnapToEdges(const QRect &bounds, const QSize &screen);

// The layout of the window's controls for its size and the picture area's width.
struct TLayoutSizes {
    int GridHeight = 0; // the control bar; 0 hides it
    int MeterWidth = 0; // each level meter; 0 hides them
    bool MarksVisible = false;  // the mark-in and mark-out labels
    bool LabelsVisible = false; // the caption, the clock and the two rows of controls
    bool operator==(const TLayoutSizes &) const = default;
};
TLayoutSizes FormResize(int windowWidth, int windowHeight, int areaWidth);

// Whether the side panel may become `newWidth` wide in a window this wide: the picture area
// keeps its minimum width.
bool Splitter1CanResize(int newWidth, int windowWidth);
// The widest side panel that Splitter1CanResize accepts.
int SidePanelMaximum(int windowWidth);

} // namespace PipGeometry
