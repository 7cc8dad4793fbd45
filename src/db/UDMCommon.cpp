#include "UDMCommon.h"

#include "DateFunc.h"
#include "UConfig.h"
#include "ULog.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QSqlError>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MSecsPerHour = 3600 * 1000;
// Connect time-out of the login, in seconds.
constexpr int LoginTimeoutSeconds = 10;
// Iran Standard Time, UTC+03:30.
constexpr qint64 IranStandardOffsetMs = 3 * MSecsPerHour + 30 * 60 * 1000;

std::atomic<int> ConnectionCounter{0};

// Local wall times are Qt::LocalTime date-times. A reading the zone skips (the hour a
// summer-time change jumps over) cannot be a local time in Qt; it keeps its reading with
// the offset in force just before.
QDateTime MakeWall(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    const int before = QDateTime(date, time, Qt::UTC).addDays(-1).toLocalTime().offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, before);
}

// Wall-clock arithmetic: the date and time move as plain numbers, whatever the zone
// would say about the instant; the result keeps the kind of time the input had.
QDateTime WallAddMSecs(const QDateTime &wall, qint64 ms)
{
    const QDateTime naive = QDateTime(wall.date(), wall.time(), Qt::UTC).addMSecs(ms);
    switch (wall.timeSpec()) {
    case Qt::UTC:
        return naive;
    case Qt::OffsetFromUTC:
        return QDateTime(naive.date(), naive.time(), Qt::OffsetFromUTC, wall.offsetFromUtc());
    case Qt::TimeZone: {
        const QDateTime zoned(naive.date(), naive.time(), wall.timeZone());
        return zoned.isValid() ? zoned
                               : QDateTime(naive.date(), naive.time(), Qt::OffsetFromUTC,
                                           wall.offsetFromUtc());
    }
    case Qt::LocalTime:
        break;
    }
    return MakeWall(naive.date(), naive.time());
}

qint64 WallMSecsBetween(const QDateTime &from, const QDateTime &to)
{
    return QDateTime(from.date(), from.time(), Qt::UTC)
        .msecsTo(QDateTime(to.date(), to.time(), Qt::UTC));
}

// A server clock reading as plain numbers (marked UTC, no zone meant): drivers hand back a
// date-time (MySQL, ODBC) or text (SQLite "YYYY-MM-DD HH:MM:SS").
QDateTime ServerWallTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    QString text = value.toString().trimmed();
    text.replace(u'T', u' ');
    const qsizetype blank = text.indexOf(u' ');
    const QDate date = QDate::fromString(text.left(blank), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(blank + 1), Qt::ISODateWithMs);
    if (blank > 0 && date.isValid() && time.isValid())
        return QDateTime(date, time, Qt::UTC);
    return {};
}

QString ShamsiMonthDay(const QDate &date)
{
    const TShamsiDate s = GregorianToShamsi(date);
    return u"%1/%2"_s.arg(s.Month, 2, 10, QChar(u'0')).arg(s.Day, 2, 10, QChar(u'0'));
}

// ODBC connection-string value: plain when harmless, else in braces with "}" doubled.
// FreeTDS 1.3 ends a braced value at the first "};" and does not undo the doubling, so a
// value holding "};" could still smuggle attributes in: such values are refused.
std::optional<QString> OdbcValue(const QString &value)
{
    if (value.contains(u"};"_s) || value.contains(QChar(0)))
        return std::nullopt;
    static const QString special = u"[]{}(),;?*=!@"_s;
    bool needsBraces = value.isEmpty() ? false
                                       : value.front().isSpace() || value.back().isSpace();
    for (const QChar c : value)
        needsBraces = needsBraces || special.contains(c);
    if (!needsBraces)
        return value;
    QString escaped = value;
    escaped.replace(u'}', u"}}"_s);
    return u'{' + escaped + u'}';
}

void Bind(QSqlQuery &query, const TSqlStatement &statement)
{
    for (const QVariant &value : statement.Binds)
        query.addBindValue(value);
}

[[noreturn]] void Raise(const QSqlError &error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = u"Database error"_s;
    throw EDatabaseError(text);
}

bool Run(QSqlQuery &query, const TSqlStatement &statement)
{
    if (statement.Binds.isEmpty())
        return query.exec(statement.Sql);
    if (!query.prepare(statement.Sql))
        return false;
    Bind(query, statement);
    return query.exec();
}

QString ConnectOptions(TDialect dialect, int timeoutSeconds)
{
    switch (dialect) {
    case TDialect::SqlServer:
        // Without a login time-out a peer that accepts and never answers hangs forever.
        return u"SQL_ATTR_LOGIN_TIMEOUT=%1"_s.arg(timeoutSeconds);
    case TDialect::MySql:
        // A server that stops answering mid-session counts as lost after a few seconds
        // (the outage spool takes over) instead of holding the window until TCP gives up.
        return u"MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2"_s
            .arg(timeoutSeconds)
            .arg(TDMCommon::AnswerTimeoutSeconds);
    case TDialect::SQLite:
        break;
    }
    return u"QSQLITE_BUSY_TIMEOUT=5000"_s;
}

} // namespace

