#pragma once
// Window placement rules, apart from any window: what to restore from the store and what
// to save into it.
#include <QRect>
#include <QSize>
#include <QString>

class TUserStore;

enum class TWindowState { Normal = 0, Minimized = 1, Maximized = 2 };

struct TPlacement {
    QRect Bounds;          // top-left and size to apply
    bool ChangeState = false;
    TWindowState State = TWindowState::Normal;
};

// tag 15 windows get their size back too; every other window only position and state.
TPlacement RestorePlacement(const TUserStore &store, const QString &name, int tag,
                            const QRect &current, const QSize &screen);
// normalBounds are only written while the window is in the normal state.
void SavePlacement(TUserStore &store, const QString &name, const QRect &normalBounds,
                   TWindowState state);
