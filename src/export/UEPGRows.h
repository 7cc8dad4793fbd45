#pragma once
// The guide rows a window works on: a statement with its bound values over a database
// connection (the EPG page's current filter, or any other selection), walked forward
// only on a connection of its own, so that neither the memory nor the browser's current
// row depend on how many rows there are.
#include "UStatements.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>

class TDMCommon;

struct TEPGQuery {
    QSqlDatabase Connection;
    TSqlStatement Statement;
    bool isValid() const { return Connection.isValid() && !Statement.Sql.isEmpty(); }
};

// Walks the rows of a TEPGQuery once, on a clone of its connection: a browser that
// fetches on demand keeps its own cursor, and a server that streams rows to one
// statement at a time is not kept busy for the viewer's other statements.
class TEPGRowReader {
public:
    TEPGRowReader() = default;
    ~TEPGRowReader();
    TEPGRowReader(const TEPGRowReader &) = delete;
    TEPGRowReader &operator=(const TEPGRowReader &) = delete;

    // Runs the statement; false with Error() when it cannot.
    bool Open(const TEPGQuery &query);
    // The next row; false at the end or on a failure (Error() is then not empty).
    bool Next();
    // A column of the current row as text; empty when the statement has no such column.
    QString Text(const QString &field) const;
    // The same by the column's index (Column: -1 when there is none), for per-row loops.
    int Column(const QString &field) const { return FColumns.value(field.toLower(), -1); }
    QString Text(int column) const;
    QString Error() const { return FError; }
    void Close();

private:
    QString FConnectionName;
    std::optional<QSqlQuery> FQuery;
    QHash<QString, int> FColumns; // lower-case name -> index
    QString FError;
};

// One programme as the timeline and the position bar draw it.
struct TEPGProgramme {
    QString CName;
    QString EPGID; // "BID-TID-CID"
    QDateTime Start;
    qint64 DurationSeconds = 0;
    QString Title;
    QDateTime End() const { return Start.addSecs(DurationSeconds); }
};

// The programme of the current row (columns CName, BID, TID, CID, EDate, ETime,
// EDuration, Title); nullopt when its date or time is not readable. A duration that is
// not minutes:seconds counts as 0.
std::optional<TEPGProgramme> ProgrammeOf(const TEPGRowReader &row);
// Every programme of the query, in its order; false with the reason in error.
bool ReadProgrammes(const TEPGQuery &query, QList<TEPGProgramme> &programmes, QString *error);
// The programmes of the channel with that guide code that overlap [from, to), read on
// dm's connection (raises EDatabaseError). Empty for a guide code that is not three
// numbers.
QList<TEPGProgramme> ReadChannelProgrammes(TDMCommon &dm, const QString &epgId,
                                           const QDateTime &from, const QDateTime &to);

// The presenter's line of a channel: "fr" + the name with every "-" replaced by "_",
// compared without regard to case (so the key is lower case).
QString PresenterLineKey(const QString &cname);
