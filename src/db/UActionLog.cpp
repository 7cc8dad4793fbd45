#include "UActionLog.h"

#include "UDMCommon.h"
#include "ULog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Wall reading only: the zone the value carries plays no part in the row.
const QString TimeFormat = u"yyyy-MM-dd HH:mm:ss.zzz"_s;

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
    const QDate date = QDate::fromString(time.left(10), Qt::ISODate);
    const QTime clock = QTime::fromString(time.mid(11), u"HH:mm:ss.zzz"_s);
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
    if (rows.isEmpty())
        return !QFile::exists(FFileName) || QFile::remove(FFileName);
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before the first byte: what the operator did is nobody else's to read.
    file.setPermissions(OwnerOnly);
    for (const TLogRow &row : rows)
        file.write(Line(row));
    return file.commit();
}

TActionLog::TActionLog(TDMCommon &dm, int userId, const QString &computer,
                       const QString &spoolFolder, QObject *parent)
    : QObject(parent)
    , FDM(dm)
    , FUserId(userId)
    , FComputer(computer)
    , FSpool(spoolFolder)
    , FWaiting(FSpool.Load())
{
    FRetry.setInterval(RetryIntervalMs);
    connect(&FRetry, &QTimer::timeout, this, &TActionLog::Flush);
    if (!FWaiting.isEmpty())
        FRetry.start();
}

TActionLog::~TActionLog()
{
    FSpool.Save(FWaiting);
}

QDateTime TActionLog::Now() const
{
    const QDateTime now = FDM.Now_();
    return now.isValid() ? now : QDateTime::currentDateTime();
}

void TActionLog::Write(const QString &cname, const QString &action)
{
    TLogRow row{FUserId, FComputer, cname, action, Now()};
    qCInfo(lcUi).noquote() << "action:" << (cname.isEmpty() ? action : cname + u' ' + action);
    if (Flush()) {
        try {
            FDM.ExecSql(FDM.statements().InsertLog(row.UserID, row.Computer, row.CName,
                                                   row.Action));
            return;
        } catch (const EDatabaseError &) {
        }
    }
    Keep(row);
}

bool TActionLog::Flush()
{
    // The retry timer may fire while a write is under way (a slot run from a signal).
    if (FFlushing || FWaiting.isEmpty())
        return FWaiting.isEmpty();
    FFlushing = true;
    qsizetype written = 0;
    try {
        for (const TLogRow &row : std::as_const(FWaiting)) {
            FDM.ExecSql(FDM.statements().InsertLogAt(row.UserID, row.Computer, row.CName,
                                                     row.Action, row.LogTime));
            ++written;
        }
    } catch (const EDatabaseError &) {
    }
    FFlushing = false;
    if (written > 0) {
        FWaiting.remove(0, written);
        FSpool.Save(FWaiting);
    }
    if (!FWaiting.isEmpty())
        return false;
    FRetry.stop();
    if (FTold) {
        FTold = false;
        emit rowsWritten(tr("The database connection is back. All kept log rows are written."));
    }
    return true;
}

void TActionLog::Keep(const TLogRow &row)
{
    FWaiting << row;
    FSpool.Save(FWaiting);
    if (!FRetry.isActive())
        FRetry.start();
    if (!FTold) {
        FTold = true;
        emit rowsKept(tr("The database connection was lost. Log rows are kept and written "
                         "when it comes back."));
    }
}
