// A MariaDB server that stops in the middle of a session and comes back: log rows written
// meanwhile reach T_Log in order with the time they happened, rights answer from what was
// read before, nothing raises, and the connection comes back by itself. The server is a
// fixture instance of its own, so stopping it disturbs no other test.
#include "TestDb.h"
#include "UActionLog.h"
#include "UDMCommon.h"
#include "UDbChannelDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// Waits for the reconnect attempt that the bounded retry allows next, with room to spare.
constexpr int RecoveryTimeoutMs = 4 * TActionLog::RetryIntervalMs;

bool Fixture(const QString &command, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"sh"_s, {qEnvironmentVariable("TESSALY_MARIADB_SCRIPT"), command,
                            qEnvironmentVariable("TESSALY_MARIADB_DIR")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = u"mariadb.sh %1: %2"_s.arg(command, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// T_Log keeps whole seconds; a row the server timed itself may be a second either way of
// the corrected clock, which was calibrated from a whole-second reading.
bool Within(const QDateTime &logTime, const QDateTime &from, const QDateTime &to)
{
    const auto wall = [](const QDateTime &t) { return QDateTime(t.date(), t.time(), Qt::UTC); };
    const QDateTime t = wall(logTime);
    return wall(from).addSecs(-2) <= t && t <= wall(to).addSecs(2);
}

// Stops or continues the fixture's server process: it keeps its connections but does not
// answer, as a server under a hung disk or a debugger does.
bool Signal(int sig)
{
    QFile pidFile(QDir(qEnvironmentVariable("TESSALY_MARIADB_DIR")).filePath(u"mariadbd.pid"_s));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pidFile.readAll().trimmed().toInt();
    return pid > 0 && ::kill(pid, sig) == 0;
}

} // namespace

class TestOutageMariaDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void nothingIsLostWhileTheServerIsAway();
    void aWriteDoesNotWaitForAServerThatDoesNotAnswer();

private:
    std::optional<TestDb::TMariaDbServer> FServer;
    QString FDataBase;
    bool FPaused = false;
    bool FStopped = false;
};

void TestOutageMariaDb::initTestCase()
{
    QString error;
    FServer = TestDb::MariaDbServer(&error);
    QVERIFY2(FServer, qPrintable(error));
    FDataBase = u"tessaly_outage_%1"_s.arg(QCoreApplication::applicationPid());
    QVERIFY2(TestDb::CreateMariaDbDatabase(*FServer, FDataBase, true, &error), qPrintable(error));
}

void TestOutageMariaDb::cleanupTestCase()
{
    QString error;
    if (FStopped)
        Signal(SIGCONT);
    if (FPaused)
        QVERIFY2(Fixture(u"resume"_s, &error), qPrintable(error));
    if (FServer)
        TestDb::DropMariaDbDatabase(*FServer, FDataBase);
}

void TestOutageMariaDb::nothingIsLostWhileTheServerIsAway()
{
    TDMCommon dm;
    QVERIFY(dm.Init(TestDb::MariaDbSettings(*FServer, FDataBase)));
    QSignalSpy lost(&dm, &TDMCommon::connectionLost);
    QSignalSpy restored(&dm, &TDMCommon::connectionRestored);

    TDbChannelDirectory directory(dm);
    directory.Load(1);
    QVERIFY(directory.Rights(1).AllowServerRecord);
    QVERIFY(directory.Rights(2).AllowRecord);

    const QString spoolFolder = QDir(qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath()))
                                    .filePath(u"outage-state"_s);
    QDir(spoolFolder).removeRecursively();
    TActionLog log(dm, 1, u"WS-01"_s, spoolFolder);
    QSignalSpy kept(&log, &TActionLog::rowsKept);
    QSignalSpy written(&log, &TActionLog::rowsWritten);

    struct TExpected {
        QString Action;
        QDateTime From, To; // the corrected clock around the call
    };
    QList<TExpected> expected;
    const auto write = [&](const QString &action) {
        const QDateTime from = dm.Now_();
        log.Write(u"Channel One"_s, action);
        expected << TExpected{action, from, dm.Now_()};
    };

    write(u"Login"_s);
    write(u"1405/09/22 10:00:00"_s);

    QString error;
    QVERIFY2(Fixture(u"pause"_s, &error), qPrintable(error));
    FPaused = true;

    write(u"Snapshot"_s);
    QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, RecoveryTimeoutMs);
    // The log has a connection of its own: the window's has not been used yet.
    QCOMPARE(lost.count(), 0);
    // Rights: what was read before, none for a channel never read; nothing raises.
    const TChannelRights first = directory.Rights(1);
    QVERIFY(first.AllowRecord && first.AllowServerRecord && first.AllowHiResRecord);
    const TChannelRights second = directory.Rights(2);
    QVERIFY(second.AllowRecord && !second.AllowServerRecord && second.AllowHiResRecord);
    const TChannelRights neverRead = directory.Rights(3);
    QVERIFY(!neverRead.AllowRecord && !neverRead.AllowServerRecord && !neverRead.AllowHiResRecord);
    QCOMPARE(lost.count(), 1);
    // Rows written later in the outage keep a time of their own, not the time they land.
    QTest::qWait(2000);
    write(u"Stop"_s);
    QCOMPARE(log.waiting().size(), 2);
    QCOMPARE(kept.count(), 1);
    QCOMPARE(lost.count(), 1);

    QVERIFY2(Fixture(u"resume"_s, &error), qPrintable(error));
    FPaused = false;
    const QDateTime resumedAt = dm.Now_();
    write(u"LogOut"_s);
    // Written now, or by the retry once the next reconnect attempt is due.
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, RecoveryTimeoutMs);
    QVERIFY(log.waiting().isEmpty());
    QVERIFY(!QFile::exists(TLogSpool(spoolFolder).fileName()));
    // The rights read again come from the server.
    QTRY_VERIFY_WITH_TIMEOUT(directory.Rights(3).AllowServerRecord, RecoveryTimeoutMs);
    QCOMPARE(restored.count(), 1);
    QCOMPARE(lost.count(), 1);

    QSqlQuery query = dm.Query(
        {u"select UserID,Computer,CName,Action,LogTime from T_Log order by ID"_s, {}});
    for (const TExpected &row : std::as_const(expected)) {
        QVERIFY2(query.next(), qPrintable(u"missing: "_s + row.Action));
        QCOMPARE(query.value(u"Action"_s).toString(), row.Action);
        QCOMPARE(query.value(u"UserID"_s).toInt(), 1);
        QCOMPARE(query.value(u"Computer"_s).toString(), u"WS-01"_s);
        QCOMPARE(query.value(u"CName"_s).toString(), u"Channel One"_s);
        const QDateTime logTime = query.value(u"LogTime"_s).toDateTime();
        QVERIFY2(Within(logTime, row.From, row.To),
                 qPrintable(row.Action + u": "_s + logTime.toString(Qt::ISODate) + u" not in "_s
                            + row.From.toString(Qt::ISODate) + u" .. "_s
                            + row.To.toString(Qt::ISODate)));
        if (row.Action == u"Snapshot"_s || row.Action == u"Stop"_s)
            QVERIFY(QDateTime(logTime.date(), logTime.time(), Qt::UTC)
                    < QDateTime(resumedAt.date(), resumedAt.time(), Qt::UTC));
    }
    QVERIFY(!query.next());
}

