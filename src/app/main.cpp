// Program entry: one instance, the style, the windows, the start-up, the message loop.
#include "UAbout.h"
#include "UConfig.h"
#include "UDMCommon.h"
#include "ULogin.h"
#include "UMain.h"
#include "UMediaInfo.h"
#include "UMpvPlayer.h"
#include "UMessages.h"
#include "URegistry.h"
#include "USingleInstance.h"
#include "UStyleMenu.h"
#include "UStyles.h"

#include "UApplication.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    // Option texts and numbers never depend on the user's locale.
    QLocale::setDefault(QLocale::c());

    TSingleInstance instance;
    if (!instance.acquired()) {
        TMessages::ShowError(nullptr, u"Only one instance can be launch!"_s);
        return 1;
    }

    TUserStore store = TUserStore::ForApplication(QCoreApplication::arguments());
    TStyleManager styles(store, QCoreApplication::applicationDirPath(), QDir::currentPath());
    styles.ApplyRememberedStyle(QString::fromUtf16(kDefaultStyleName));
    QApplication::setApplicationName(u"TessalyViewer"_s);
    QApplication::setApplicationDisplayName(u"Varnholt Viewer"_s);

    TDMCommon dm;
    TFAbout about;
    TfmLogin login(dm, store, QCoreApplication::arguments());
    auto createPlayer = []() -> std::unique_ptr<TPlayer> {
        auto player = std::make_unique<TMpvPlayer>();
        if (player->ok())
            std::fprintf(stderr, "TessalyViewer: %s; %s\n", qPrintable(TMpvPlayer::VersionText()),
                         qPrintable(LibraryVersionsText()));
        else
            std::fprintf(stderr, "TessalyViewer: the player could not start: %s\n", qPrintable(player->errorText()));
        return player;
    };
    Tfmain fmain(TMainContext{store, dm, login, about, styles, TConfigFile::DefaultPath(), createPlayer});

    try {
        if (!fmain.init()) {
            std::fprintf(stderr, "TessalyViewer: start-up ended (no database connection, no login or no player)\n");
            return 1;
        }
        fmain.show();
        return QApplication::exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "TessalyViewer: %s\n", e.what());
        return 1;
    }
}
