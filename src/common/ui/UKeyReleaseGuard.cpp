/*
 * Watches every key event in the application. A press records the first widget it reached. A
 * release inside the guarded window that reaches another widget is swallowed. The window is the
 * parent, so the guard and its filter go with it.
 */
#include "UKeyReleaseGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TKeyReleaseGuard::TKeyReleaseGuard(QWidget *window)
    : QObject(window)
    , FWindow(window)
{
    qApp->installEventFilter(this);
}

TKeyReleaseGuard::~TKeyReleaseGuard() { qApp->removeEventFilter(this); }

bool TKeyReleaseGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return false;
    // Propagation hands the same event to each parent: same kind, key and time stamp.
    const std::tuple<int, int, quint64> identity{int(type), key->key(), key->timestamp()};
    const bool first = identity != FLastKeyEvent;
    FLastKeyEvent = identity;
    if (type == QEvent::KeyPress) {
        if (first)
            FKeyDownAt.insert(key->key(), watched);
        return false;
    }
    if (first) {
        const QPointer<QObject> downAt = FKeyDownAt.take(key->key());
        // A release with no recorded press has a null downAt and is swallowed too. For example,
        // Enter pressed in a dialog that then closes and released over the grid never reaches the
        // grid. Propagated copies get the same verdict.
        FForeignRelease = FWindow && static_cast<QWidget *>(watched)->window() == FWindow && downAt != watched;
    }
    return FForeignRelease;
}
