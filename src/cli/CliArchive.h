#pragma once
// The archive a command works on: a channel of the viewer's database (--config and
// --channel) or a folder template (--folder), and the one locator over it.
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UDMCommon.h"

#include <QString>
#include <memory>

struct TCliArchive {
    TDMCommon DM;
    std::unique_ptr<TChannelDirectory> Directory;
    std::unique_ptr<TArchiveLocator> Locator;
    QString Channel; // the name to locate with
};

struct TCliProblem {
    QString Text;       // empty: the archive is open
    bool Usage = false; // a usage error rather than a failure
};

// Reads the configuration (the calendar) and opens the channel's directory; command names
// the tool's subcommand in the messages.
TCliProblem OpenCliArchive(TCliArchive &archive, const QString &command, const QString &config,
                           const QString &channel, const QString &folder);
