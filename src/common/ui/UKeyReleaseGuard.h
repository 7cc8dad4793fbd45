#pragma once
// A key release belongs to the widget that saw its press. Installed on the application, it
// keeps from a window's widgets the releases of keys that went down elsewhere: the Enter
// that closed a dialog, the key that confirmed a file name, a shortcut's key. Controls
// that act on a release (a grid that plays on Enter, a box that filters on a key) then
// act only on keys the operator typed into them.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <tuple>

class QWidget;

class TKeyReleaseGuard : public QObject {
    Q_OBJECT
public:
    // window: the top-level window whose widgets are guarded.
    explicit TKeyReleaseGuard(QWidget *window);
    ~TKeyReleaseGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> FWindow;
    QHash<int, QPointer<QObject>> FKeyDownAt; // where each key now held went down
    // A propagated event is seen again by the parents: the first receiver counts.
    std::tuple<int, int, quint64> FLastKeyEvent{};
    bool FForeignRelease = false;
};