void TestOutageMariaDb::aWriteDoesNotWaitForAServerThatDoesNotAnswer()
{
    TDMCommon dm;
    QVERIFY(dm.Init(TestDb::MariaDbSettings(*FServer, FDataBase)));
    dm.ExecSql({u"delete from T_Log"_s, {}});
    const QString spoolFolder = QDir(qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath()))
                                    .filePath(u"stopped-state"_s);
    QDir(spoolFolder).removeRecursively();
    TActionLog log(dm, 1, u"WS-01"_s, spoolFolder);
    QSignalSpy kept(&log, &TActionLog::rowsKept);
    QSignalSpy written(&log, &TActionLog::rowsWritten);

    QVERIFY(Signal(SIGSTOP));
    FStopped = true;
    const QDateTime from = dm.Now_();
    log.Write(u"Channel One"_s, u"Live"_s);
    const QDateTime to = dm.Now_();
    // The caller went on before anyone knew whether the server would take the row.
    QCOMPARE(kept.count(), 0);
    QCOMPARE(log.waiting().size(), 1);
    // Then the row waits for the server that does not answer.
    QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, RecoveryTimeoutMs);
    QVERIFY(QFile::exists(TLogSpool(spoolFolder).fileName()));

    QVERIFY(Signal(SIGCONT));
    FStopped = false;
    const QDateTime resumedAt = dm.Now_();
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, RecoveryTimeoutMs);
    QVERIFY(log.waiting().isEmpty());

    QSqlQuery query = dm.Query({u"select Action,LogTime from T_Log where Action='Live' order by ID"_s, {}});
    QVERIFY(query.next());
    const QDateTime logTime = query.value(1).toDateTime();
    // The time it happened, not the time it landed.
    QVERIFY2(Within(logTime, from, to), qPrintable(logTime.toString(Qt::ISODate)));
    QVERIFY(QDateTime(logTime.date(), logTime.time(), Qt::UTC)
            < QDateTime(resumedAt.date(), resumedAt.time(), Qt::UTC));
    QVERIFY2(!query.next(), "the row was written twice");
}

QTEST_GUILESS_MAIN(TestOutageMariaDb)
#include "tst_outage_mariadb.moc"
