#include "UGuideModel.h"
#include "DateFunc.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

TGuideModel::TGuideModel(TKind kind, QList<TColumn> columns, QObject *parent)
    : QSqlQueryModel(parent)
    , FKind(kind)
    , FColumns(std::move(columns))
    , FNow([] { return QDateTime::currentDateTime(); })
{
}

QList<TGuideModel::TColumn> TGuideModel::EPGColumns()
{
    return {{u"Title"_s, u"Title"_s}, {u"EDuration"_s, u"Len"_s}, {u"ETime"_s, u"Time"_s},
            {u"EDate"_s, u"Date"_s}, {u"CName"_s, u"Channel"_s}};
}

QList<TGuideModel::TColumn> TGuideModel::PPGColumns()
{
    return {{u"PPG"_s, u"Partnership"_s}, {u"Title"_s, u"Title"_s}, {u"EDate"_s, u"EDate"_s},
            {u"ETime"_s, u"ETime"_s}, {u"EDuration"_s, u"EDuration"_s}};
}

void TGuideModel::Open(QSqlQuery &&query)
{
    setQuery(std::move(query));
    FOpen = true;
}

void TGuideModel::Close()
{
    clear();
    FOpen = false;
}

QVariant TGuideModel::Field(int row, const QString &name) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const int at = QSqlQueryModel::record().indexOf(name);
    if (at < 0)
        return {};
    // createIndex: the statement's own column, shown or not.
    return QSqlQueryModel::data(createIndex(row, at), Qt::DisplayRole);
}

QSqlRecord TGuideModel::Row(int row) const
{
    QSqlRecord record = QSqlQueryModel::record();
    if (row < 0 || row >= rowCount())
        return {};
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, QSqlQueryModel::data(createIndex(row, i), Qt::DisplayRole));
    return record;
}

QString TGuideModel::CellText(int row, const QString &field) const
{
    const QString text = Field(row, field).toString();
    const bool changedByUser = Field(row, u"UserID"_s).toInt() != 0;
    if (FKind == TKind::EPG) {
        if (field.compare(u"EDate"_s, Qt::CaseInsensitive) == 0) {
            if (text.isEmpty())
                return {};
            try {
                return DateStrToFolderDate(text);
            } catch (const EConvertError &) {
                return text; // a feed's odd date is still shown as it is
            }
        }
        if (field.compare(u"Title"_s, Qt::CaseInsensitive) == 0 && changedByUser)
            return text + u" *"_s;
        return text;
    }
    if (field.compare(u"PPG"_s, Qt::CaseInsensitive) == 0 && changedByUser)
        return text + u" *"_s;
    return text;
}

bool IsPastProgramme(const QString &eDate, const QString &eTime, const QDateTime &now)
{
    const QString today = now.date().toString(u"yyyy/MM/dd"_s);
    const QString time = now.time().toString(u"HH:mm:ss"_s);
    return eDate < today || (eDate == today && eTime < time);
}

bool TGuideModel::IsPast(int row) const
{
    if (FKind != TKind::EPG)
        return false;
    return IsPastProgramme(Field(row, u"EDate"_s).toString(), Field(row, u"ETime"_s).toString(),
                           FNow());
}

int TGuideModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TGuideModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= FColumns.size())
        return {};
    const QString &field = FColumns.at(index.column()).Field;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return CellText(index.row(), field);
    case PastRole:
        return IsPast(index.row());
    case FieldRole:
        return field;
    default:
        return {};
    }
}

QVariant TGuideModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < FColumns.size())
        return FColumns.at(section).Caption;
    return QSqlQueryModel::headerData(section, orientation, role);
}
