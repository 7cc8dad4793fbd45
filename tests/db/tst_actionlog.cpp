// The action log on a SQLite file whose T_Log table goes away and comes back (renamed):
// rows that cannot be written wait in order with their own time, are written before newer
// ones, outlive the session in the spool file, and the operator hears once per outage.
#include "TestDb.h"
#include "UActionLog.h"
#include "UDMCommon.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct TStoredRow {
    int UserID;
    QString Computer, CName, Action, LogTime;
};

// Wall time text as T_Log keeps it (whole seconds).
QString LogText(const QDateTime &t)
{
    return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

class TestActionLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keptRowsGoFirstWithTheirOwnTime();
    void rowsOutliveTheSession();
    void spoolSkipsDamagedLines();

private:
    void TakeTableAway();
    void BringTableBack();
    QList<TStoredRow> StoredRows();

    QString FFolder;
    QString FSpoolFolder;
    std::unique_ptr<TTestClock> FClock;
    std::unique_ptr<TDMCommon> FDM;
};

void TestActionLog::init()
{
    FFolder = QDir(qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath()))
                  .filePath(u"actionlog-"_s + QString::fromLatin1(QTest::currentTestFunction()));
    QDir(FFolder).removeRecursively();
    QVERIFY(QDir().mkpath(FFolder));
    FSpoolFolder = QDir(FFolder).filePath(u"state/tessaly"_s);
    const QString file = QDir(FFolder).filePath(u"log.sqlite"_s);
    QString error;
    QVERIFY2(TestDb::CreateSqliteDatabase(file, true, &error), qPrintable(error));
    FClock = std::make_unique<TTestClock>();
    FDM = std::make_unique<TDMCommon>(nullptr, FClock.get());
    QVERIFY(FDM->Init(TestDb::SqliteSettings(file)));
}

void TestActionLog::cleanup()
{
    FDM.reset();
    FClock.reset();
    QDir(FFolder).removeRecursively();
}

void TestActionLog::TakeTableAway()
{
    FDM->ExecSql({u"alter table T_Log rename to T_Log_away"_s, {}});
}

void TestActionLog::BringTableBack()
{
    FDM->ExecSql({u"alter table T_Log_away rename to T_Log"_s, {}});
}

QList<TStoredRow> TestActionLog::StoredRows()
{
    QList<TStoredRow> rows;
    QSqlQuery query = FDM->Query(
        {u"select UserID,Computer,CName,Action,LogTime from T_Log order by ID"_s, {}});
    while (query.next())
        rows << TStoredRow{query.value(0).toInt(), query.value(1).toString(),
                           query.value(2).toString(), query.value(3).toString(),
                           query.value(4).toString()};
    return rows;
}

void TestActionLog::keptRowsGoFirstWithTheirOwnTime()
{
    TActionLog log(*FDM, 7, u"WS-07"_s, FSpoolFolder);
    QSignalSpy kept(&log, &TActionLog::rowsKept);
    QSignalSpy written(&log, &TActionLog::rowsWritten);

    log.Write(u"News 24"_s, u"Live"_s);
    const QDateTime liveAt = FDM->Now_();
    QVERIFY(log.Flush());

    TakeTableAway();
    FClock->advance(90 * 1000);
    const QDateTime firstKeptAt = FDM->Now_();
    log.Write(u"News 24"_s, u"1405/09/22 10:00:00"_s);
    FClock->advance(90 * 1000);
    const QDateTime secondKeptAt = FDM->Now_();
    log.Write(QString(), u"it's \"quoted\"; --"_s);
    QVERIFY(!log.Flush());
    QCOMPARE(log.waiting().size(), 2);
    // Once per outage, however many rows wait; the window shows the text as it is.
    QTRY_COMPARE(kept.count(), 1);
    QVERIFY(kept.at(0).at(0).toString().contains(u"kept"_s));
    QCOMPARE(written.count(), 0);

    // A retry while the table is still away changes nothing.
    QVERIFY(!log.Flush());
    QCOMPARE(log.waiting().size(), 2);

    BringTableBack();
    FClock->advance(90 * 1000);
    log.Write(u"Sport HD"_s, u"Stop"_s);
    QVERIFY(log.Flush());
    QVERIFY(log.waiting().isEmpty());
    QTRY_COMPARE(written.count(), 1);
    QCOMPARE(kept.count(), 1);

    const QList<TStoredRow> rows = StoredRows();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].Action, u"Live"_s);
    QCOMPARE(rows[1].Action, u"1405/09/22 10:00:00"_s);
    QCOMPARE(rows[1].LogTime, LogText(firstKeptAt));
    QCOMPARE(rows[2].Action, u"it's \"quoted\"; --"_s);
    QCOMPARE(rows[2].CName, QString());
    QCOMPARE(rows[2].LogTime, LogText(secondKeptAt));
    QCOMPARE(rows[3].Action, u"Stop"_s);
    for (const TStoredRow &row : rows) {
        QCOMPARE(row.UserID, 7);
        QCOMPARE(row.Computer, u"WS-07"_s);
    }
    // Rows written at once carry the corrected clock, as the kept ones do.
    QVERIFY2(qAbs(QDateTime::fromString(rows[0].LogTime, u"yyyy-MM-dd HH:mm:ss"_s)
                      .secsTo(QDateTime(liveAt.date(), liveAt.time())))
                 <= 2,
             qPrintable(rows[0].LogTime + u" vs "_s + LogText(liveAt)));

    // A second outage is told again.
    TakeTableAway();
    log.Write(QString(), u"Again"_s);
    QVERIFY(!log.Flush());
    QTRY_COMPARE(kept.count(), 2);
    BringTableBack();
    QVERIFY(log.Flush());
    QTRY_COMPARE(written.count(), 2);
    QCOMPARE(StoredRows().size(), 5);
}

