/*
 * Turns the values saved under a window's name in the per-user store into bounds and a state to
 * apply, and writes them back. A missing position defaults to centred on the screen, and the same
 * ".Width", ".Height", ".Top", ".Left" and ".WindowState" names serve both ways.
 */
#include "UPlacement.h"
#include "URegistry.h"

using namespace Qt::StringLiterals;

namespace {
int Clamp(int pos, int extent, int screenExtent)
{
    if (pos < 0)
        pos = 0;
    // Only a start past the screen's far edge is moved, to that edge minus the extent: left 2000
    // and width 400 on a 1920-wide screen gives 1520, while a left of 1800 stays as it is.
    if (pos > screenExtent)
        pos = screenExtent - extent;
    return pos;
}
} // namespace

TPlacement RestorePlacement(const TUserStore &store, const QString &name, int tag,
                            const QRect &current, const QSize &screen)
{
    TPlacement p;
    int width = current.width();
    int height = current.height();
    if (tag == 15) {
        width = store.ReadInteger(name + u".Width"_s, width);
        height = store.ReadInteger(name + u".Height"_s, height);
    }
    const int top = Clamp(store.ReadInteger(name + u".Top"_s, (screen.height() - height) / 2), height, screen.height());
    const int left = Clamp(store.ReadInteger(name + u".Left"_s, (screen.width() - width) / 2), width, screen.width());
    p.Bounds = QRect(left, top, width, height);
    const int state = store.ReadInteger(name + u".WindowState"_s, 0);
    // A saved Minimized (1), or any other number, leaves ChangeState false, so the window keeps
    // whatever state it has.
    if (state == 0 || state == 2) {
        p.ChangeState = true;
        p.State = state == 2 ? TWindowState::Maximized : TWindowState::Normal;
    }
    return p;
}

void SavePlacement(TUserStore &store, const QString &name, const QRect &normalBounds, TWindowState state)
{
    // A maximized or minimized window's rectangle is not written, so the last normal bounds
    // survive for the next restore.
    if (state == TWindowState::Normal) {
        store.WriteInteger(name + u".Width"_s, normalBounds.width());
        store.WriteInteger(name + u".Height"_s, normalBounds.height());
        store.WriteInteger(name + u".Top"_s, normalBounds.top());
        store.WriteInteger(name + u".Left"_s, normalBounds.left());
    }
    store.WriteInteger(name + u".WindowState"_s, static_cast<int>(state));
}
