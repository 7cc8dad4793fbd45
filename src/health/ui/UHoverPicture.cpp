/*
 * Shows a picture with a caption under it in a frameless tool-tip window placed above a screen
 * point; each ShowAt replaces both and moves the window.
 */
#include "UHoverPicture.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

THoverPicture::THoverPicture(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(u"HoverPicture"_s);
    // Showing does not take focus from the window being hovered.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    FPicture = new QLabel(this);
    FPicture->setObjectName(u"lHoverPicture"_s);
    FCaption = new QLabel(this);
    FCaption->setObjectName(u"lHoverTime"_s);
    FCaption->setAlignment(Qt::AlignCenter);
    layout->addWidget(FPicture);
    layout->addWidget(FCaption);
}

void THoverPicture::ShowAt(const QPoint &globalPos, const QImage &picture, const QString &caption)
{
    FPicture->setPixmap(QPixmap::fromImage(picture));
    FCaption->setText(caption);
    // The size is updated first, so width and height centre the new picture.
    adjustSize();
    move(globalPos.x() - width() / 2, globalPos.y() - height() - 8);
    show();
}
