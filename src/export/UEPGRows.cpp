/*
 * Reads guide rows once, forward only, each reader on its own cloned connection, and turns rows
 * into programmes. Open clones the query's connection under a fresh name, prepares and executes
 * the statement with positional binds and maps lower-case column names to indices; Next and Text
 * walk the result and Close tears the connection down. ProgrammeOf and ReadProgrammes build
 * programmes from a reader, while ReadChannelProgrammes queries one channel's window on dm's
 * connection; both derive the start from EDate and ETime and the length from EDuration.
 */
#include "UEPGRows.h"
#include "DateFunc.h"
#include "UDMCommon.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Every Open takes the next number, failed ones too, so no two readers share a connection name.
QAtomicInteger<int> gReaderCount;

// Dates may use '-' or '/', with one- or two-digit month and day; times are H:M or H:M:S, so
// '7:05' becomes 07:05:00 and '25:00' gives an invalid moment, which callers treat as an
// unreadable row.
QDateTime StartOf(const QString &date, const QString &time)
{
    QString d = date.trimmed();
    d.replace(u'-', u'/');
    const QDate day = QDate::fromString(d, u"yyyy/M/d"_s);
    const QStringList parts = time.trimmed().split(u':');
    if (!day.isValid() || parts.size() < 2)
        return {};
    // okS starts true so that a time without seconds passes; parts after the third are ignored.
    bool okH = false, okM = false, okS = true;
    const int h = parts.at(0).toInt(&okH);
    const int m = parts.at(1).toInt(&okM);
    const int s = parts.size() > 2 ? parts.at(2).toInt(&okS) : 0;
    const QTime t(h, m, s);
    if (!okH || !okM || !okS || !t.isValid())
        return {};
    return QDateTime(day, t);
}
} // namespace

TEPGRowReader::~TEPGRowReader() { Close(); }

bool TEPGRowReader::Open(const TEPGQuery &query)
{
    // When a later step fails the connection name stays set, so Close, from the destructor or the
    // next Open, still removes the clone.
    Close();
    FError.clear();
    if (!query.isValid()) {
        FError = u"No guide rows are selected."_s;
        return false;
    }
    FConnectionName = u"tessaly-epg-rows-%1"_s.arg(gReaderCount.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::cloneDatabase(query.Connection, FConnectionName);
    if (!db.open()) {
        FError = db.lastError().text();
        return false;
    }
    FQuery.emplace(db);
    // Forward-only must be set before the statement runs; the driver then need not keep rows
    // already passed.
    FQuery->setForwardOnly(true);
    if (!FQuery->prepare(query.Statement.Sql)) {
        FError = FQuery->lastError().text();
        return false;
    }
    for (const QVariant &value : query.Statement.Binds)
        FQuery->addBindValue(value);
    if (!FQuery->exec()) {
        FError = FQuery->lastError().text();
        return false;
    }
    const QSqlRecord record = FQuery->record();
    for (int i = 0; i < record.count(); ++i)
        FColumns.insert(record.fieldName(i).toLower(), i);
    return true;
}

bool TEPGRowReader::Next()
{
    if (!FQuery || !FQuery->isActive())
        return false;
    if (FQuery->next())
        return true;
    // Running out of rows leaves lastError invalid, so only a real failure sets FError.
    if (FQuery->lastError().isValid())
        FError = FQuery->lastError().text();
    return false;
}

QString TEPGRowReader::Text(int column) const
{
    return !FQuery || column < 0 ? QString() : FQuery->value(column).toString();
}

QString TEPGRowReader::Text(const QString &field) const
{
    if (!FQuery)
        return {};
    const int index = FColumns.value(field.toLower(), -1);
    return index < 0 ? QString() : FQuery->value(index).toString();
}

void TEPGRowReader::Close()
{
    if (FConnectionName.isEmpty())
        return;
    // The query and the local handle are gone before removeDatabase, which expects no QSqlDatabase
    // or QSqlQuery still using the connection.
    FQuery.reset();
    FColumns.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
    FConnectionName.clear();
}

namespace {
TEPGProgramme Programme(const QString &cname, const QString &bid, const QString &tid,
                        const QString &cid, const QDateTime &start, const QString &duration,
                        const QString &title)
{
    TEPGProgramme p;
    p.CName = cname;
    p.EPGID = bid + u'-' + tid + u'-' + cid;
    p.Start = start;
    try {
        // A negative result is raised to 0, and a text that cannot be converted gives 0.
        p.DurationSeconds = std::max(0, MinSecStrToSeconds(duration.trimmed()));
    } catch (const EConvertError &) {
        p.DurationSeconds = 0;
    }
    p.Title = title;
    return p;
}
} // namespace

std::optional<TEPGProgramme> ProgrammeOf(const TEPGRowReader &row)
{
    const QDateTime start = StartOf(row.Text(u"EDate"_s), row.Text(u"ETime"_s));
    if (!start.isValid())
        return std::nullopt;
    return Programme(row.Text(u"CName"_s), row.Text(u"BID"_s), row.Text(u"TID"_s),
                     row.Text(u"CID"_s), start, row.Text(u"EDuration"_s), row.Text(u"Title"_s));
}

bool ReadProgrammes(const TEPGQuery &query, QList<TEPGProgramme> &programmes, QString *error)
{
    programmes.clear();
    TEPGRowReader reader;
    // ok keeps a failed Open out of the loop; on a failure after some rows, programmes keeps those
    // rows while false is returned.
    bool ok = reader.Open(query);
    while (ok && reader.Next()) {
        if (const auto p = ProgrammeOf(reader))
            programmes << *p;
    }
    if (!reader.Error().isEmpty()) {
        if (error)
            *error = reader.Error();
        return false;
    }
    return true;
}

QList<TEPGProgramme> ReadChannelProgrammes(TDMCommon &dm, const QString &epgId,
                                           const QDateTime &from, const QDateTime &to)
{
    // The code must be exactly three integers: '1-2-3' is read, while '1-2' or '1-x-3' give an
    // empty list.
    const QStringList parts = epgId.trimmed().split(u'-');
    int code[3] = {0, 0, 0};
    if (parts.size() != 3)
        return {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        code[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    if (!from.isValid() || !to.isValid() || to <= from)
        return {};
    // A programme that started the day before may still run.
    const QString fromDate = from.date().addDays(-1).toString(u"yyyy/MM/dd"_s);
    const QString toDate = to.date().toString(u"yyyy/MM/dd"_s);
    QSqlQuery q = dm.Query(dm.statements().ChannelEPG(code[0], code[1], code[2], fromDate, toDate));
    QList<TEPGProgramme> result;
    const QSqlRecord record = q.record();
    auto text = [&](const char *field) { return q.value(record.indexOf(QLatin1String(field))).toString(); };
    while (q.next()) {
        const QDateTime start = StartOf(text("EDate"), text("ETime"));
        if (!start.isValid())
            continue;
        TEPGProgramme p = Programme(text("CName"), text("BID"), text("TID"), text("CID"), start,
                                    text("EDuration"), text("Title"));
        // Overlap with [from, to): a programme ending exactly at from, or starting exactly at to,
        // is left out.
        if (p.End() > from && p.Start < to)
            result << p;
    }
    return result;
}

QString PresenterLineKey(const QString &cname)
{
    // For example 'Ch-A' gives 'frch_a'.
    QString key = u"fr"_s + cname;
    return key.replace(u'-', u'_').toLower();
}
