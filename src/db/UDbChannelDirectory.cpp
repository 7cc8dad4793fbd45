/*
 * Fills the channel list from database rows and answers the operator's rights per channel. Each
 * successful rights read is cached, so that a lost connection falls back to the last rights known
 * for that channel. Load and LoadByName replace the whole list, and Rights uses FUserId, which is
 * set by the constructor or by Load.
 */
#include "UDbChannelDirectory.h"
#include "UDMCommon.h"
#include "ULoginCore.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {
// Every column is kept as text under its field name, so columns beyond the five lifted out below
// stay reachable through Values.
TChannel ChannelOf(const QSqlRecord &record)
{
    TChannel c;
    for (int i = 0; i < record.count(); ++i)
        c.Values.insert(record.fieldName(i), record.value(i).toString());
    c.ID = c.Value(u"ID"_s).toInt();
    c.Name = c.Value(u"Name"_s);
    c.Record = c.Value(u"Record"_s);
    c.Url = c.Value(u"Url"_s);
    c.EPGID = c.Value(u"EPGID"_s);
    return c;
}
} // namespace

TFileEndTime FileEndTimeOf(const TDMCommon &dm)
{
    return [&dm](const QString &path) { return dm.FileDateToDateTime_(FileAgeUtc(path)); };
}

TDbChannelDirectory::TDbChannelDirectory(TDMCommon &dm, int userId)
    : FDM(dm)
    , FUserId(userId)
{
}

void TDbChannelDirectory::Load(int userId)
{
    FUserId = userId;
    // Rights cached for the previous user must not answer for the new one.
    FRights.clear();
    QSqlQuery query = FDM.Query(FDM.statements().UserChannels(userId));
    QList<TChannel> rows;
    while (query.next())
        rows << ChannelOf(query.record());
    FChannels = rows;
}

bool TDbChannelDirectory::LoadByName(const QString &name)
{
    QSqlQuery query = FDM.Query(FDM.statements().ChannelByName(name));
    FChannels.clear();
    if (query.next())
        FChannels << ChannelOf(query.record());
    return !FChannels.isEmpty();
}

TChannelRights TDbChannelDirectory::Rights(int channelId)
{
    try {
        const TChannelRights rights = LoadChannelRights(FDM, channelId, FUserId);
        FRights.insert(channelId, rights);
        return rights;
    } catch (const EDatabaseError &) {
        // The database's own signals tell the operator; playing goes on meanwhile.
        if (!FDM.lost())
            throw;
    }
    // Reached only while the connection is lost; a channel never read gets default-constructed
    // rights from value().
    return FRights.value(channelId);
}
