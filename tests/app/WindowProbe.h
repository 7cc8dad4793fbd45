#pragma once
// What the window tests do and read as an operator does, on top of TMainSession: choosing a
// channel from the box's list, typing a moment into the date-time entry, Copy link, and
// reading the clock, the caption and the mode button.
#include "MainSession.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

// Makes the window the active one again (after a dialog or a re-shown window), so that
// keys reach its focus widget.
inline bool Activate(TMainSession &s)
{
    if (QApplication::activeWindow() != &s.Main && QGuiApplication::focusWindow() == s.Main.windowHandle()) {
        // The offscreen platform keeps its focus window through a hide and show (a
        // changed stay-on-top flag), so the widgets never hear that the window is active
        // again: the focus goes elsewhere and back, as with a window manager.
        QWidget elsewhere;
        elsewhere.resize(10, 10);
        elsewhere.show();
        elsewhere.activateWindow();
        if (!QTest::qWaitForWindowActive(&elsewhere))
            return false;
    }
    return QTest::qWaitFor([&s] {
        if (QApplication::activeWindow() != &s.Main)
            s.Main.activateWindow();
        return QApplication::activeWindow() == &s.Main && QApplication::focusWidget();
    }, 5000);
}

// Picks the channel in the box's list, as a click on its row does.
inline bool ChooseChannel(TMainSession &s, const QString &name)
{
    auto *box = s.Find<QComboBox>(QStringLiteral("cbTV"));
    const int row = box ? box->findText(name) : -1;
    if (row < 0)
        return false;
    box->setCurrentIndex(row);
    return box->currentText() == name;
}

// Clicks into the date-time entry and types the moment over it ("yyyy/MM/dd HH:mm:ss",
// or less of it); the entry keeps the focus.
inline void TypeMoment(TMainSession &s, const QString &text)
{
    auto *entry = s.Find<QLineEdit>(QStringLiteral("medate"));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    Press(QKeySequence::SelectAll);
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    Type(digits);
}

// What Copy link (Ctrl+C with no text selected) puts on the clipboard: the source the
// main picture plays.
inline QString CopiedLink(TMainSession &s)
{
    if (!Activate(s))
        return QStringLiteral("(the window is not active)");
    // The command is offered once the window has seen that something plays.
    if (!QTest::qWaitFor([&s] { return s.Action(QStringLiteral("acCopyLink2ClipBrd"))->isEnabled(); }, 5000))
        return QStringLiteral("(Copy link is not offered)");
    auto *entry = s.Find<QLineEdit>(QStringLiteral("medate"));
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(entry->width() - 4, entry->height() / 2));
    if (entry->hasSelectedText())
        return QStringLiteral("(the entry kept a selection)");
    QGuiApplication::clipboard()->setText(QStringLiteral("(nothing copied)"));
    Press(QKeySequence(QStringLiteral("Ctrl+C")));
    return QGuiApplication::clipboard()->text();
}

inline QString LabelText(TMainSession &s, const QString &name)
{
    const auto *label = s.Find<QLabel>(name);
    return label ? label->text() : QStringLiteral("(no label %1)").arg(name);
}

// The mode button: "Live" or "Rec".
inline QString ModeShown(TMainSession &s) { return s.Find<QToolButton>(QStringLiteral("sbPG"))->text(); }

// The moment the clock label shows (wall clock: live and archive), to the tenth of a second.
inline QDateTime ClockShown(TMainSession &s)
{
    const QString text = LabelText(s, QStringLiteral("LCurrent")).replace(u'\n', u' ');
    QDateTime moment = QDateTime::fromString(text.left(19), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (moment.isValid() && text.size() > 20 && text.at(19) == u'.')
        moment = moment.addMSecs(text.mid(20, 1).toInt() * 100);
    return moment;
}

// The play time the clock label shows for a file (HH:mm:ss.ff), in seconds.
inline int PlaySecondsShown(TMainSession &s)
{
    const QString text = LabelText(s, QStringLiteral("LCurrent"));
    const QTime t = QTime::fromString(text.left(8), QStringLiteral("HH:mm:ss"));
    return t.isValid() && text.size() == 11 ? t.msecsSinceStartOfDay() / 1000 : -1;
}

// Runs `act` once on the modal dialog of that name when it shows and has the keyboard
// (a dialog's exec() blocks the test until `act` closes it). Stops when destroyed.
inline std::unique_ptr<QTimer> WhenModal(const QString &objectName, std::function<void(QWidget *)> act)
{
    auto poll = std::make_unique<QTimer>();
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, act] {
        QWidget *dialog = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        if (!dialog || dialog->objectName() != objectName || !focus || focus->window() != dialog)
            return;
        timer->stop();
        act(dialog);
    });
    timer->start(20);
    return poll;
}
