#pragma once
// One viewer session for the window tests: the windows of the program entry over a
// temporary configuration, with a real player that makes no sound.
#include "UAbout.h"
#include "UDMCommon.h"
#include "ULogin.h"
#include "UMain.h"
#include "UMpvPlayer.h"
#include "URegistry.h"
#include "UStyleMenu.h"

#include <QStringList>
#include <memory>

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
    TUserStore Store;
    TDMCommon DM;
    TFAbout About;
    TStyleManager Styles;
    TfmLogin Login;
    Tfmain Main;
};
