#pragma once
// Real databases for tests: a script runner, SQLite files made from the schema and demo
// scripts, fresh databases on the MariaDB fixture's server, and a clock tests can set.
#include "UDMCommon.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace TestDb {

// A path inside the repository (TESSALY_SOURCE_DIR).
QString SourcePath(const QString &relative);

// Splits a script into statements at each ";" that ends a line; "--" lines are dropped.
QStringList SplitScript(const QString &script);

// Runs every statement of a script file on db, after replacing each key of substitutions
// by its value. On failure returns false and, in error, the driver's text and statement.
bool RunScript(QSqlDatabase &db, const QString &fileName, QString *error = nullptr,
               const QHash<QString, QString> &substitutions = {});

// A new SQLite file (replacing any old one) with the schema and, with withSeed, the demo
// data ("@ARCHIVE@" replaced by archiveRoot).
bool CreateSqliteDatabase(const QString &fileName, bool withSeed = true,
                          QString *error = nullptr,
                          const QString &archiveRoot = QStringLiteral("/srv/archive"));

// Runs one script on a SQLite file (for example a schema variant).
bool RunScriptOnSqlite(const QString &fileName, const QString &scriptFile,
                       QString *error = nullptr);

struct TMariaDbServer {
    QString Host;
    int Port = 0;
    QString User;
    QString Password;
    QString Socket;
    QString DataBase;
};

// What the mariadb fixture wrote (env TESSALY_MARIADB_ENV, else the build tree's file);
// nullopt with the reason in error when it has not run.
std::optional<TMariaDbServer> MariaDbServer(QString *error = nullptr);

// A fresh database on the fixture's server with the schema and, with withSeed, the demo
// data; an existing database of that name is dropped first.
bool CreateMariaDbDatabase(const TMariaDbServer &server, const QString &name, bool withSeed,
                           QString *error = nullptr);
bool RunScriptOnMariaDb(const TMariaDbServer &server, const QString &dataBase,
                        const QString &scriptFile, QString *error = nullptr);
bool DropMariaDbDatabase(const TMariaDbServer &server, const QString &name);

// Settings for TDMCommon::Init.
TConnectionSettings SqliteSettings(const QString &fileName);
TConnectionSettings MariaDbSettings(const TMariaDbServer &server, const QString &dataBase);

} // namespace TestDb

// A clock whose "now" only moves when a test moves it. Local times follow the process's
// zone unless a fixed offset is set.
class TTestClock : public TClock {
public:
    explicit TTestClock(const QDateTime &utcNow = QDateTime::currentDateTimeUtc());

    void setUtcNow(const QDateTime &utcNow) { FUtcNow = utcNow.toUTC(); }
    void advance(qint64 ms) { FUtcNow = FUtcNow.addMSecs(ms); }
    void setFixedOffset(std::optional<int> seconds) { FFixedOffset = seconds; }

    QDateTime utcNow() const override { return FUtcNow; }
    QDateTime toLocal(const QDateTime &utc) const override;
    int offsetFromUtc(const QDateTime &utc) const override;

private:
    QDateTime FUtcNow;
    std::optional<int> FFixedOffset;
};
