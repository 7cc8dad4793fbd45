#pragma once
// The small picture over the position bar while the mouse hovers: the picture at that
// moment and its time under it. A frameless tool window that follows the mouse.
#include <QWidget>

class QLabel;

class THoverPicture : public QWidget {
    Q_OBJECT
public:
    explicit THoverPicture(QWidget *parent = nullptr);
    // Shows the picture with its caption, its bottom centre just above globalPos.
    void ShowAt(const QPoint &globalPos, const QImage &picture, const QString &caption);

private:
    QLabel *FPicture;
    QLabel *FCaption;
};
