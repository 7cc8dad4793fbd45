#include "UBuiltInStyle.h"
#include "UContrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

using namespace Qt::StringLiterals;

namespace {
// A little over the 4.5:1 asked for, so rounding to whole colour steps keeps it.
constexpr double kRatio = 4.6;
// What a control's outline needs to be found: 3:1.
constexpr double kOutline = 3.2;

// A checked or pressed button; a combo box draws its open state with the same panel, but
// its caption keeps the button text colour, so it keeps the toolkit's look.
bool Down(const QStyleOption *option, const QWidget *widget)
{
    return (option->state & (QStyle::State_On | QStyle::State_Sunken)) && (option->state & QStyle::State_Enabled)
        && qobject_cast<const QAbstractButton *>(widget);
}
} // namespace

TBuiltInStyle::TBuiltInStyle()
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
}

QColor TBuiltInStyle::CheckedFill(const QPalette &palette)
{
    const QColor fill = BackgroundFor(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight), kRatio);
    return BackgroundFor(palette.color(QPalette::Button), fill, kRatio);
}

QColor TBuiltInStyle::CheckedText(const QPalette &palette)
{
    const QColor fill = CheckedFill(palette);
    const QColor light = palette.color(QPalette::HighlightedText);
    const QColor dark = palette.color(QPalette::ButtonText);
    return ContrastRatio(light, fill) >= ContrastRatio(dark, fill) ? light : dark;
}

void TBuiltInStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox) {
        // Fusion frames the box in a grey too light to find on the window (1.7:1); a box
        // without a caption, like the mute box, is then nearly invisible.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const QPalette &palette = option->palette;
        painter->save();
        painter->setPen(GreyedText(palette.color(QPalette::WindowText), palette.color(QPalette::Window), kOutline));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(option->rect).adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    if ((element == PE_IndicatorArrowDown || element == PE_IndicatorArrowUp || element == PE_IndicatorArrowLeft
         || element == PE_IndicatorArrowRight)
        && Down(option, widget)) {
        // The menu arrow of a checked button (the mode button) in the caption's colour.
        QStyleOption copy(*option);
        const QColor text = CheckedText(option->palette);
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            copy.palette.setColor(role, text);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
        return;
    }
    if (element != PE_PanelButtonCommand || !Down(option, widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor fill = CheckedFill(option->palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(fill.darker(140));
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void TBuiltInStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (Down(option, widget)) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && element == CE_PushButtonLabel) {
            QStyleOptionButton copy(*button);
            copy.palette.setColor(QPalette::ButtonText, CheckedText(option->palette));
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
            button && element == CE_ToolButtonLabel) {
            QStyleOptionToolButton copy(*button);
            copy.palette.setColor(QPalette::ButtonText, CheckedText(option->palette));
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ApplyBuiltInStyle()
{
    qApp->setStyleSheet(QString());
    QApplication::setStyle(new TBuiltInStyle);
}
