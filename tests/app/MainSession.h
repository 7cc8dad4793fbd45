#pragma once
// One viewer session for the window tests: the windows of the program entry over a
// temporary configuration, with a real player that makes no sound, and the ways a test
// reaches the window as an operator does: parts found by their names, keys sent where the
// keyboard sends them.
#include "UAbout.h"
#include "UDMCommon.h"
#include "ULogin.h"
#include "UMain.h"
#include "UMpvPlayer.h"
#include "URegistry.h"
#include "UStyleMenu.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>

// Presses OK on the login dialog each time it is shown, up to `times` times; with a user,
// types the user and password first.
inline void AnswerLogin(TfmLogin &login, int times, const QString &user = {}, const QString &password = {})
{
    auto *poll = new QTimer(&login);
    auto left = std::make_shared<int>(times);
    QObject::connect(poll, &QTimer::timeout, &login, [&login, poll, left, user, password] {
        if (!login.isVisible() || *left <= 0)
            return;
        --*left;
        if (!user.isNull()) {
            login.EUserName->setText(user);
            login.EPassWord->setText(password);
        }
        login.btnOk->click();
        if (*left == 0)
            poll->stop();
    });
    poll->start(20);
}

struct TMainSession {
    TMainSession(const QString &configPath, const QString &storeName, const QStringList &args)
        : Store(QStringLiteral("TessalyViewer"), storeName)
        , Styles(Store, QString(), QString())
        , Login(DM, Store, args)
        , Main(TMainContext{Store, DM, Login, About, Styles, configPath, [] {
            TMpvPlayer::TOptions options;
            options.AudioOutput = QStringLiteral("null");
            return std::unique_ptr<TPlayer>(std::make_unique<TMpvPlayer>(options));
        }})
    {
    }
    // Logs in as user, shows the window at that size and waits until it has the keyboard.
    bool Start(const QString &user = QStringLiteral("demo"), const QString &password = QStringLiteral("demo"),
               QSize size = QSize(640, 480))
    {
        AnswerLogin(Login, 1, user, password);
        if (!Main.init())
            return false;
        Main.resize(size);
        Main.show();
        Main.activateWindow();
        return QTest::qWaitForWindowActive(&Main);
    }
    // A part of the window by its name.
    template <class T = QWidget>
    T *Find(const QString &name) const
    {
        return Main.findChild<T *>(name);
    }
    QAction *Action(const QString &name) const { return Main.findChild<QAction *>(name, Qt::FindDirectChildrenOnly); }

    TUserStore Store;
    TDMCommon DM;
    TFAbout About;
    TStyleManager Styles;
    TfmLogin Login;
    Tfmain Main;
};

// Keys go where the keyboard sends them: the widget that has the focus.
inline void Press(QKeySequence keys)
{
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(QApplication::focusWidget(), keys[i].key(), keys[i].keyboardModifiers());
}
inline void Type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