void TestActionLog::rowsOutliveTheSession()
{
    const QString spoolFile = TLogSpool(FSpoolFolder).fileName();
    QDateTime keptAt;
    {
        TActionLog log(*FDM, 1, u"WS-01"_s, FSpoolFolder);
        TakeTableAway();
        keptAt = FDM->Now_();
        log.Write(u"Channel One"_s, u"Snapshot"_s);
        FClock->advance(60 * 1000);
        log.Write(u"Channel One"_s, u"LogOut"_s);
        QVERIFY(!log.Flush());
        // On disk while the session still runs: a crash keeps them too.
        QCOMPARE(TLogSpool(FSpoolFolder).Load(), log.waiting());
    }
    QVERIFY(QFile::exists(spoolFile));
    // Mode 0600 (Qt adds the "User" bits, which repeat the owner's for the owner).
    QCOMPARE(QFile::permissions(spoolFile)
                 & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    BringTableBack();
    FClock->advance(3600 * 1000);

    // The next session, of another operator, writes them first with their own user.
    TActionLog next(*FDM, 2, u"WS-02"_s, FSpoolFolder);
    QCOMPARE(next.waiting().size(), 2);
    QSignalSpy written(&next, &TActionLog::rowsWritten);
    next.Write(u"Sport HD"_s, u"Login"_s);
    QVERIFY(next.Flush());
    QVERIFY(next.waiting().isEmpty());
    QVERIFY(!QFile::exists(spoolFile));
    // This session never told of an outage, so there is nothing to take back.
    QCOMPARE(written.count(), 0);

    const QList<TStoredRow> rows = StoredRows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].UserID, 1);
    QCOMPARE(rows[0].Computer, u"WS-01"_s);
    QCOMPARE(rows[0].Action, u"Snapshot"_s);
    QCOMPARE(rows[0].LogTime, LogText(keptAt));
    QCOMPARE(rows[1].Action, u"LogOut"_s);
    QCOMPARE(rows[1].LogTime, LogText(keptAt.addSecs(60)));
    QCOMPARE(rows[2].UserID, 2);
    QCOMPARE(rows[2].Action, u"Login"_s);
}

void TestActionLog::spoolSkipsDamagedLines()
{
    const TLogSpool spool(FSpoolFolder);
    const TLogRow first{3, u"ws\\back"_s, u"شبکه خبر"_s, u"line\nbreak"_s,
                        QDateTime(QDate(2026, 12, 13), QTime(10, 0, 5))};
    const TLogRow second{3, QString(), QString(), u"LogOut"_s,
                         QDateTime(QDate(2026, 12, 13), QTime(10, 1, 0))};
    QVERIFY(spool.Save({first, second}));

    QFile file(spool.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QCOMPARE(lines.size(), 3); // two rows and the end of the last line
    // Garbage between the rows and a last row cut short, as a crash mid-write leaves it.
    const QByteArray damaged = lines[0] + "\nnot a row\n" + lines[1] + '\n'
        + lines[1].left(lines[1].size() / 2);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();

    QCOMPARE(spool.Load(), (QList<TLogRow>{first, second}));
}

QTEST_GUILESS_MAIN(TestActionLog)
#include "tst_actionlog.moc"
