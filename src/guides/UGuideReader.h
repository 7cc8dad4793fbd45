#pragma once
// Reads a guide statement's rows on a connection of its own in a worker thread, a page at a
// time, so that a slow search never holds the window. Each page runs the statement again and
// skips the rows already read: no cursor stays open between pages (an open read would keep
// other programs from writing to an SQLite file).
#include "UStatements.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <memory>

// What a second connection needs to reach the database another one reaches.
struct TGuideConnection {
    QString Driver, DatabaseName, HostName, UserName, Password, Options;
    int Port = -1;
    static TGuideConnection Like(const QSqlDatabase &db);
    bool operator==(const TGuideConnection &) const = default;
};

// One page of rows for a ticket; Error is empty when the statement ran.
struct TGuideRows {
    quint64 Ticket = 0;
    int From = 0;
    QList<QSqlRecord> Rows;
    QSqlRecord Fields;
    bool More = false;
    QString Error;
};
Q_DECLARE_METATYPE(TGuideRows)

// Lives in the worker thread.
class TGuideReaderWorker : public QObject {
    Q_OBJECT
public:
    explicit TGuideReaderWorker(std::shared_ptr<std::atomic<quint64>> latest);
    ~TGuideReaderWorker() override;
    void Read(const TGuideConnection &connection, quint64 ticket, const TSqlStatement &statement,
              int from, int count);

signals:
    void pageRead(const TGuideRows &page);

private:
    bool Connect(const TGuideConnection &connection, QString &error);

    std::shared_ptr<std::atomic<quint64>> FLatest;
    QString FName;
    TGuideConnection FConnection;
    bool FOpen = false;
};

// Owns the worker thread. Read() returns at once; the page comes by pageRead, queued to the
// thread that made the reader. A page asked for under an older ticket than the latest is
// skipped unread when its turn comes.
class TGuideReader : public QObject {
    Q_OBJECT
public:
    explicit TGuideReader(QObject *parent = nullptr);
    ~TGuideReader() override;
    // A new ticket: every page of an older one is stale from now on.
    quint64 NewTicket();
    void Read(const TGuideConnection &connection, quint64 ticket, const TSqlStatement &statement,
              int from, int count);

signals:
    void pageRead(const TGuideRows &page);

private:
    QThread FThread;
    TGuideReaderWorker *FWorker;
    std::shared_ptr<std::atomic<quint64>> FLatest;
};
