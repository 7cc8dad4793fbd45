#include "UChannelBox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

bool IsEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Keys that edit the typed text rather than walk the list.
bool EditsText(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
}

} // namespace

TChannelBox::TChannelBox(QWidget *parent)
    : QComboBox(parent)
{
    setFixedWidth(145);
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(10);
    // Whatever route the keys took (the box, its list, a paste), an edit narrows the list.
    connect(lineEdit(), &QLineEdit::textEdited, this, &TChannelBox::FilterCBTV);
    // Once the list has dropped down it has the keyboard: typing must still reach the text.
    view()->installEventFilter(this);
}

void TChannelBox::SetChannels(const QList<TChannel> &channels)
{
    FChannels = channels;
    // The box is sorted.
    std::stable_sort(FChannels.begin(), FChannels.end(), [](const TChannel &a, const TChannel &b) {
        return QString::localeAwareCompare(a.Name, b.Name) < 0;
    });
    const QSignalBlocker block(this);
    clear();
    lineEdit()->clear();
    FilterCBTV();
}

void TChannelBox::FilterCBTV()
{
    // What the operator typed, whether or not a channel was selected before.
    const QString typed = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    {
        const QSignalBlocker block(this);
        clear();
        for (const TChannel &c : std::as_const(FChannels))
            if (typed.isEmpty() || c.Name.contains(typed, Qt::CaseInsensitive))
                addItem(c.Name, c.ID);
        setCurrentIndex(-1);
        setEditText(typed);
        lineEdit()->setCursorPosition(cursor);
    }
    // The list drops down while typing, and only while it has something to offer.
    if (typed.isEmpty() || count() == 0)
        hidePopup();
    else if (isVisible())
        showPopup();
}

QString TChannelBox::SelectedChannel()
{
    const int index = currentIndex();
    if (index < 0)
        return {};
    setEditText(itemText(index));
    return itemText(index);
}

bool TChannelBox::SelectChannel(const QString &name)
{
    int index = findText(name, Qt::MatchExactly);
    if (index < 0 && !name.isEmpty()) {
        // Narrowed by earlier typing: list every channel again.
        lineEdit()->clear();
        FilterCBTV();
        index = findText(name, Qt::MatchExactly);
    }
    setCurrentIndex(index);
    return index >= 0;
}

void TChannelBox::Choose(int row)
{
    hidePopup();
    if (row < 0 && currentIndex() < 0 && count() > 0)
        row = 0;
    if (row >= 0) {
        setCurrentIndex(row);
        emit activated(row);
    }
    emit enterPressed();
}

void TChannelBox::keyPressEvent(QKeyEvent *event)
{
    if (IsEnter(event)) {
        Choose(-1);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TChannelBox::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab)
        hidePopup();
    QComboBox::keyReleaseEvent(event);
}

bool TChannelBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view())
        return QComboBox::eventFilter(watched, event);
    const bool shortcut = event->type() == QEvent::ShortcutOverride;
    if (!shortcut && event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (IsEnter(key)) {
        // The list would take its row on the shortcut check and drop the key itself.
        if (shortcut) {
            key->accept();
            return true;
        }
        const QModelIndex current = view()->currentIndex();
        Choose(current.isValid() ? current.row() : -1);
        return true;
    }
    if (EditsText(key)) {
        if (shortcut) {
            key->accept();
            return true;
        }
        QCoreApplication::sendEvent(lineEdit(), key);
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
