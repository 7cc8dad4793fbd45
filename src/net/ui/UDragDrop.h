#pragma once
// Files dropped onto a window from the desktop, and the file being played dragged out of
// the picture with Ctrl held (a copy).
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QDrag;
class QWidget;

// Accepts drops of local files on a window; only the first file counts.
class TFileDropTarget : public QObject {
    Q_OBJECT
public:
    explicit TFileDropTarget(QWidget *window);

signals:
    void fileDropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Starts a drag of the played file once the pointer has moved more than 20 pixels with the
// left button and Ctrl held; the file is asked for at that moment (empty: no drag).
class TFileDragSource : public QObject {
    Q_OBJECT
public:
    static constexpr int kDistance = 20;
    TFileDragSource(QWidget *panel, std::function<QString()> fileToDrag);

signals:
    // The drag about to run, with its data and allowed actions.
    void dragStarting(QDrag *drag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> FPanel;
    std::function<QString()> FFileToDrag;
    QPoint FDragStartPos;
    bool FPressed = false;
};
