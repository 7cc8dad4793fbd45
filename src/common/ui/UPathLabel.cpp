#include "UPathLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Air after the text, so that it does not end against the next control.
constexpr int kAir = 6;
} // namespace

TPathLabel::TPathLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize TPathLabel::sizeHint() const
{
    // The path whole when the window first shows, up to the room of a long one; later paths
    // take what the row has.
    const int longest = fontMetrics().averageCharWidth() * 48;
    return {std::min(fontMetrics().horizontalAdvance(text()), longest) + kAir, QLabel::sizeHint().height()};
}

QSize TPathLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(u"/…/"_s) + kAir, QLabel::minimumSizeHint().height()};
}

QString TPathLabel::ShownText() const
{
    const int room = contentsRect().width() - margin() * 2 - kAir;
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, room));
}

bool TPathLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void TPathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), ShownText(), foregroundRole());
}
