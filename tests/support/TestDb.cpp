/*
 * Builds throw-away SQL databases for tests and hands their settings to the code under test. Each
 * operation opens a uniquely named Qt SQL connection through WithConnection, lets a set-up
 * function fill in the file or server details, runs its work, and then removes the connection.
 * Scripts from the source tree are read whole and have their placeholders replaced. SplitScript
 * then cuts them into statements, which run one by one inside a transaction when the driver grants
 * one. MariaDB server details come from a key=value file that the fixture writes. TTestClock
 * stores a UTC time and, when one is set, converts with a fixed offset.
 */
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Atomic, so names stay unique even if connections are made from more than one thread. fetch_add
// returns the old value, so the first name ends in -0.
std::atomic<int> ConnectionCounter{0};

QString NextConnectionName(const QString &kind)
{
    // For example, "TestDb-QSQLITE-0" and then "TestDb-QMYSQL-1". The driver part only helps
    // reading; the counter is what makes each name unique.
    return u"TestDb-%1-%2"_s.arg(kind).arg(ConnectionCounter.fetch_add(1));
}

void SetError(QString *error, const QString &text)
{
    // Callers pass null when they do not want the text, as DropMariaDbDatabase does.
    if (error)
        *error = text;
}

// Opens a throw-away connection, hands it to work, and removes it again.
template <typename Work>
bool WithConnection(const QString &driver, const std::function<void(QSqlDatabase &)> &setUp,
                    QString *error, Work work)
{
    const QString name = NextConnectionName(driver);
    bool ok = false;
    {
        // The handle lives in its own block so it is gone before removeDatabase runs. Qt warns
        // when a connection is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        setUp(db);
        // Set-up runs before open, so the file or server details are in place. If open fails, ok
        // stays false and work never runs.
        if (!db.open())
            SetError(error, u"cannot open %1 database: %2"_s.arg(driver, db.lastError().text()));
        else
            ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool ValidDatabaseName(const QString &name)
{
    // Allows only letters, digits and underscores, at least one of them. The name is pasted into
    // backtick-quoted SQL by arg, so anything else is refused before a connection is made.
    static const QRegularExpression pattern(u"^[A-Za-z0-9_]+$"_s);
    return pattern.match(name).hasMatch();
}

std::function<void(QSqlDatabase &)> MariaDbSetUp(const TestDb::TMariaDbServer &server,
                                                const QString &dataBase)
{
    // Captures by value because the returned function is called after this one has returned.
    return [server, dataBase](QSqlDatabase &db) {
        db.setHostName(server.Host);
        db.setPort(server.Port);
        db.setUserName(server.User);
        db.setPassword(server.Password);
        db.setDatabaseName(dataBase);
    };
}

bool Exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    // The failing statement is appended after "\nin: " so the error shows what ran.
    SetError(error, query.lastError().text() + u"\nin: "_s + sql);
    return false;
}

} // namespace

namespace TestDb {

QString SourcePath(const QString &relative)
{
    // Paths are taken from the source directory compiled into the tests, not from the working
    // directory.
    return QDir(QStringLiteral(TESSALY_SOURCE_DIR)).filePath(relative);
}

QStringList SplitScript(const QString &script)
{
    QStringList statements;
    QString current;
    // Adds the gathered text as one statement, and drops it if it is only whitespace.
    const auto flush = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            statements << statement;
        current.clear();
    };
    for (const QString &line : script.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Only whole-line comments are dropped; a "--" after code stays in the statement.
        if (trimmed.startsWith(u"--"_s))
            continue;
        // A statement ends only where a trimmed line ends with ';'; a ';' inside a line does not
        // split it. For example, the lines "CREATE TABLE t (", "  id INT);", "-- note" and "INSERT
        // INTO t VALUES (1);" give two statements.
        if (trimmed.endsWith(u';')) {
            QString withoutEnd = line;
            // Cuts at the last ';', dropping it and the trailing whitespace after it.
            withoutEnd.truncate(withoutEnd.lastIndexOf(u';'));
            current += withoutEnd;
            flush();
        } else {
            // The newline is kept so that the lines inside one statement stay apart.
            current += line + u'\n';
        }
    }
    // Text after the last ';' still counts as a final statement.
    flush();
    return statements;
}

bool RunScript(QSqlDatabase &db, const QString &fileName, QString *error,
               const QHash<QString, QString> &substitutions)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, u"cannot read %1: %2"_s.arg(fileName, file.errorString()));
        return false;
    }
    QString script = QString::fromUtf8(file.readAll());
    for (auto it = substitutions.cbegin(); it != substitutions.cend(); ++it)
        script.replace(it.key(), it.value());
    // transaction() returns false when the driver cannot start one. In that case each statement
    // stays applied as it runs, and there is nothing to roll back.
    const bool inTransaction = db.transaction();
    for (const QString &statement : SplitScript(script)) {
        // Stops at the first failing statement. Inside a transaction, the statements before it are
        // undone.
        if (!Exec(db, statement, error)) {
            if (inTransaction)
                db.rollback();
            return false;
        }
    }
    if (inTransaction && !db.commit()) {
        SetError(error, db.lastError().text());
        return false;
    }
    return true;
}

bool CreateSqliteDatabase(const QString &fileName, bool withSeed, QString *error,
                          const QString &archiveRoot)
{
    // The old file is removed first; otherwise SQLite would open it and the schema would run over
    // the old tables.
    QFile::remove(fileName);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    return WithConnection(
        u"QSQLITE"_s, [&](QSqlDatabase &db) { db.setDatabaseName(fileName); }, error,
        [&](QSqlDatabase &db) {
            if (!RunScript(db, SourcePath(u"db/schema/sqlite.sql"_s), error))
                return false;
            // The seed runs only after the schema has succeeded, and every @ARCHIVE@ in it becomes
            // archiveRoot.
            return !withSeed
                || RunScript(db, SourcePath(u"db/demo/seed.sql"_s), error,
                             {{u"@ARCHIVE@"_s, archiveRoot}});
        });
}

