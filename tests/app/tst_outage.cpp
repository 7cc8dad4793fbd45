// The real main window on MariaDB while the server goes away: the archive keeps playing
// (Rec, Live, Rec again), the operator is told once, and when the server is back every
// log row of the session is in T_Log in the order it happened.
#include "DateFunc.h"
#include "TestDb.h"
#include "TestFiles.h"
#include "UAbout.h"
#include "UApplication.h"
#include "UChannelBox.h"
#include "UDMCommon.h"
#include "UDateEntry.h"
#include "ULogin.h"
#include "MainSession.h"
#include "UMain.h"
#include "WindowProbe.h"
#include "ULog.h"
#include "UMessages.h"
#include "UMpvPlayer.h"
#include "URegistry.h"
#include "UStyleMenu.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Runs the shell script named by TESSALY_MARIADB_SCRIPT with the command and the
// TESSALY_MARIADB_DIR folder. The test uses it to pause the database server and to resume it. On
// failure it returns false and puts the script's merged output into error.
bool Fixture(const QString &command, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"sh"_s, {qEnvironmentVariable("TESSALY_MARIADB_SCRIPT"), command,
                            qEnvironmentVariable("TESSALY_MARIADB_DIR")});
    // waitForFinished is false both on a 60-second timeout and when the script cannot start. A
    // nonzero exit also counts as a failure, so every one of these cases reports the script's
    // output.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = u"mariadb.sh %1: %2"_s.arg(command, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// Yesterday is used so the whole archive day lies in the past, whatever the time the test runs.
QDate ArchiveDay() { return QDate::currentDate().addDays(-1); }

// Has ffmpeg write the given number of seconds of a test pattern as 3-second MPEG-TS segments
// numbered from 1, in the %05d.mpg pattern. With 9 seconds this gives 00001.mpg to 00003.mpg in
// folder.
bool MakeChunks(const QString &folder, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s,
                                u"-f"_s, u"segment"_s, u"-segment_time"_s, u"3"_s, u"-segment_format"_s,
                                u"mpegts"_s, u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}
} // namespace

class TestOutage : public QObject {
    Q_OBJECT
private:
    // Kept optional so cleanupTestCase drops the database only when a server was actually
    // obtained.
    std::optional<TestDb::TMariaDbServer> FServer;
    QString FDataBase;
    QString FRoot;
    // True between the pause and the resume. A failing QVERIFY returns early, so cleanupTestCase
    // reads this flag and resumes a server that would otherwise stay paused.
    bool FPaused = false;

private slots:
    void initTestCase()
    {
        QString error;
        FServer = TestDb::MariaDbServer(&error);
        QVERIFY2(FServer, qPrintable(error));
        FDataBase = u"tessaly_window_%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY2(TestDb::CreateMariaDbDatabase(*FServer, FDataBase, true, &error), qPrintable(error));
        FRoot = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath() + u"/tst_outage"_s);
        // Clears files left by an earlier run, since the config, state and log folders all live
        // under FRoot.
        QDir(FRoot).removeRecursively();
        // The program's settings and its log go under FRoot; the log is read back later at
        // state/tessaly/tessaly.log.
        qputenv("XDG_CONFIG_HOME", (FRoot + u"/config"_s).toUtf8());
        qputenv("XDG_STATE_HOME", (FRoot + u"/state"_s).toUtf8());
        // Yesterday's archive of "News 24" (recorded, whatever the time of day the test runs):
        // one run of three 3-second chunks ending at 10:00:09.
        const QString run = FRoot + u"/news24/"_s + ArchiveDay().toString(u"yyyyMMdd"_s) + u"/run"_s;
        QVERIFY(QDir().mkpath(run));
        QVERIFY(MakeChunks(run, 9));
        const QDateTime start(ArchiveDay(), QTime(10, 0, 0));
        // Stamps chunk k with the time start + 3k, so 00001.mpg gets 10:00:03, 00002.mpg gets
        // 10:00:06 and 00003.mpg gets 10:00:09.
        for (int k = 1; k <= 3; ++k)
            QVERIFY(SetLastWrite(run + u"/%1.mpg"_s.arg(k, 5, 10, QChar(u'0')), start.addSecs(3 * k)));
        // The run folder gets the run's last moment, 10:00:09.
        QVERIFY(SetLastWrite(run, start.addSecs(9)));
        TDMCommon dm;
        QVERIFY(dm.Init(TestDb::MariaDbSettings(*FServer, FDataBase)));
        QSqlQuery q(dm.unic());
        q.prepare(u"update channels set Record=?, Url=? where Name=?"_s);
        q.addBindValue(FRoot + u"/news24/#Date"_s);
        q.addBindValue(u"http://127.0.0.1:9/live"_s); // nobody answers: live shows "No signal"
        q.addBindValue(u"News 24"_s);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    void cleanupTestCase()
    {
        QString error;
        // Resumes only when the pause succeeded and no resume has followed it.
        if (FPaused)
            Fixture(u"resume"_s, &error);
        if (FServer)
            TestDb::DropMariaDbDatabase(*FServer, FDataBase);
    }

