/*
 * Two event filters connect windows to desktop drag-and-drop. TFileDropTarget is parented to its
 * window and accepts drag-enter, drag-move and drop events only when the data's first URL is a
 * local file; it then emits fileDropped with that path. Any other drag is left to the window.
 * TFileDragSource watches one panel's mouse events. A left press records the start point, and a
 * later move with the left button and Ctrl held, past kDistance on either axis, asks the callback
 * for the file and runs a copy drag of it.
 */
#include "UDragDrop.h"
#include "Common.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdlib>

namespace {
// Only the first URL is looked at, so a drag whose first URL is remote yields empty even when
// later URLs are local files.
QString FirstLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}
} // namespace

TFileDropTarget::TFileDropTarget(QWidget *window)
    : QObject(window)
{
    window->setAcceptDrops(true);
    // Drops are enabled on the window itself, and this filter sees the window's drag events before
    // the window's own handlers.
    window->installEventFilter(this);
}

bool TFileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // A drag without a local file is passed on and not accepted here.
        if (FirstLocalFile(drag->mimeData()).isEmpty())
            return false;
        // Both enter and move are accepted, so the cursor keeps showing the drop as allowed while
        // the pointer moves over the window.
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = FirstLocalFile(drop->mimeData());
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        emit fileDropped(path);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

TFileDragSource::TFileDragSource(QWidget *panel, std::function<QString()> fileToDrag)
    : QObject(panel)
    , FPanel(panel)
    , FFileToDrag(std::move(fileToDrag))
{
    panel->installEventFilter(this);
}

bool TFileDragSource::eventFilter(QObject *watched, QEvent *event)
{
    // Only the panel's own events count; events of its children pass through untouched.
    if (watched != FPanel)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            FPressed = true;
            FDragStartPos = press->position().toPoint();
        }
        // The press is recorded but not consumed, so the panel still handles it as usual.
        return false;
    }
    case QEvent::MouseButtonRelease:
        FPressed = false;
        return false;
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        const QPoint at = move->position().toPoint();
        if (!FPressed || !(move->buttons() & Qt::LeftButton) || !(move->modifiers() & Qt::ControlModifier))
            return false;
        // The drag waits until the pointer leaves the square of plus or minus kDistance around the
        // press. With 20, a move from (100,100) to (115,118) stays inside, and one to (121,100)
        // starts the drag.
        if (std::abs(at.x() - FDragStartPos.x()) <= kDistance && std::abs(at.y() - FDragStartPos.y()) <= kDistance)
            return false;
        const QString file = FFileToDrag ? FFileToDrag() : QString();
        // A stream's address is no file to copy.
        if (file.isEmpty() || IsURL(file) || !QFileInfo(file).isFile())
            return false;
        // The press ends here: whatever else follows it (a window move) stops.
        FPressed = false;
        QMouseEvent release(QEvent::MouseButtonRelease, move->position(), move->globalPosition(), Qt::LeftButton,
                            Qt::NoButton, move->modifiers());
        // The synthetic release ends the panel's own handling of the press before the drag loop
        // takes over the mouse.
        QCoreApplication::sendEvent(FPanel, &release);
        auto *drag = new QDrag(FPanel);
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
        drag->setMimeData(data);
        emit dragStarting(drag);
        // exec blocks until the drop ends and offers only a copy; the QDrag is then deleted
        // through the event loop.
        drag->exec(Qt::CopyAction);
        drag->deleteLater();
        // Returning true consumes this move, so the panel does not see it.
        return true;
    }
    default:
        return false;
    }
}
