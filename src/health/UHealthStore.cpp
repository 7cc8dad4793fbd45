/*
 * Writes and reads health stretches in the T_Health table through one database handle. Replace
 * deletes the chosen kinds in a time window and inserts the new stretches inside one transaction,
 * rolling back at the first failed statement; Load returns the stretches that overlap a window,
 * ordered by start. Both clear the error text first, so Error() describes only the last call.
 */
#include "UHealthStore.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool THealthStore::Replace(int channelId, const QDateTime &from, const QDateTime &to,
                           const QList<THealthKind> &kinds, const QList<THealthStretch> &found)
{
    FError.clear();
    if (!FDb.transaction()) {
        FError = FDb.lastError().text();
        return false;
    }
    // Each failure after the transaction began keeps the query's message and rolls back, so the
    // deletes and inserts of a failed call are undone together.
    auto fail = [this](const QSqlQuery &q) {
        FError = q.lastError().text();
        FDb.rollback();
        return false;
    };
    QSqlQuery remove(FDb);
    // Only stretches that start in [from, to) are removed, so one reaching into the window from
    // before it stays; the prepared query runs once per kind with fresh bindings.
    remove.prepare(u"DELETE FROM T_Health WHERE ChannelID = ? AND Kind = ? AND StartTime >= ? AND StartTime < ?"_s);
    for (THealthKind kind : kinds) {
        remove.addBindValue(channelId);
        remove.addBindValue(HealthKindName(kind));
        remove.addBindValue(from);
        remove.addBindValue(to);
        if (!remove.exec())
            return fail(remove);
    }
    QSqlQuery insert(FDb);
    insert.prepare(u"INSERT INTO T_Health (ChannelID, Kind, StartTime, EndTime, Value, Note) VALUES (?, ?, ?, ?, ?, ?)"_s);
    for (const THealthStretch &s : found) {
        insert.addBindValue(channelId);
        insert.addBindValue(HealthKindName(s.Kind));
        insert.addBindValue(s.From);
        insert.addBindValue(s.To);
        insert.addBindValue(s.Value);
        insert.addBindValue(s.Note.left(400));
        if (!insert.exec())
            return fail(insert);
    }
    if (!FDb.commit()) {
        FError = FDb.lastError().text();
        return false;
    }
    return true;
}

QList<THealthStretch> THealthStore::Load(int channelId, const QDateTime &from, const QDateTime &to)
{
    FError.clear();
    QList<THealthStretch> list;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    // An overlap test rather than a start test: a stretch from 23:50 to 00:10 is returned for both
    // days it touches.
    q.prepare(u"SELECT Kind, StartTime, EndTime, Value, Note FROM T_Health "
              "WHERE ChannelID = ? AND StartTime < ? AND EndTime > ? ORDER BY StartTime"_s);
    q.addBindValue(channelId);
    q.addBindValue(to);
    q.addBindValue(from);
    if (!q.exec()) {
        FError = q.lastError().text();
        return list;
    }
    while (q.next()) {
        THealthStretch s;
        // A row whose kind name is not known is skipped instead of failing the whole load.
        if (!HealthKindFromName(q.value(0).toString(), s.Kind))
            continue;
        s.From = q.value(1).toDateTime();
        s.To = q.value(2).toDateTime();
        s.Value = q.value(3).toDouble();
        s.Note = q.value(4).toString();
        list << s;
    }
    return list;
}
