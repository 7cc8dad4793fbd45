#pragma once
// The one database connection, the shared scratch query and the server clock.
#include "UStatements.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// Time source, replaceable in tests. Local wall times are naive (no zone arithmetic).
class TClock {
public:
    virtual ~TClock() = default;
    virtual QDateTime utcNow() const { return QDateTime::currentDateTimeUtc(); }
    // The workstation's local wall time for a UTC instant (the zone's historical rules).
    virtual QDateTime toLocal(const QDateTime &utc) const;
    // Offset from UTC, in seconds, that the local zone applies at the given instant.
    virtual int offsetFromUtc(const QDateTime &utc) const;
    QDateTime localNow() const { return toLocal(utcNow()); }
};

struct TConnectionSettings {
    QString ProviderName;
    int Port = 0;
    QString Server;
    QString DataBase;
    QString UserName;
    QString Password;
    bool IranDST = false;
    // Built-in defaults for keys present but empty; configurable, never logged.
    QString DefaultDataBase = QStringLiteral("Dozazidir");
    QString DefaultUserName = QStringLiteral("vaz");
    QString DefaultPassword = QStringLiteral("86420975");
};

struct TStartupSettings;
// The connection settings of [Settings] in TConfig.ini.
TConnectionSettings ConnectionSettingsFrom(const TStartupSettings &settings);

// When a statement fails and even a bare round trip no longer reaches the server, the
// connection counts as lost: connectionLost() is emitted once and the failing call still
// raises. The next use reconnects (close, open with Init's settings); while the server
// stays away, further uses raise at once between attempts.
class TDMCommon : public QObject {
    Q_OBJECT
public:
    // At most one reconnect attempt this often: a dead server costs the UI one short
    // connect now and then, never a loop.
    static constexpr int ReconnectIntervalMs = 3000;
    // Connect time-out of a reconnect, in seconds (the login waits longer).
    static constexpr int ReconnectTimeoutSeconds = 2;
    // How long a statement may wait for the server's answer (MySQL).
    static constexpr int AnswerTimeoutSeconds = 3;

    explicit TDMCommon(QObject *parent = nullptr, const TClock *clock = nullptr);
    ~TDMCommon() override;

    static TDialect DialectOf(const QString &providerName);
    // The QODBC connection string for the FreeTDS driver (values braced, never logged);
    // empty when a value cannot be written without letting it add attributes.
    static QString SqlServerConnectionString(const QString &server, int port,
                                             const QString &dataBase, const QString &userName,
                                             const QString &password);

    // Connects and calibrates the clock; false when no connection could be made (the
    // reason is not reported). A failing clock query after connecting raises
    // EDatabaseError.
    bool Init(const TConnectionSettings &settings);
    // Init made a connection; it stays true while the server is away for a while.
    bool connected() const { return FConnected; }
    // The connection was lost and has not come back yet.
    bool lost() const { return FLost; }
    // Wall times, like every local date-time this module returns: read date() and time();
    // a reading the local zone skips comes with a fixed offset instead of local time.
    QDateTime Now_() const;
    qint64 TimeDifferentMs() const { return FTimeDifferentMs; }

    // Replaces the scratch query's statement and runs it; rows stay until the next call.
    // A result set is left on its first row (isValid() is false when none came back).
    // While a result is not read to its end it holds a read on the database (on SQLite no
    // other program can write meanwhile): read what is needed, then finish it.
    QSqlQuery &OpenQuery(const TSqlStatement &statement);
    // Runs a statement on the scratch query and keeps only its first row (an empty record
    // when none came back); the query is finished before this returns.
    QSqlRecord FirstRow(const TSqlStatement &statement);
    // The first row of the last OpenQuery or FirstRow, kept after its query has finished.
    const QSqlRecord &LastRow() const { return FLastRow; }
    QSqlQuery &uniqTemp() { return FUniqTemp; }
    // Runs a statement without a result set on a fresh query (on unic when db is null).
    void ExecSql(const TSqlStatement &statement, QSqlDatabase *db = nullptr);
    // A fresh query on unic, run and left before its first row; for callers that keep
    // their own rows.
    QSqlQuery Query(const TSqlStatement &statement);

    // A file's modification time (UTC; nullopt when the file does not exist) as the local
    // date-time the Windows viewers see, corrected for the summer-time rule.
    QDateTime FileDateToDateTime_(const std::optional<QDateTime> &fileTimeUtc) const;
    static bool IsSummerDay(const QDate &gregorianDate);

    const TStatements &statements() const { return FStatements; }
    QSqlDatabase &unic() { return FUnic; }
    // A closed copy of unic's connection under name, with the reconnect time-outs, for a
    // thread of its own: call it on that thread, which then owns the copy.
    QSqlDatabase CloneConnection(const QString &name) const;

signals:
    void connectionLost();
    void connectionRestored();

private:
    void CalibrateClock(bool iranDST);
    void CloseConnection();
    // Raises when there is no connection, or it is lost and cannot be made again now.
    void RequireConnection();
    bool Reconnect();
    // Runs a statement on unic; on failure notes a lost connection, then raises.
    void Execute(QSqlQuery &query, const TSqlStatement &statement);

    const TClock *FClock;
    std::unique_ptr<TClock> FOwnClock;
    QString FConnectionName;
    QSqlDatabase FUnic;
    QSqlQuery FUniqTemp;
    QSqlRecord FLastRow;
    TStatements FStatements{TDialect::SqlServer};
    qint64 FTimeDifferentMs = 0;
    bool FConnected = false;
    bool FLost = false;
    QElapsedTimer FLastReconnect; // invalid: the next use may try at once
};
