#include "ULoginCore.h"

#include "UDMCommon.h"

#include <QSqlRecord>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Fixed for every installation: remembered passwords of one install must stay readable
// by the next version.
constexpr char ScrambleKey[] = "Tessaly:Viewer/keeps-every#channel@on~record+and(plays)them!!";
constexpr int ScrambleKeyLength = sizeof(ScrambleKey) - 1;
static_assert(ScrambleKeyLength == 61);

int AbsoluteLevel(const QVariant &value)
{
    // NULL and empty text read as 0.
    if (value.isNull())
        return 0;
    return std::abs(value.toInt());
}

} // namespace

QByteArray ScramblePassword(const QByteArray &bytes)
{
    QByteArray result = bytes;
    for (int i = 1; i <= result.size(); ++i) {
        const auto keyChar = static_cast<unsigned char>(ScrambleKey[i % ScrambleKeyLength]);
        result[i - 1] = static_cast<char>(static_cast<unsigned char>(result[i - 1])
                                          ^ static_cast<unsigned char>(~keyChar));
    }
    return result;
}

std::optional<int> CheckLogin(TDMCommon &dm, int roleId, const QString &userName,
                              const QString &password)
{
    // Only the row is kept: a login left open would keep other programs from writing.
    const QSqlRecord row = dm.FirstRow(dm.statements().Login(roleId, userName, password));
    if (row.isEmpty())
        return std::nullopt;
    return row.value(u"ID"_s).toInt();
}

TAccessLevels ReadAccessLevels(TDMCommon &dm)
{
    TAccessLevels levels;
    const QSqlRecord &row = dm.LastRow();
    if (row.isEmpty())
        return levels;
    levels.EPGAccessLevel = AbsoluteLevel(row.value(u"EPG"_s));
    levels.PPGAccessLevel = AbsoluteLevel(row.value(u"PPG"_s));
    levels.ShotAccessLevel = AbsoluteLevel(row.value(u"Shot"_s));
    return levels;
}

TChannelRights LoadChannelRights(TDMCommon &dm, int channelId, int userId)
{
    TChannelRights rights;
    // A query of its own: the scratch query may still hold rows a caller needs.
    QSqlQuery query = dm.Query(dm.statements().ChannelRights(channelId, userId));
    if (!query.next())
        return rights;
    const QSqlRecord record = query.record();
    const auto flag = [&](const QString &column) {
        // Sites that never added a column get the right as false, without an error.
        const int index = record.indexOf(column);
        return index >= 0 && query.value(index).toBool();
    };
    rights.AllowRecord = flag(u"AllowRecord"_s);
    rights.AllowServerRecord = flag(u"AllowServerRecord"_s);
    rights.AllowHiResRecord = flag(u"AllowHiResRecord"_s);
    return rights;
}

void WriteLog(TDMCommon &dm, int userId, const QString &computer, const QString &cname,
              const QString &action)
{
    dm.ExecSql(dm.statements().InsertLog(userId, computer, cname, action));
}
