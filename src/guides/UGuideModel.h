#pragma once
// A guide grid's rows: read a page at a time as the grid scrolls to them (never a copy of
// the whole result), on a connection of their own in a worker thread, showing chosen fields
// in a chosen order.
#include "UGuideReader.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QSqlRecord>
#include <functional>

class TGuideModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TRole {
        // True when the programme started before "now" (EPG rows only).
        PastRole = Qt::UserRole + 1,
        // The field's name of the column.
        FieldRole,
    };
    enum class TKind { EPG, PPG };
    struct TColumn {
        QString Field;
        QString Caption;
    };
    // Rows of the first page, and the least of a later one.
    static constexpr int PageRows = 256;

    TGuideModel(TKind kind, QList<TColumn> columns, QObject *parent = nullptr);

    // The EPG grid's columns and the PPG grid's columns, in their order.
    static QList<TColumn> EPGColumns();
    static QList<TColumn> PPGColumns();
    TKind Kind() const { return FKind; }
    // The field shown in a column.
    QString ColumnField(int column) const { return FColumns.value(column).Field; }

    // The clock that decides which rows are past.
    void SetNow(std::function<QDateTime()> now) { FNow = std::move(now); }
    // Runs the statement on a connection like db's and shows its first rows when they come
    // (at least `atLeast` of them when there are so many); the rows shown until then go.
    // Returns at once.
    void Open(const QSqlDatabase &db, const TSqlStatement &statement, int atLeast = 0);
    void Close();
    bool IsOpen() const { return FOpen; }
    // A statement or a page is being read.
    bool Reading() const { return FReading; }

    // A field of a row by name (any field of the statement, shown or not).
    QVariant Field(int row, const QString &name) const;
    // Every field of a row.
    QSqlRecord Row(int row) const;
    // The text a cell shows.
    QString CellText(int row, const QString &field) const;
    bool IsPast(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

signals:
    // The first rows of the statement opened last are shown.
    void opened();
    // The statement opened last failed.
    void failed(const QString &message);

private:
    void PageRead(const TGuideRows &page);

    TKind FKind;
    QList<TColumn> FColumns;
    std::function<QDateTime()> FNow;
    TGuideReader *FReader;
    TGuideConnection FConnection;
    TSqlStatement FStatement;
    quint64 FTicket = 0;
    QList<QSqlRecord> FRows;
    QSqlRecord FFields;
    bool FOpen = false;
    bool FReading = false;
    bool FMore = false;
};

// Whether a programme that starts at date and time (stored texts) lies before now.
bool IsPastProgramme(const QString &eDate, const QString &eTime, const QDateTime &now);