    void playbackGoesOnAndNoLogRowIsLost()
    {
        QStringList messages;
        // Every text sent through TMessages is collected. The checks further down require this
        // list to stay empty.
        TMessages::SetHandler([&](TMessages::TKind, const QString &text) { messages << text; });
        InstallLog(u"TessalyViewer"_s, false); // into XDG_STATE_HOME, as the program does
        const QString config = FRoot + u"/TConfig.ini"_s;
        {
            QFile ini(config);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // Points the program at the test database on the fixture server, with snapshots under
            // FRoot.
            ini.write(u"[Settings]\nProvider Name=MySQL\nDBServer=%1\nPort=%2\nDBName=%3\nUserName=%4\nPassword=%5\nSnapshotPath=%6\n"_s
                          .arg(FServer->Host).arg(FServer->Port).arg(FDataBase, FServer->User, FServer->Password, FRoot + u"/snaps"_s)
                          .toUtf8());
        }
        // Signs in as demo/demo. The Login row is expected first in T_Log because it is written
        // before the server is paused.
        TMainSession s(config, QString(), {u"TessalyViewer"_s, u"demo"_s, u"demo"_s});
        QVERIFY(s.Start());
        QVERIFY(ChooseChannel(s, u"News 24"_s));
        // The display form is what gets typed into the date entry. The yyyy/MM/dd form is what the
        // expected T_Log Action rows contain.
        const QString day = DateToDisplayStr(ArchiveDay());
        const QString gregorian = ArchiveDay().toString(u"yyyy/MM/dd"_s);
        const QDateTime at10(ArchiveDay(), QTime(10, 0, 0));

        QString error;
        // From here on, every log row is written while the server does not answer. All of them
        // must still reach T_Log after the resume.
        QVERIFY2(Fixture(u"pause"_s, &error), qPrintable(error));
        FPaused = true;
        TypeMoment(s, day + u" 10:00:02"_s);
        Press(QKeySequence(u"Alt+R"_s));
        const auto shown = [&s] {
            QString text = LabelText(s, u"LCurrent"_s) + u" | "_s + LabelText(s, u"LTVCaption"_s) + u" | "_s
                           + s.Find<QLineEdit>(u"medate"_s)->text();
            return text.replace(u'\n', u' ');
        };
        // The target is 10:00:02 plus 1.5 s, which gives 10:00:03.5. On a timeout the message
        // shows the clock, the caption and the date field.
        QTRY_VERIFY2_WITH_TIMEOUT(ClockShown(s) >= at10.addMSecs(3500), qPrintable(shown()), 10000); // 1.5 s played
        QCOMPARE(ModeShown(s), u"Rec"_s);
        QVERIFY(LabelText(s, u"LTVCaption"_s).endsWith(u"\nRecord"_s));
        QVERIFY(Activate(s));
        Press(QKeySequence(u"Alt+L"_s));
        QCOMPARE(ModeShown(s), u"Live"_s);
        QCOMPARE(LabelText(s, u"LTVCaption"_s), u"News 24\nLive"_s);
        TypeMoment(s, day + u" 10:00:05"_s);
        Press(QKeySequence(u"Alt+R"_s));
        // The target is 10:00:05 plus 1 s, which gives 6000 ms after 10:00.
        QTRY_VERIFY2_WITH_TIMEOUT(ClockShown(s) >= at10.addMSecs(6000), qPrintable(shown()), 10000); // 1 s played
        QCOMPARE(ModeShown(s), u"Rec"_s);
        QVERIFY(LabelText(s, u"LTVCaption"_s).endsWith(u"\nRecord"_s));
        // Told in the status line, not by a box that would take the operator's keys.
        auto *status = s.Main.findChild<QStatusBar *>();
        QVERIFY(status);
        // Uses QTRY's default timeout of 5 seconds.
        QTRY_VERIFY2(status->currentMessage().startsWith(u"The database connection was lost."_s),
                     qPrintable(status->currentMessage()));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));

        QVERIFY2(Fixture(u"resume"_s, &error), qPrintable(error));
        FPaused = false;
        s.Main.close(); // the LogOut row goes after the kept ones
        // Reconnecting can take longer than QTRY's default timeout, so this check waits up to 20
        // seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(status->currentMessage().startsWith(u"The database connection is back."_s),
                                  qPrintable(status->currentMessage()), 20000);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));

        // A fresh connection reads the table independently of the program's own connection.
        // Ordering by ID gives the order in which the rows were inserted.
        TDMCommon check;
        QVERIFY(check.Init(TestDb::MariaDbSettings(*FServer, FDataBase)));
        QSqlQuery rows = check.Query({u"select CName, Action from T_Log order by ID"_s, {}});
        QStringList got;
        while (rows.next())
            got << rows.value(0).toString() + u'|' + rows.value(1).toString();
        // Login and LogOut carry an empty CName. Each Rec row holds the archive moment, and the
        // Live row sits between the two Rec rows.
        QCOMPARE(got, (QStringList{u"|Login"_s, u"News 24|"_s + gregorian + u" 10:00:03"_s, u"News 24|Live"_s,
                                   u"News 24|"_s + gregorian + u" 10:00:06"_s, u"|LogOut"_s}));

        // The session's log tells support the outage, in order, and what the operator saw.
        RemoveLog();
        QFile logFile(FRoot + u"/state/tessaly/tessaly.log"_s);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(logFile.readAll());
        // Each search starts where the previous step was found. This way the five lines must
        // appear in the listed order, not merely somewhere in the log.
        qsizetype at = 0;
        for (const QString &step : {u"tessaly.db: connected to "_s, u"tessaly.db: the database connection is lost"_s,
                                    u"tessaly.ui: status shown: The database connection was lost."_s,
                                    u"tessaly.db: the database connection is back"_s,
                                    u"tessaly.ui: status shown: The database connection is back."_s}) {
            // indexOf returns -1 when the step is missing after the previous match, which fails
            // the check and prints the whole log.
            at = logged.indexOf(step, at);
            QVERIFY2(at >= 0, qPrintable(step + u"\n"_s + logged));
        }
        // The password must be non-empty, otherwise contains() would prove nothing. It must then
        // not appear anywhere in the log.
        QVERIFY(!FServer->Password.isEmpty() && !logged.contains(FServer->Password));
    }
};

int main(int argc, char *argv[])
{
    // The application object must exist before the test object, and before qExec runs the slots
    // that create widgets.
    TApplication app(argc, argv);
    TestOutage test;
    // Sets the source folder that QTest uses to look up test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outage.moc"
