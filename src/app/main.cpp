// Program entry: one instance, the style, the windows, the start-up, the message loop.
#include "UAbout.h"
#include "Common.h"
#include "UConfig.h"
#include "UDMCommon.h"
#include "ULog.h"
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
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Answered before the application object exists, so that they work without a display
// (help2man runs them to write the man page).
bool PrintedInformation(int argc, char *argv[])
{
    // Every argument is checked, not only the first; the first match among --version, --help and
    // -h prints its text, and main then exits with 0.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("TessalyViewer %s\n", qPrintable(GetFileVersion()));
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: TessalyViewer [USER PASSWORD] [options]\n\n"
                        "Desktop viewer for a broadcast-monitoring archive: plays the recorded\n"
                        "channels, live and from the archive, and exports clips.\n\n"
                        "USER and PASSWORD log in at once (the login dialog still appears,\n"
                        "filled in); the first argument also names the set of per-user choices.\n"
                        "The password is removed from the process's arguments at once, but a shell\n"
                        "history keeps it: the login dialog or AutoLogin is safer.\n\n"
                        "Options:\n"
                        "  -h, --help   show this help\n"
                        "  --version    show the version\n"
                        "  --verbose    also print the log on standard error\n\n"
                        "Files:\n"
                        "  TConfig.ini is read from the program's folder first, then from\n"
                        "  /etc/tessaly/TConfig.ini.\n"
                        "  The log is written to $XDG_STATE_HOME/tessaly/tessaly.log\n"
                        "  (~/.local/state/tessaly/ by default), rotated at 1 MB; per-user choices live in\n"
                        "  ~/.config/Quarvik/.\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (PrintedInformation(argc, argv))
        return 0;
    // Taken out before the login and the user store read the arguments.
    bool verbose = false;
    // Each --verbose is taken out so that TApplication, the login and the user store never see it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
            // The copy reads argv[argc], which the language guarantees to be null, so the null
            // terminator moves down too. Example: prog --verbose USER PASSWORD becomes prog USER
            // PASSWORD with argc 3.
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            // Goes back one slot to check the argument that has just moved into it, so repeated
            // --verbose flags are all removed.
            --i;
        }
    }
    TApplication app(argc, argv);
    InstallLog(u"TessalyViewer"_s, verbose);
    qCInfo(lcUi).noquote() << "TessalyViewer" << GetFileVersion() << "started; configuration" << TConfigFile::DefaultPath();
    // Option texts and numbers never depend on the user's locale.
    QLocale::setDefault(QLocale::c());

    TSingleInstance instance;
    // Another viewer holds the lock file, so this one reports it and exits with 1 before any
    // login.
    if (!instance.acquired()) {
        TMessages::ShowError(nullptr, u"Only one instance can be launch!"_s);
        return 1;
    }

    // The help text has the first argument name the set of per-user choices, so the store is
    // chosen from the arguments.
    TUserStore store = TUserStore::ForApplication(QCoreApplication::arguments());
    TStyleManager styles(store, QCoreApplication::applicationDirPath(), QDir::currentPath());
    styles.ApplyRememberedStyle(QString::fromUtf16(kDefaultStyleName));
    QApplication::setApplicationName(u"TessalyViewer"_s);
    QApplication::setApplicationDisplayName(u"Varnholt Viewer"_s);

    TDMCommon dm;
    TFAbout about;
    TfmLogin login(dm, store, QCoreApplication::arguments());
    // The login keeps its own copy: the password leaves the process's arguments, which
    // every local user can read (ps, /proc/PID/cmdline), as database clients do.
    if (argc > 2)
        std::memset(argv[2], 0, std::strlen(argv[2]));
    // The player is built by Tfmain through this factory. On success it prints the player and
    // library versions to standard error; on failure it still returns the player, and init reports
    // the failure.
    auto createPlayer = []() -> std::unique_ptr<TPlayer> {
        auto player = std::make_unique<TMpvPlayer>();
        if (player->ok()) {
            std::fprintf(stderr, "TessalyViewer: %s; %s\n", qPrintable(TMpvPlayer::VersionText()),
                         qPrintable(LibraryVersionsText()));
        } else {
            std::fprintf(stderr, "TessalyViewer: the player could not start: %s\n", qPrintable(player->errorText()));
            qCWarning(lcPlayer).noquote() << "the player could not start:" << player->errorText();
        }
        return player;
    };
    // Declared after store, dm, login, about and styles, so it is destroyed before the objects it
    // refers to.
    Tfmain fmain(TMainContext{store, dm, login, about, styles, TConfigFile::DefaultPath(), createPlayer});

    // The try covers both start-up and the event loop; an exception from either is printed, logged
    // and ends with 1.
    try {
        // A failed start-up exits with 1 before the window is shown.
        if (!fmain.init()) {
            std::fprintf(stderr, "TessalyViewer: start-up ended (no database connection, no login or no player)\n");
            qCWarning(lcUi) << "start-up ended (no database connection, no login or no player)";
            return 1;
        }
        fmain.show();
        return QApplication::exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "TessalyViewer: %s\n", e.what());
        qCCritical(lcUi) << e.what();
        return 1;
    }
}
