#pragma once
// The built-in look: the toolkit's Fusion style with no sheet, except that a checked or
// pressed button shows in the selection colours, dark enough that its caption and its
// difference from the other buttons both read at 4.5:1 (Fusion shades it a tenth darker),
// and a tick box is framed at 3:1 on the window.
#include <QProxyStyle>

class TBuiltInStyle : public QProxyStyle {
    Q_OBJECT
public:
    TBuiltInStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

    // The fill and the caption colour of a checked button under a palette.
    static QColor CheckedFill(const QPalette &palette);
    static QColor CheckedText(const QPalette &palette);
};

// Makes the built-in look the application's: the style above and no style sheet.
void ApplyBuiltInStyle();