QDateTime TClock::toLocal(const QDateTime &utc) const
{
    return utc.toLocalTime();
}

int TClock::offsetFromUtc(const QDateTime &utc) const
{
    return utc.toLocalTime().offsetFromUtc();
}

TDMCommon::TDMCommon(QObject *parent, const TClock *clock)
    : QObject(parent)
    , FClock(clock)
    , FConnectionName(u"TDMCommon-%1"_s.arg(ConnectionCounter.fetch_add(1)))
{
    if (!FClock) {
        FOwnClock = std::make_unique<TClock>();
        FClock = FOwnClock.get();
    }
}

TDMCommon::~TDMCommon()
{
    CloseConnection();
}

void TDMCommon::CloseConnection()
{
    FConnected = false;
    FLost = false;
    FUniqTemp = QSqlQuery();
    if (FUnic.isValid()) {
        FUnic.close();
        FUnic = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

TDialect TDMCommon::DialectOf(const QString &providerName)
{
    if (providerName.compare(u"MySQL"_s, Qt::CaseInsensitive) == 0)
        return TDialect::MySql;
    if (providerName.compare(u"SQLite"_s, Qt::CaseInsensitive) == 0)
        return TDialect::SQLite;
    return TDialect::SqlServer;
}

QString TDMCommon::SqlServerConnectionString(const QString &server, int port,
                                             const QString &dataBase, const QString &userName,
                                             const QString &password)
{
    const auto s = OdbcValue(server);
    const auto d = OdbcValue(dataBase);
    const auto u = OdbcValue(userName);
    const auto p = OdbcValue(password);
    if (!s || !d || !u || !p)
        return {};
    QString text = u"Driver={FreeTDS};Server="_s + *s + u';';
    if (port > 0)
        text += u"Port="_s + QString::number(port) + u';';
    text += u"Database="_s + *d + u";UID="_s + *u + u";PWD="_s + *p
        + u";TDS_Version=7.4;"_s;
    return text;
}

bool TDMCommon::Init(const TConnectionSettings &settings)
{
    CloseConnection();
    FTimeDifferentMs = 0;

    const QString server = settings.Server;
    const QString dataBase = settings.DataBase.isEmpty() ? settings.DefaultDataBase
                                                         : settings.DataBase;
    const QString userName = settings.UserName.isEmpty() ? settings.DefaultUserName
                                                         : settings.UserName;
    const QString password = settings.Password.isEmpty() ? settings.DefaultPassword
                                                         : settings.Password;
    if (server.isEmpty())
        return false;

    const TDialect dialect = DialectOf(settings.ProviderName);
    FStatements = TStatements(dialect);
    switch (dialect) {
    case TDialect::SqlServer: {
        const QString connection = SqlServerConnectionString(server, settings.Port, dataBase,
                                                             userName, password);
        if (connection.isEmpty())
            return false;
        FUnic = QSqlDatabase::addDatabase(u"QODBC"_s, FConnectionName);
        // Credentials travel only inside the escaped string: the driver would append
        // user name and password unescaped.
        FUnic.setDatabaseName(connection);
        break;
    }
    case TDialect::MySql:
        FUnic = QSqlDatabase::addDatabase(u"QMYSQL"_s, FConnectionName);
        FUnic.setHostName(server);
        if (settings.Port > 0)
            FUnic.setPort(settings.Port);
        FUnic.setDatabaseName(dataBase);
        FUnic.setUserName(userName);
        FUnic.setPassword(password);
        break;
    case TDialect::SQLite: {
        // Opening would create a missing file: an empty database is not a connection.
        const QFileInfo file(server);
        if (!file.isFile())
            return false;
        FUnic = QSqlDatabase::addDatabase(u"QSQLITE"_s, FConnectionName);
        FUnic.setDatabaseName(file.absoluteFilePath());
        break;
    }
    }
    FUnic.setConnectOptions(ConnectOptions(dialect, LoginTimeoutSeconds));

    if (!FUnic.open()) {
        qCWarning(lcDb).noquote() << "cannot connect to" << server << dataBase << "as" << userName << ":"
                                  << FUnic.lastError().text();
        CloseConnection();
        return false;
    }
    qCInfo(lcDb).noquote() << "connected to" << server << dataBase << "as" << userName;
    FUniqTemp = QSqlQuery(FUnic);
    FConnected = true;
    CalibrateClock(settings.IranDST);
    return true;
}

void TDMCommon::RequireConnection()
{
    // Never fall back to Qt's default connection, which may be someone else's.
    if (!FUnic.isValid())
        throw EDatabaseError(u"No database connection"_s);
    if (FLost && !Reconnect())
        throw EDatabaseError(u"The database connection is lost"_s);
}

bool TDMCommon::Reconnect()
{
    if (FLastReconnect.isValid() && !FLastReconnect.hasExpired(ReconnectIntervalMs))
        return false;
    FLastReconnect.start();
    FUniqTemp = QSqlQuery();
    FUnic.close();
    FUnic.setConnectOptions(ConnectOptions(FStatements.dialect(), ReconnectTimeoutSeconds));
    if (!FUnic.open()) {
        qCWarning(lcDb).noquote() << "reconnection failed:" << FUnic.lastError().text();
        return false;
    }
    qCInfo(lcDb) << "the database connection is back";
    FUniqTemp = QSqlQuery(FUnic);
    FLost = false;
    emit connectionRestored();
    return true;
}

void TDMCommon::Execute(QSqlQuery &query, const TSqlStatement &statement)
{
    if (Run(query, statement))
        return;
    const QSqlError error = query.lastError();
    // Drivers report a dead link under many codes; a round trip that touches no table
    // tells it apart from an error of the statement itself.
    if (!FLost && !QSqlQuery(FUnic).exec(FStatements.Ping().Sql)) {
        FLost = true;
        FLastReconnect.invalidate();
        qCWarning(lcDb).noquote() << "the database connection is lost:" << error.text();
        emit connectionLost();
    }
    Raise(error);
}

void TDMCommon::CalibrateClock(bool iranDST)
{
    const QSqlRecord row = FirstRow(iranDST ? FStatements.ServerUtcNow() : FStatements.ServerNow());
    const QDateTime server = ServerWallTime(row.isEmpty() ? QVariant() : row.value(0));
    if (!server.isValid())
        throw EDatabaseError(u"The server's clock could not be read"_s);
    qint64 difference = WallMSecsBetween(FClock->localNow(), server);
    if (iranDST) {
        difference += IranStandardOffsetMs;
        if (IsSummerDay(server.date()))
            difference += MSecsPerHour;
    }
    FTimeDifferentMs = difference;
}

QDateTime TDMCommon::Now_() const
{
    return WallAddMSecs(FClock->localNow(), FTimeDifferentMs);
}

QSqlQuery &TDMCommon::OpenQuery(const TSqlStatement &statement)
{
    RequireConnection();
    FUniqTemp.finish();
    FLastRow = QSqlRecord();
    Execute(FUniqTemp, statement);
    if (FUniqTemp.isSelect() && FUniqTemp.next())
        FLastRow = FUniqTemp.record();
    return FUniqTemp;
}

QSqlRecord TDMCommon::FirstRow(const TSqlStatement &statement)
{
    OpenQuery(statement);
    FUniqTemp.finish();
    return FLastRow;
}

void TDMCommon::ExecSql(const TSqlStatement &statement, QSqlDatabase *db)
{
    if (db) {
        QSqlQuery query(*db);
        if (!Run(query, statement))
            Raise(query.lastError());
        return;
    }
    RequireConnection();
    QSqlQuery query(FUnic);
    Execute(query, statement);
}

QSqlDatabase TDMCommon::CloneConnection(const QString &name) const
{
    // By name: the overload meant for another thread than the original's.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(FConnectionName, name);
    db.setConnectOptions(ConnectOptions(FStatements.dialect(), ReconnectTimeoutSeconds));
    return db;
}

QSqlQuery TDMCommon::Query(const TSqlStatement &statement)
{
    RequireConnection();
    QSqlQuery query(FUnic);
    Execute(query, statement);
    return query;
}

bool TDMCommon::IsSummerDay(const QDate &gregorianDate)
{
    if (!gregorianDate.isValid())
        return false;
    const QString monthDay = ShamsiMonthDay(gregorianDate);
    return monthDay > u"01/01"_s && monthDay < u"06/31"_s;
}

QDateTime TDMCommon::FileDateToDateTime_(const std::optional<QDateTime> &fileTimeUtc) const
{
    if (!fileTimeUtc || !fileTimeUtc->isValid())
        return {};
    // As the Windows viewers see it: UTC plus the offset in force now, for every file.
    const int offset = FClock->offsetFromUtc(FClock->utcNow());
    const QDateTime shifted = fileTimeUtc->toUTC().addSecs(offset);
    const QDateTime t = MakeWall(shifted.date(), shifted.time());

    const bool fileSummer = IsSummerDay(t.date());
    const bool nowSummer = IsSummerDay(Now_().date());
    if (fileSummer && !nowSummer)
        return WallAddMSecs(t, MSecsPerHour);
    if (!fileSummer && nowSummer)
        return WallAddMSecs(t, -MSecsPerHour);
    return t;
}

TConnectionSettings ConnectionSettingsFrom(const TStartupSettings &settings)
{
    TConnectionSettings connection;
    connection.ProviderName = settings.ProviderName;
    connection.Port = settings.Port;
    connection.Server = settings.DBServer;
    connection.DataBase = settings.DBName;
    connection.UserName = settings.UserName;
    connection.Password = settings.Password;
    connection.IranDST = settings.IranDST;
    return connection;
}
