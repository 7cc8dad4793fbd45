#include "UDateEntry.h"
#include "DateFunc.h"

#include <QFontMetrics>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

TDateEntry::TDateEntry(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(u"0000/00/99 99:99:99;_"_s);
    QFont dateFont = font();
    dateFont.setPointSize(15);
    setFont(dateFont);
    // 146 pixels as designed, wider where the platform's font needs it for 19 characters.
    setFixedWidth(std::max(146, QFontMetrics(dateFont).horizontalAdvance(u"0000/00/00 00:00:00"_s) + 12));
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
        const int sel = cursorPosition() + 1;
        setText(ChangeTime(text(), sel, event->key() == Qt::Key_Up ? 1 : -1));
        setSelection(sel - 1, 1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
