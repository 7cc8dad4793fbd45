/*
 * Opens the archive that a command reads. When a configuration file is given, it loads the startup
 * settings, sets the calendar mode and connects the configured shares. It then builds either a
 * folder directory from the template or a database channel directory looked up by name. Last it
 * builds a locator over that directory. Every problem comes back as TCliProblem text; none is
 * thrown.
 */
#include "CliArchive.h"
#include "DateFunc.h"
#include "UConfig.h"
#include "UDbChannelDirectory.h"
#include "UShares.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

TCliProblem OpenCliArchive(TCliArchive &archive, const QString &command, const QString &config,
                           const QString &channel, const QString &folder)
{
    TCliProblem problem;
    TStartupSettings settings;
    if (!config.isEmpty()) {
        // Only this case is flagged as a usage error; database and lookup failures are plain
        // failures.
        if (!QFileInfo(config).isFile())
            return {u"cannot read '%1'"_s.arg(config), true};
        TConfigFile ini;
        ini.Open(config);
        settings = TStartupSettings::Read(ini);
        SetShamsiMode(settings.ShamsiMode);
        // Archive folders on the servers' shares, as the viewer reaches them.
        ConnectConfiguredShares(ini);
    }
    if (channel.isEmpty()) {
        archive.Directory = std::make_unique<TFolderDirectory>(folder);
    } else {
        // Without a configuration, settings keep their default values, and those are the
        // connection settings used here.
        auto directory = std::make_unique<TDbChannelDirectory>(archive.DM);
        try {
            if (!archive.DM.Init(ConnectionSettingsFrom(settings)))
                return {command + u": cannot connect to the database"_s};
            if (!directory->LoadByName(channel))
                return {command + u": no channel named '%1'"_s.arg(channel)};
        } catch (const EDatabaseError &e) {
            // Database exceptions become a message with the command's prefix, so the caller only
            // checks Text.
            return {command + u": "_s + QString::fromStdString(e.what())};
        }
        archive.Directory = std::move(directory);
    }
    archive.Channel = channel;
    // Comes after Directory is set, because the locator takes the directory by reference.
    archive.Locator = std::make_unique<TArchiveLocator>(*archive.Directory, FileEndTimeOf(archive.DM));
    return problem;
}
