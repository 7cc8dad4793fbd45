/*
 * Supplies the non-widget parts of the persons-shot browser: the choice of hit statement, the
 * reading of driver date-times, label time texts, the grid model and the picture countdown. The
 * model keeps the query's raw columns but changes how two of them display: start as a display
 * date-time, and end as seconds after the start. TDelayedPicture counts its timer's ticks, so a
 * burst of Restart calls produces one due signal after the last call.
 */
#include "UPersonsShot.h"
#include "DateFunc.h"

#include <QSqlRecord>
#include <QTimer>

using namespace Qt::StringLiterals;

TSqlStatement PersonsShotStatement(const TStatements &statements, const QString &epgId,
                                   const QString &searchText, const QString &dateTimeText)
{
    // A search text wins over the date, and the date is not checked in that case.
    if (!searchText.isEmpty())
        return statements.FacesByName(epgId, searchText);
    // Only the part before the first space is the date, so "YYYY/MM/DD HH:NN" keeps "YYYY/MM/DD".
    QString date = dateTimeText.trimmed().section(u' ', 0, 0);
    if (ShamsiMode())
        date = ShamsiStrToGregorianStr(date);
    else if (!QDate::fromString(date, u"yyyy/MM/dd"_s).isValid())
        throw EConvertError(u"'%1' is not a valid date"_s.arg(date));
    return statements.FacesByDate(epgId, date);
}

QDateTime FieldDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Turning "T" and "/" into the ISO forms lets ISO and slash texts share the formats below.
    // Each format is tried on a prefix of its own length, so a longer fraction or a zone suffix is
    // cut off.
    text.replace(u'T', u' ');
    text.replace(u'/', u'-');
    for (const QString &format : {u"yyyy-MM-dd HH:mm:ss.zzz"_s, u"yyyy-MM-dd HH:mm:ss"_s,
                                  u"yyyy-MM-dd HH:mm"_s, u"yyyy-MM-dd"_s}) {
        const QDateTime t = QDateTime::fromString(text.left(format.size()), format);
        if (t.isValid())
            return t;
    }
    return {};
}

QString ConditionDateTime(const QDateTime &dateTime)
{
    const QString date = dateTime.date().toString(u"yyyy/MM/dd"_s);
    // Exactly midnight gives the date alone; any other time, even one second past, adds "
    // HH:mm:ss".
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + u' ' + dateTime.time().toString(u"HH:mm:ss"_s);
}

TPersonsShotModel::TPersonsShotModel(QObject *parent)
    : QSqlQueryModel(parent)
{
}

void TPersonsShotModel::SetTitles()
{
    setHeaderData(colStart, Qt::Horizontal, u"Start"_s);
    setHeaderData(colEnd, Qt::Horizontal, u"Len"_s);
}

QVariant TPersonsShotModel::data(const QModelIndex &item, int role) const
{
    // Only the display text of these two columns changes; other roles and columns, and the values
    // record() returns, come straight from the query.
    if (role != Qt::DisplayRole || !item.isValid()
        || (item.column() != colStart && item.column() != colEnd))
        return QSqlQueryModel::data(item, role);
    const QDateTime start = FieldDateTime(QSqlQueryModel::data(index(item.row(), colStart)));
    if (item.column() == colStart)
        return start.isValid() ? DateTimeToDisplayStr(start) : QString();
    const QDateTime end = FieldDateTime(QSqlQueryModel::data(index(item.row(), colEnd)));
    if (!start.isValid() || !end.isValid())
        return QString();
    // Len is start.secsTo(end): a hit from 10:00:00 to 10:01:05 shows 65, and an unreadable start
    // or end gives an empty cell.
    return QString::number(start.secsTo(end));
}

TDelayedPicture::TDelayedPicture(QObject *parent)
    : QObject(parent)
    , FTimer(new QTimer(this))
{
    setObjectName(u"Timer1"_s);
    FTimer->setInterval(kIntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TDelayedPicture::Tick);
}

void TDelayedPicture::Restart()
{
    // Each Restart sets the count back to 5, postponing due by a full countdown.
    FCountdown = kCountdown;
    FTimer->start();
}

void TDelayedPicture::Stop()
{
    FTimer->stop();
    FCountdown = 0;
}

bool TDelayedPicture::Active() const { return FTimer->isActive(); }

void TDelayedPicture::Tick()
{
    // The fifth tick after the last Restart brings the count to 0, about 250 ms later.
    if (--FCountdown > 0)
        return;
    // The timer stops before due is emitted, so a slot may restart it.
    FTimer->stop();
    emit due();
}
