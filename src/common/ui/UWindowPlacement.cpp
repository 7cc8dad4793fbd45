/*
 * Restores a window by passing its present rectangle and its screen's size to RestorePlacement and
 * applying the result: size first, then position, then the state, but the state only when the
 * result asks for a change. Saving reads the position, size and state back out for SavePlacement.
 */
#include "UWindowPlacement.h"
#include "UPlacement.h"
#include "URegistry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void RestoreWindowPlacement(const TUserStore &store, QWidget *window, const QString &name, int tag)
{
    // A window not yet on a screen falls back to the primary one; with no screen at all, a fixed
    // 1280 by 800 is assumed.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1280, 800);
    const QRect current(window->pos(), window->size());
    const TPlacement p = RestorePlacement(store, name, tag, current, screenSize);
    window->resize(p.Bounds.size());
    window->move(p.Bounds.topLeft());
    if (p.ChangeState) {
        if (p.State == TWindowState::Maximized)
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        else
            window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }
}

void SaveWindowPlacement(TUserStore &store, const QWidget *window, const QString &name)
{
    TWindowState state = TWindowState::Normal;
    // Full screen is saved as Maximized, so a restore brings the window back maximized rather than
    // full screen.
    if (window->isMaximized() || window->isFullScreen())
        state = TWindowState::Maximized;
    else if (window->isMinimized())
        state = TWindowState::Minimized;
    const QRect bounds(window->pos(), window->size());
    SavePlacement(store, name, bounds, state);
}
