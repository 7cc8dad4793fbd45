/*
 * Runs guide statements for TGuideReader on a worker thread. TGuideReader::Read queues a call to
 * TGuideReaderWorker::Read with copies of its arguments. The worker checks the ticket against the
 * shared latest value, opens or reuses its own named connection, runs the statement afresh, skips
 * `from` rows and gathers up to `count`. It then emits pageRead, which the reader forwards,
 * queued, to its own thread. NewTicket raises the shared value, so pages queued under older
 * tickets are dropped before any SQL runs.
 */
#include "UGuideReader.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
// Gives each worker its own connection name, such as "TGuideReader-0" and then "TGuideReader-1",
// because Qt keeps connections in one process-wide registry keyed by name.
std::atomic<int> ReaderCounter{0};
} // namespace

TGuideConnection TGuideConnection::Like(const QSqlDatabase &db)
{
    TGuideConnection c;
    c.Driver = db.driverName();
    c.DatabaseName = db.databaseName();
    c.HostName = db.hostName();
    c.UserName = db.userName();
    c.Password = db.password();
    c.Options = db.connectOptions();
    c.Port = db.port();
    return c;
}

TGuideReaderWorker::TGuideReaderWorker(std::shared_ptr<std::atomic<quint64>> latest)
    : FLatest(std::move(latest))
    , FName(u"TGuideReader-%1"_s.arg(ReaderCounter.fetch_add(1)))
{
}

TGuideReaderWorker::~TGuideReaderWorker()
{
    // A worker that never read a page has added no connection under its name, so there may be
    // nothing to remove.
    if (QSqlDatabase::contains(FName)) {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
}

bool TGuideReaderWorker::Connect(const TGuideConnection &connection, QString &error)
{
    // The open connection is reused only when every setting matches the one it was opened with;
    // any change in driver, host, user, password, port or options drops it and opens a new one.
    if (FOpen && connection == FConnection && QSqlDatabase::database(FName, false).isOpen())
        return true;
    if (QSqlDatabase::contains(FName)) {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    FOpen = false;
    FConnection = connection;
    QSqlDatabase db = QSqlDatabase::addDatabase(connection.Driver, FName);
    db.setDatabaseName(connection.DatabaseName);
    db.setHostName(connection.HostName);
    db.setUserName(connection.UserName);
    db.setPassword(connection.Password);
    db.setPort(connection.Port);
    db.setConnectOptions(connection.Options);
    if (!db.open()) {
        error = db.lastError().text().trimmed();
        // An empty Error means the statement ran, so a failure always needs some text, even when
        // the driver gives none.
        if (error.isEmpty())
            error = u"Database error"_s;
        return false;
    }
    FOpen = true;
    return true;
}

void TGuideReaderWorker::Read(const TGuideConnection &connection, quint64 ticket,
                              const TSqlStatement &statement, int from, int count)
{
    // Checked before connecting, so a stale request costs neither a connection nor any SQL.
    if (ticket != FLatest->load())
        return; // typed over before its turn came
    TGuideRows page;
    page.Ticket = ticket;
    page.From = from;
    if (!Connect(connection, page.Error)) {
        emit pageRead(page);
        return;
    }
    QSqlQuery query(QSqlDatabase::database(FName, false));
    query.setForwardOnly(true);
    bool ran = false;
    if (statement.Binds.isEmpty()) {
        ran = query.exec(statement.Sql);
    } else if (query.prepare(statement.Sql)) {
        for (const QVariant &value : statement.Binds)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran) {
        page.Error = query.lastError().text().trimmed();
        if (page.Error.isEmpty())
            page.Error = u"Database error"_s;
        // The next page tries a fresh connection.
        FOpen = false;
        emit pageRead(page);
        return;
    }
    page.Fields = query.record();
    // Example: with from 256 and count 256 on a 600-row result, 256 rows are skipped, rows 256 to
    // 511 are taken, and More is set because a 513th row exists. When the result holds fewer than
    // `from` rows, skipped stays short, no rows are taken and More is false.
    int skipped = 0;
    while (skipped < from && query.next())
        ++skipped;
    while (skipped == from && page.Rows.size() < count && query.next())
        page.Rows.append(query.record());
    page.More = skipped == from && page.Rows.size() == count && query.next();
    // Nothing stays open between pages.
    query.finish();
    emit pageRead(page);
}

TGuideReader::TGuideReader(QObject *parent)
    : QObject(parent)
    , FLatest(std::make_shared<std::atomic<quint64>>(0))
{
    // Registration lets TGuideRows travel through the queued connection set up below.
    qRegisterMetaType<TGuideRows>();
    FWorker = new TGuideReaderWorker(FLatest);
    FWorker->moveToThread(&FThread);
    // The worker's destructor, which removes its named connection, runs once the thread stops.
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    connect(FWorker, &TGuideReaderWorker::pageRead, this, &TGuideReader::pageRead,
            Qt::QueuedConnection);
    FThread.setObjectName(u"guide reader"_s);
    FThread.start();
}

TGuideReader::~TGuideReader()
{
    FLatest->store(0); // pages still waiting are not read
    FThread.quit();
    FThread.wait();
}

quint64 TGuideReader::NewTicket()
{
    // Tickets start at 1, so the 0 stored by the destructor matches none of them.
    const quint64 ticket = FLatest->load() + 1;
    FLatest->store(ticket);
    return ticket;
}

void TGuideReader::Read(const TGuideConnection &connection, quint64 ticket,
                        const TSqlStatement &statement, int from, int count)
{
    // The lambda holds its own copies of the arguments, so the caller's values may change or go
    // before it runs; FWorker as the context object makes it run in the worker's thread.
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker, connection, ticket, statement, from, count] {
            worker->Read(connection, ticket, statement, from, count);
        },
        Qt::QueuedConnection);
}
