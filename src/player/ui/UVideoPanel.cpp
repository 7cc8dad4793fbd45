#include "UVideoPanel.h"
#include "UGLVideoPanel.h"
#include "UMpvPlayer.h"
#include "USnapshot.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

TVideoPanel::TVideoPanel(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
}

TGLVideoPanel *TVideoPanel::UseOpenGL(TMpvPlayer &player)
{
    if (FSurface)
        return FSurface;
    FSurface = new TGLVideoPanel(player, this);
    FSurface->setGeometry(contentsRect());
    FSurface->SetOverlayText(FOverlay);
    FSurface->lower(); // below whatever the window puts on the picture (the animation)
    FSurface->show();
    return FSurface;
}

QString TVideoPanel::text() const
{
    return FSurface ? FSurface->text() : FText;
}

void TVideoPanel::SetFrame(const QImage &frame)
{
    // A new picture repaints only what it covers; a text or an older picture of another
    // size leaves more to paint over.
    const bool whole = !FText.isEmpty() || FFrame.size() != frame.size() || frame.size() != size();
    FFrame = frame; // shared, not copied: the engine renders the next picture into another
    FText.clear();
    if (whole)
        update();
    else
        update(QRect(QPoint(0, 0), FFrame.size()));
}

void TVideoPanel::SetOverlayText(const QString &text)
{
    if (text == FOverlay)
        return;
    FOverlay = text;
    if (FSurface)
        FSurface->SetOverlayText(text);
    else if (!FFrame.isNull())
        update(TimeOverlayBand(size(), size()));
}

void TVideoPanel::SetText(const QString &text)
{
    if (FSurface) {
        FSurface->SetText(text);
        return;
    }
    FText = text;
    update();
}

void TVideoPanel::Clear()
{
    if (FSurface)
        FSurface->Clear();
    FFrame = QImage();
    FText.clear();
    update();
}

void TVideoPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!FFrame.isNull() && FFrame.size() == size()) {
        // The engine renders at the panel's size: the picture covers the panel.
        p.drawImage(event->rect(), FFrame, event->rect());
    } else {
        p.fillRect(rect(), Qt::black);
        // A frame of an older size is scaled until the next one comes.
        if (!FFrame.isNull())
            p.drawImage(rect(), FFrame);
    }
    if (!FFrame.isNull() && FText.isEmpty())
        PaintTimeOverlay(p, size(), FOverlay, size());
    if (!FText.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, FText);
    }
}

void TVideoPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!FSurface || !FSurface->MadeHidden() || !FSurface->player())
        return;
    // The engine takes up its video on the new surface's render context.
    TMpvPlayer *player = FSurface->player();
    const QString text = FSurface->text();
    delete FSurface;
    FSurface = nullptr;
    UseOpenGL(*player)->SetText(text);
}

void TVideoPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (FSurface)
        FSurface->setGeometry(contentsRect());
    emit resized(event->size());
}

void TVideoPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
