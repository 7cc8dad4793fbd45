#pragma once
// The viewer's action log (T_Log). A row that cannot be written waits in memory, in
// order, with the moment it happened, and is written before any newer row once the
// database answers again. Waiting rows are mirrored to a spool file, so rows of a session
// that ends (or dies) during an outage are written by the next one.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QThread;

class TDMCommon;

struct TLogRow {
    int UserID = 0;
    QString Computer;
    QString CName;
    QString Action;
    QDateTime LogTime; // wall time of the database clock when the row happened

    bool operator==(const TLogRow &) const = default;
};

// The file of rows that still wait: one JSON object per line, readable only by the owner.
class TLogSpool {
public:
    // folder: where the file lives (made when missing); empty keeps nothing on disk.
    explicit TLogSpool(const QString &folder);

    QString fileName() const { return FFileName; }
    // The rows of the file, in order; lines that cannot be read are skipped.
    QList<TLogRow> Load() const;
    // Replaces the file by rows (removes it when there are none); false when it could not
    // be written.
    bool Save(const QList<TLogRow> &rows) const;

private:
    QString FFileName;
};

class TLogWriter;

// Rows are written on a thread of their own with a connection of their own: a server that
// does not answer costs the caller nothing, and its rows keep the time they happened.
class TActionLog : public QObject {
    Q_OBJECT
public:
    // While rows wait, another attempt to write them this often.
    static constexpr int RetryIntervalMs = 5000;

    // Rows left in the spool folder by an earlier session wait from the start and are
    // written first.
    TActionLog(TDMCommon &dm, int userId, const QString &computer, const QString &spoolFolder,
               QObject *parent = nullptr);
    // Makes one more attempt at the waiting rows, then keeps what is left in the spool.
    ~TActionLog() override;

    // Queues one row stamped now and returns at once; never raises.
    void Write(const QString &cname, const QString &action);
    // Waits for an attempt at every waiting row, in order; true when none is left. It
    // waits for the server: not for the window's thread.
    bool Flush();
    // The rows not written yet, oldest first.
    QList<TLogRow> waiting() const;

signals:
    // Once per outage, when the first row has to wait.
    void rowsKept(const QString &message);
    // Once, when every row kept during an outage has been written.
    void rowsWritten(const QString &message);

private:
    QDateTime Now() const;

    TDMCommon &FDM;
    int FUserId;
    QString FComputer;
    QThread *FThread;
    TLogWriter *FWriter;
};