bool RunScriptOnSqlite(const QString &fileName, const QString &scriptFile, QString *error)
{
    // Checked first because opening a missing SQLite file creates an empty one.
    if (!QFileInfo(fileName).isFile()) {
        SetError(error, u"no such database file: "_s + fileName);
        return false;
    }
    return WithConnection(
        u"QSQLITE"_s, [&](QSqlDatabase &db) { db.setDatabaseName(fileName); }, error,
        [&](QSqlDatabase &db) { return RunScript(db, scriptFile, error); });
}

std::optional<TMariaDbServer> MariaDbServer(QString *error)
{
    // The environment variable wins; without it, the path compiled into the tests is used.
    QString fileName = qEnvironmentVariable("TESSALY_MARIADB_ENV");
    if (fileName.isEmpty())
        fileName = QStringLiteral(TESSALY_MARIADB_ENV_DEFAULT);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, u"the mariadb fixture has not run (no %1)"_s.arg(fileName));
        return std::nullopt;
    }
    QHash<QString, QString> values;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips blank lines and lines that start with '='. A value keeps any further '='
        // characters.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    TMariaDbServer server;
    server.Host = values.value(u"TESSALY_MARIADB_HOST"_s);
    // A missing or non-numeric port becomes 0 and fails the check below.
    server.Port = values.value(u"TESSALY_MARIADB_PORT"_s).toInt();
    server.User = values.value(u"TESSALY_MARIADB_USER"_s);
    server.Password = values.value(u"TESSALY_MARIADB_PASSWORD"_s);
    server.Socket = values.value(u"TESSALY_MARIADB_SOCKET"_s);
    server.DataBase = values.value(u"TESSALY_MARIADB_DATABASE"_s);
    // Socket and database may be missing; host, port and user may not.
    if (server.Host.isEmpty() || server.Port <= 0 || server.User.isEmpty()) {
        SetError(error, u"incomplete fixture settings in "_s + fileName);
        return std::nullopt;
    }
    return server;
}

bool CreateMariaDbDatabase(const TMariaDbServer &server, const QString &name, bool withSeed,
                           QString *error)
{
    if (!ValidDatabaseName(name)) {
        SetError(error, u"bad database name: "_s + name);
        return false;
    }
    // Connects without naming a database, drops and recreates the named one, then uses USE to make
    // it current for the schema and seed on the same connection.
    return WithConnection(u"QMYSQL"_s, MariaDbSetUp(server, QString()), error,
                          [&](QSqlDatabase &db) {
                              if (!Exec(db, u"DROP DATABASE IF EXISTS `%1`"_s.arg(name), error)
                                  || !Exec(db,
                                           u"CREATE DATABASE `%1` CHARACTER SET utf8mb4"_s.arg(
                                               name),
                                           error)
                                  || !Exec(db, u"USE `%1`"_s.arg(name), error))
                                  return false;
                              if (!RunScript(db, SourcePath(u"db/schema/mysql.sql"_s), error))
                                  return false;
                              return !withSeed
                                  || RunScript(db, SourcePath(u"db/demo/seed.sql"_s), error,
                                               {{u"@ARCHIVE@"_s, u"/srv/archive"_s}});
                          });
}

bool RunScriptOnMariaDb(const TMariaDbServer &server, const QString &dataBase,
                        const QString &scriptFile, QString *error)
{
    return WithConnection(u"QMYSQL"_s, MariaDbSetUp(server, dataBase), error,
                          [&](QSqlDatabase &db) { return RunScript(db, scriptFile, error); });
}

bool DropMariaDbDatabase(const TMariaDbServer &server, const QString &name)
{
    if (!ValidDatabaseName(name))
        return false;
    // Sets no error text, so a failure shows only in the return value.
    return WithConnection(u"QMYSQL"_s, MariaDbSetUp(server, QString()), nullptr,
                          [&](QSqlDatabase &db) {
                              return Exec(db, u"DROP DATABASE IF EXISTS `%1`"_s.arg(name),
                                          nullptr);
                          });
}

TConnectionSettings SqliteSettings(const QString &fileName)
{
    TConnectionSettings settings;
    // For SQLite, the file name travels in the Server field.
    settings.ProviderName = u"SQLite"_s;
    settings.Server = fileName;
    return settings;
}

TConnectionSettings MariaDbSettings(const TMariaDbServer &server, const QString &dataBase)
{
    TConnectionSettings settings;
    settings.ProviderName = u"MySQL"_s;
    settings.Server = server.Host;
    settings.Port = server.Port;
    settings.DataBase = dataBase;
    settings.UserName = server.User;
    settings.Password = server.Password;
    return settings;
}

} // namespace TestDb

// Stored as UTC, whatever zone the given time carries.
TTestClock::TTestClock(const QDateTime &utcNow)
    : FUtcNow(utcNow.toUTC())
{
}

QDateTime TTestClock::toLocal(const QDateTime &utc) const
{
    // Without a fixed offset, the base clock's local conversion is used.
    if (!FFixedOffset)
        return TClock::toLocal(utc);
    return utc.toOffsetFromUtc(*FFixedOffset);
}

int TTestClock::offsetFromUtc(const QDateTime &utc) const
{
    // The fixed offset is returned as-is, in the seconds unit that toOffsetFromUtc takes above.
    return FFixedOffset ? *FFixedOffset : TClock::offsetFromUtc(utc);
}
