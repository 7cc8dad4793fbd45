/*
 * A masked line edit for a date and time, converted to and from QDateTime by the display-string
 * functions. Its fixed width follows its font and style. Up and Down hand the text and the cursor
 * position to ChangeTime and put the result back.
 */
#include "UDateEntry.h"
#include "DateFunc.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace Qt::StringLiterals;

TDateEntry::TDateEntry(QWidget *parent)
    : QLineEdit(parent)
{
    // In the mask "0" needs a digit and "9" allows one, so the date must be complete while the
    // time may stay blank; "_" marks the empty places.
    setInputMask(u"0000/00/99 99:99:99;_"_s);
    QFont dateFont = font();
    dateFont.setPointSize(15);
    setFont(dateFont);
    FitWidth();
}

int WholeTextWidth(const QLineEdit *edit, const QString &widest)
{
    const QFontMetrics metrics(edit->font());
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QMargins margins = edit->textMargins();
    // The edit's own 2 pixels either side of the text, as it lays its text out.
    const int text = metrics.horizontalAdvance(widest) + metrics.horizontalAdvance(u'0') + 2 * 2
                     + margins.left() + margins.right();
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, metrics.height()), edit).width();
}

void TDateEntry::FitWidth()
{
    // 146 pixels as designed, wider where the font and the style need it.
    setFixedWidth(std::max(146, WholeTextWidth(this, u"0000/00/00 00:00:00"_s)));
}

void TDateEntry::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // A new font or style changes how wide the text is, so the fixed width is worked out again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        FitWidth();
}

QDateTime TDateEntry::Moment() const
{
    return DisplayStrToDateTime(text());
}

void TDateEntry::SetMoment(const QDateTime &moment)
{
    setText(DateTimeToDisplayStr(moment));
}

void TDateEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
        // ChangeTime gets the position one past the cursor. Afterwards the one character at the
        // cursor is selected, so the changed digit stays marked.
        const int sel = cursorPosition() + 1;
        setText(ChangeTime(text(), sel, event->key() == Qt::Key_Up ? 1 : -1));
        setSelection(sel - 1, 1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
