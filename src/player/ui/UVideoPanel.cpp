#include "UVideoPanel.h"

#include <QPainter>
#include <QResizeEvent>

TVideoPanel::TVideoPanel(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
}

void TVideoPanel::SetFrame(const QImage &frame)
{
    FFrame = frame;
    FText.clear();
    update();
}

void TVideoPanel::SetText(const QString &text)
{
    FText = text;
    update();
}

void TVideoPanel::Clear()
{
    FFrame = QImage();
    FText.clear();
    update();
}

void TVideoPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!FFrame.isNull()) {
        // The engine renders at the panel's size; a frame of an older size is scaled.
        if (FFrame.size() == size())
            p.drawImage(0, 0, FFrame);
        else
            p.drawImage(rect(), FFrame);
    }
    if (!FText.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, FText);
    }
}

void TVideoPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    emit resized(event->size());
}

void TVideoPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
