#pragma once
// The channels of the logged-in operator, read from the database once at login, and the
// operator's rights on each. Playing the archive needs only these rows, so it goes on
// while the database is away.
#include "UArchive.h"
#include "UChannelDirectory.h"

#include <QHash>

class TDMCommon;

// The end of a chunk as the database clock reads it (the summer-time rule of the site).
TFileEndTime FileEndTimeOf(const TDMCommon &dm);

class TDbChannelDirectory : public TChannelDirectory {
public:
    TDbChannelDirectory(TDMCommon &dm, int userId = 0);

    // Reads the user's channels (sorted by name); raises EDatabaseError.
    void Load(int userId);
    // Reads the one channel of that name, whatever the user (the command-line tool);
    // false when there is none. Raises EDatabaseError.
    bool LoadByName(const QString &name);
    QList<TChannel> Channels() const override { return FChannels; }
    // Read from the database each time; while the connection is lost, the rights last
    // read for that channel (none when never read). Other database errors raise.
    TChannelRights Rights(int channelId) override;

private:
    TDMCommon &FDM;
    int FUserId = 0;
    QList<TChannel> FChannels;
    QHash<int, TChannelRights> FRights;
};
