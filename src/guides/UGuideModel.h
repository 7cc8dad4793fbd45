#pragma once
// A guide grid's rows: a model over the open query that fetches rows as the grid scrolls
// to them (never a copy of the whole result), showing chosen fields in a chosen order.
#include <QDateTime>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <functional>

class TGuideModel : public QSqlQueryModel {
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

    TGuideModel(TKind kind, QList<TColumn> columns, QObject *parent = nullptr);

    // The EPG grid's columns and the PPG grid's columns, in their order.
    static QList<TColumn> EPGColumns();
    static QList<TColumn> PPGColumns();

    // The clock that decides which rows are past.
    void SetNow(std::function<QDateTime()> now) { FNow = std::move(now); }
    // Shows the rows of an executed query (rows are read as they are needed).
    void Open(QSqlQuery &&query);
    void Close();
    bool IsOpen() const { return FOpen; }

    // A field of a row by name (any field of the statement, shown or not).
    QVariant Field(int row, const QString &name) const;
    // Every field of a row (QSqlQueryModel::record(row) would read the shown columns).
    QSqlRecord Row(int row) const;
    // The text a cell shows.
    QString CellText(int row, const QString &field) const;
    bool IsPast(int row) const;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TKind FKind;
    QList<TColumn> FColumns;
    std::function<QDateTime()> FNow;
    bool FOpen = false;
};

// Whether a programme that starts at date and time (stored texts) lies before now.
bool IsPastProgramme(const QString &eDate, const QString &eTime, const QDateTime &now);
