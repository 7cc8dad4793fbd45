/*
 * Records operator actions as database rows through a writer object on its own thread. Write
 * stamps a row with the database time, or the local time, adds it under the writer's mutex and
 * queues a Flush. Flush inserts the rows oldest first over the writer's own cloned connection; on
 * a failure it saves all waiting rows to an owner-only spool file and starts a retry timer. Rows
 * left in the spool are loaded on construction and go first, and destruction runs a last Flush and
 * save before the thread stops.
 */
#include "UActionLog.h"

#include "UDMCommon.h"
#include "ULog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QThread>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Wall reading only: the zone the value carries plays no part in the row.
const QString TimeFormat = u"yyyy-MM-dd HH:mm:ss.zzz"_s;

// Compact JSON holds no newline, so each row takes exactly one line, the unit Load reads.
QByteArray Line(const TLogRow &row)
{
    const QJsonObject object{
        {u"UserID"_s, row.UserID},
        {u"Computer"_s, row.Computer},
        {u"CName"_s, row.CName},
        {u"Action"_s, row.Action},
        {u"LogTime"_s, row.LogTime.toString(TimeFormat)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TLogRow> RowOf(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString time = object.value(u"LogTime"_s).toString();
    // The first 10 characters are the date and the clock starts at 11, skipping the space that
    // TimeFormat puts between them.
    const QDate date = QDate::fromString(time.left(10), Qt::ISODate);
    const QTime clock = QTime::fromString(time.mid(11), u"HH:mm:ss.zzz"_s);
    // Empty, truncated or foreign lines fail here; other missing fields read as 0 or empty.
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    TLogRow row;
    row.UserID = object.value(u"UserID"_s).toInt();
    row.Computer = object.value(u"Computer"_s).toString();
    row.CName = object.value(u"CName"_s).toString();
    row.Action = object.value(u"Action"_s).toString();
    row.LogTime = QDateTime(date, clock);
    // A reading the local zone skips still keeps its wall fields.
    if (!row.LogTime.isValid())
        row.LogTime = QDateTime(date, clock, Qt::UTC);
    return row;
}

} // namespace

TLogSpool::TLogSpool(const QString &folder)
{
    // An empty folder turns the spool off: Load returns nothing and Save succeeds without writing.
    if (folder.isEmpty())
        return;
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner);
    FFileName = QDir(folder).filePath(u"action-log.spool"_s);
}

QList<TLogRow> TLogSpool::Load() const
{
    QList<TLogRow> rows;
    QFile file(FFileName);
    if (FFileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return rows;
    while (!file.atEnd()) {
        // A line cut short by a crash is dropped, the rest still counts.
        if (const auto row = RowOf(file.readLine()))
            rows << *row;
    }
    return rows;
}

bool TLogSpool::Save(const QList<TLogRow> &rows) const
{
    if (FFileName.isEmpty())
        return true;
    // An empty list removes the file, so rows already written are not loaded again next run.
    if (rows.isEmpty())
        return !QFile::exists(FFileName) || QFile::remove(FFileName);
    // QSaveFile writes aside and replaces the file only on commit, so a failed save leaves the old
    // spool whole.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before the first byte: what the operator did is nobody else's to read.
    file.setPermissions(OwnerOnly);
    for (const TLogRow &row : rows)
        file.write(Line(row));
    return file.commit();
}

// Lives on the log's thread: owns the connection, the waiting rows and the spool.
class TLogWriter : public QObject {
    Q_OBJECT
public:
    // Runs on the caller's thread before moveToThread. Spooled rows are loaded first, ahead of any
    // new rows, and FSpooled marks that the file must be rewritten as they go.
    TLogWriter(TDMCommon &dm, const QString &spoolFolder)
        : FDM(dm)
        , FSpool(spoolFolder)
        , FWaiting(FSpool.Load())
        , FConnectionName(u"tessaly-log-%1"_s.arg(quintptr(this), 0, 16))
        , FSpooled(!FWaiting.isEmpty())
    {
    }

    // On the log's thread, before the first row.
    void Start()
    {
        // Created here, on the log's thread, so the timer belongs to that thread.
        FRetry = new QTimer(this);
        FRetry->setInterval(TActionLog::RetryIntervalMs);
        connect(FRetry, &QTimer::timeout, this, &TLogWriter::Flush);
        if (!waiting().isEmpty())
            FRetry->start();
    }

    // On the log's thread, last.
    void Finish()
    {
        Flush();
        {
            QMutexLocker lock(&FMutex);
            // Whatever is still waiting is saved; an empty list removes the file.
            FSpool.Save(FWaiting);
        }
        delete FRetry;
        FRetry = nullptr;
        if (FDb) {
            FDb->close();
            // The QSqlDatabase is destroyed before removeDatabase, which expects no live handle to
            // the connection.
            FDb.reset();
            QSqlDatabase::removeDatabase(FConnectionName);
        }
    }

    void Add(const TLogRow &row)
    {
        QMutexLocker lock(&FMutex);
        FWaiting << row;
    }

    QList<TLogRow> waiting() const
    {
        QMutexLocker lock(&FMutex);
        return FWaiting;
    }

    bool Flush()
    {
        for (;;) {
            TLogRow row;
            {
                // The lock covers only reading and removing, never the insert, so Add on the GUI
                // thread never waits for the database.
                QMutexLocker lock(&FMutex);
                if (FWaiting.isEmpty())
                    break;
                row = FWaiting.first();
            }
            // The row is removed only after its insert succeeds, so a failure keeps it first in
            // line.
            if (!Insert(row)) {
                Keep();
                return false;
            }
            QMutexLocker lock(&FMutex);
            FWaiting.removeFirst();
            // Rewriting after each row shrinks the spool as rows are written, so a crash resends
            // at most the row just inserted.
            if (FSpooled)
                FSpool.Save(FWaiting);
        }
        FSpooled = false;
        if (FRetry)
            FRetry->stop();
        if (FTold) {
            FTold = false;
            // The log's own connection may be the first to see the server back.
            qCInfo(lcDb) << "the database connection is back";
            emit rowsWritten(TActionLog::tr("The database connection is back. All kept log rows are written."));
        }
        return true;
    }

signals:
    void rowsKept(const QString &message);
    void rowsWritten(const QString &message);

private:
    bool Insert(const TLogRow &row)
    {
        if (!FDb) {
            // The connection is cloned on the first insert, on the log's thread.
            FDb = std::make_unique<QSqlDatabase>(FDM.CloneConnection(FConnectionName));
            FLastOpen.invalidate();
        }
        if (!FDb->isOpen()) {
            // A dead server costs one short connect per retry, never a loop.
            if (FLastOpen.isValid() && !FLastOpen.hasExpired(TActionLog::RetryIntervalMs / 2))
                return false;
            FLastOpen.start();
            if (!FDb->open())
                return false;
        }
        try {
            FDM.ExecSql(FDM.statements().InsertLogAt(row.UserID, row.Computer, row.CName,
                                                     row.Action, row.LogTime),
                        FDb.get());
            return true;
        } catch (const EDatabaseError &) {
            // Opened afresh next time: a link that timed out is not used again.
            FDb->close();
            FLastOpen.invalidate();
            return false;
        }
    }

    void Keep()
    {
        {
            QMutexLocker lock(&FMutex);
            FSpool.Save(FWaiting);
        }
        FSpooled = true;
        if (FRetry && !FRetry->isActive())
            FRetry->start();
        // The operator is told once per outage; FTold is cleared only by a Flush that empties the
        // queue.
        if (!FTold) {
            FTold = true;
            emit rowsKept(TActionLog::tr("The database connection was lost. Log rows are kept and written "
                                         "when it comes back."));
        }
    }

    TDMCommon &FDM;
    TLogSpool FSpool;
    mutable QMutex FMutex;
    QList<TLogRow> FWaiting;
    QString FConnectionName;
    std::unique_ptr<QSqlDatabase> FDb;
    QElapsedTimer FLastOpen;
    QTimer *FRetry = nullptr;
    bool FTold = false;    // the operator knows rows are waiting
    bool FSpooled = false; // the spool file holds rows
};

TActionLog::TActionLog(TDMCommon &dm, int userId, const QString &computer,
                       const QString &spoolFolder, QObject *parent)
    : QObject(parent)
    , FDM(dm)
    , FUserId(userId)
    , FComputer(computer)
    , FThread(new QThread(this))
    , FWriter(new TLogWriter(dm, spoolFolder))
{
    FThread->setObjectName(u"action log"_s);
    // The writer has no parent, which moveToThread requires; Start is queued so it runs on the
    // log's thread.
    FWriter->moveToThread(FThread);
    connect(FWriter, &TLogWriter::rowsKept, this, &TActionLog::rowsKept);
    connect(FWriter, &TLogWriter::rowsWritten, this, &TActionLog::rowsWritten);
    FThread->start();
    QMetaObject::invokeMethod(FWriter, [w = FWriter] { w->Start(); }, Qt::QueuedConnection);
}

TActionLog::~TActionLog()
{
    // Blocks until Finish has run on the log's thread; the writer is deleted only after that
    // thread has ended.
    QMetaObject::invokeMethod(FWriter, [w = FWriter] { w->Finish(); }, Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
    delete FWriter;
}

QDateTime TActionLog::Now() const
{
    const QDateTime now = FDM.Now_();
    // An invalid database time falls back to the local clock.
    return now.isValid() ? now : QDateTime::currentDateTime();
}

void TActionLog::Write(const QString &cname, const QString &action)
{
    const TLogRow row{FUserId, FComputer, cname, action, Now()};
    qCInfo(lcUi).noquote() << "action:" << (cname.isEmpty() ? action : cname + u' ' + action);
    FWriter->Add(row);
    // The caller never waits: the insert happens later on the log's thread.
    QMetaObject::invokeMethod(FWriter, [w = FWriter] { w->Flush(); }, Qt::QueuedConnection);
}

bool TActionLog::Flush()
{
    bool done = false;
    // Blocks the caller until the writer's Flush returns; true only when every waiting row was
    // written.
    QMetaObject::invokeMethod(FWriter, [w = FWriter] { return w->Flush(); }, Qt::BlockingQueuedConnection, &done);
    return done;
}

// A copy taken under the writer's mutex.
QList<TLogRow> TActionLog::waiting() const { return FWriter->waiting(); }

#include "UActionLog.moc"
