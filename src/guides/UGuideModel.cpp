/*
 * A table model over guide rows that a TGuideReader reads page by page. Open resets the rows and
 * requests the first page. PageRead accepts a reply only when its ticket matches the current one,
 * so Close or a new Open turns replies still on their way stale. fetchMore requests the next page
 * while the last reply said there are more and no read is pending. data serves a column's display
 * text, a past flag for EPG rows, and the field name through the custom roles.
 */
#include "UGuideModel.h"
#include "DateFunc.h"

#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

// FNow defaults to the system clock. IsPast reads the time only through this function.
TGuideModel::TGuideModel(TKind kind, QList<TColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , FKind(kind)
    , FColumns(std::move(columns))
    , FNow([] { return QDateTime::currentDateTime(); })
    , FReader(new TGuideReader(this))
{
    connect(FReader, &TGuideReader::pageRead, this, &TGuideModel::PageRead);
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

void TGuideModel::Open(const QSqlDatabase &db, const TSqlStatement &statement, int atLeast)
{
    beginResetModel();
    FRows.clear();
    FOpen = true;
    FMore = false;
    FReading = true;
    FConnection = TGuideConnection::Like(db);
    FStatement = statement;
    // Each Open takes a new ticket, so PageRead ignores pages of the previous statement.
    FTicket = FReader->NewTicket();
    endResetModel();
    // The first page holds PageRows rows, or atLeast when that is larger.
    FReader->Read(FConnection, FTicket, FStatement, 0, std::max(PageRows, atLeast));
}

void TGuideModel::Close()
{
    beginResetModel();
    FRows.clear();
    FFields = QSqlRecord();
    FOpen = false;
    FMore = false;
    FReading = false;
    FTicket = FReader->NewTicket(); // whatever is on its way is stale
    endResetModel();
}

void TGuideModel::PageRead(const TGuideRows &page)
{
    if (page.Ticket != FTicket)
        return; // an older statement's rows
    // An error stops further paging and is reported through failed. Rows already read stay in the
    // model.
    FReading = false;
    if (!page.Error.isEmpty()) {
        FMore = false;
        emit failed(page.Error);
        return;
    }
    FFields = page.Fields;
    FMore = page.More;
    if (!page.Rows.isEmpty()) {
        // New rows go after the current last one. For example, with 100 rows held, a page of 50
        // inserts rows 100 to 149.
        beginInsertRows({}, int(FRows.size()), int(FRows.size() + page.Rows.size() - 1));
        FRows.append(page.Rows);
        endInsertRows();
    }
    // opened is emitted only for the first page (From 0), even when that page is empty.
    if (page.From == 0)
        emit opened();
}

bool TGuideModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the top level pages, and only one read runs at a time.
    return !parent.isValid() && FOpen && FMore && !FReading;
}

void TGuideModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The read starts at the current row count, with a size of at least that count. With PageRows
    // 100, holding 100 rows asks for 100 more, and holding 200 asks for 200, so pages double.
    FReading = true;
    // Pages grow with what was read: each runs the statement again.
    FReader->Read(FConnection, FTicket, FStatement, int(FRows.size()),
                  std::max(PageRows, int(FRows.size())));
}

int TGuideModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

QVariant TGuideModel::Field(int row, const QString &name) const
{
    if (row < 0 || row >= FRows.size())
        return {};
    const QSqlRecord &record = FRows.at(row);
    const int at = record.indexOf(name);
    return at < 0 ? QVariant() : record.value(at);
}

QSqlRecord TGuideModel::Row(int row) const
{
    if (row < 0 || row >= FRows.size())
        return {};
    return FRows.at(row);
}

QString TGuideModel::CellText(int row, const QString &field) const
{
    const QString text = Field(row, field).toString();
    // A UserID other than 0 marks a row a user changed. Such a row gets a trailing star on Title
    // (EPG) or on PPG.
    const bool changedByUser = Field(row, u"UserID"_s).toInt() != 0;
    if (FKind == TKind::EPG) {
        if (field.compare(u"EDate"_s, Qt::CaseInsensitive) == 0) {
            if (text.isEmpty())
                return {};
            try {
                // EDate is shown in the folder date form rather than its stored text.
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
    // The comparison is on text. yyyy/MM/dd and HH:mm:ss sort the same as the dates and times they
    // hold, so a row at 09:05:00 today is past at 09:30:00.
    return eDate < today || (eDate == today && eTime < time);
}

bool TGuideModel::IsPast(int row) const
{
    // PPG rows are never marked as past.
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
    // Columns beyond the list give no data. Rows out of range give empty text through Field.
    if (!index.isValid() || index.column() >= FColumns.size())
        return {};
    const QString &field = FColumns.at(index.column()).Field;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip shows the same text as the cell, so a cut-off title can still be read.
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
    // Horizontal captions come from the column list. Every other request is left to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < FColumns.size())
        return FColumns.at(section).Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}
