#include "UChannelBox.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TChannelBox::TChannelBox(QWidget *parent)
    : QComboBox(parent)
{
    setFixedWidth(145);
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(10);
    lineEdit()->installEventFilter(this);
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
    const QSignalBlocker block(this);
    clear();
    for (const TChannel &c : std::as_const(FChannels))
        if (typed.isEmpty() || c.Name.contains(typed, Qt::CaseInsensitive))
            addItem(c.Name, c.ID);
    setCurrentIndex(-1);
    setEditText(typed);
    lineEdit()->setCursorPosition(cursor);
    if (!typed.isEmpty() && count() > 0 && isVisible())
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

bool TChannelBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit())
        return QComboBox::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (currentIndex() < 0 && count() > 0)
                setCurrentIndex(0);
            emit enterPressed();
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab) {
            hidePopup();
        } else if (mods == Qt::NoModifier
                   && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                       || (!key->text().isEmpty() && key->text().at(0).isPrint()))) {
            FilterCBTV();
        }
    }
    return QComboBox::eventFilter(watched, event);
}
