// The program log: where it lives, rotation by size, no passwords, the categories.
#include "ULog.h"
#include "UMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void stateFolderFollowsXdg_data();
    void stateFolderFollowsXdg();
    void scrubSecrets_data();
    void scrubSecrets();
    void rotatesBySize();
    void handlerWritesCategoriesWithTime();
    void messagesShownAreLogged();
    void textCannotMakeUpLines_data();
    void textCannotMakeUpLines();
};

// Returns an empty string when the file cannot be opened, so a missing log shows up as a failed
// line count or match rather than a crash.
static QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestLog::stateFolderFollowsXdg_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << "/srv/state"_ba << u"/srv/state/tessaly"_s;
    QTest::newRow("unset") << QByteArray() << QDir::homePath() + u"/.local/state/tessaly"_s;
}

void TestLog::stateFolderFollowsXdg()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    // Keeps the caller's value so that later tests see the environment they started with.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    if (xdg.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", xdg);
    const QString folder = StateFolder();
    // Restored before QCOMPARE, because a failing QCOMPARE returns at once and would otherwise
    // leave the variable changed.
    qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(folder, expected);
}

void TestLog::scrubSecrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("odbc string") << u"DRIVER={FreeTDS};SERVER=db;UID=sa;PWD=s3cr3t;DATABASE=x"_s
                                 << u"DRIVER={FreeTDS};SERVER=db;UID=sa;PWD=***;DATABASE=x"_s;
    QTest::newRow("ini line, any case") << u"Password = hunter2 and more"_s << u"Password = *** and more"_s;
    QTest::newRow("impersonation key") << u"ImpersonatePassword=x;y"_s << u"ImpersonatePassword=***;y"_s;
    QTest::newRow("nothing secret") << u"cannot connect to db: timeout"_s << u"cannot connect to db: timeout"_s;
}

void TestLog::scrubSecrets()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ScrubSecrets(text), expected);
}

void TestLog::rotatesBySize()
{
    QTemporaryDir dir;
    // The "sub" folder does not exist yet, so the test expects Append to create the missing folder
    // itself.
    const QString name = dir.filePath(u"sub/tessaly.log"_s);
    // A limit of 100 bytes per file and two old files kept.
    TRotatingLog log(name, 100, 2);
    const QString line(39, u'x'); // 40 bytes with the line end
    for (int i = 0; i < 10; ++i)
        QVERIFY(log.Append(line));
    // With 40-byte lines, a file holds two lines (80 bytes), since a third would reach 120. Eleven
    // appends therefore rotate several times, and only the newest line is certain to be at the end
    // of the live file.
    QVERIFY(log.Append(u"last"_s));
    // Never more than the limit in one file, two old files kept, none beyond.
    for (const QString &suffix : {QString(), u".1"_s, u".2"_s}) {
        QVERIFY2(QFileInfo::exists(name + suffix), qPrintable(suffix));
        QVERIFY(QFileInfo(name + suffix).size() <= 100);
    }
    QVERIFY(!QFileInfo::exists(name + u".3"_s));
    QVERIFY(ReadAll(name).endsWith(u"last\n"_s));
    // Neither group nor others may read the log; the masked permissions must come out empty.
    QCOMPARE(QFileInfo(name).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void TestLog::handlerWritesCategoriesWithTime()
{
    QTemporaryDir dir;
    // The final argument names the folder, and the file is expected there as tessaly.log.
    InstallLog(u"tst_log"_s, false, dir.path());
    qCInfo(lcDb) << "connected";
    // The text goes out unquoted, so the password reaches the handler exactly as written and must
    // be scrubbed there.
    qCWarning(lcConvert).noquote() << "job failed; connection PWD=topsecret;";
    qCWarning(lcRecorder) << "svdrp timeout";
    RemoveLog();
    // Written after RemoveLog, so it must not reach the file; that is why exactly three lines are
    // expected.
    qCWarning(lcDb) << "after the log was removed";
    const QString text = ReadAll(dir.filePath(u"tessaly.log"_s));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // The expected format is an ISO date and time with milliseconds, the name given to InstallLog,
    // the level in brackets and a "tessaly." category, each followed by one space.
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3} tst_log \\[(info|warning)\\] tessaly\\.\\w+: "_s);
    for (const QString &line : lines)
        QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines.at(0).contains(u"[info] tessaly.db: connected"_s));
    QVERIFY(lines.at(1).contains(u"[warning] tessaly.convert: job failed"_s));
    QVERIFY(lines.at(2).contains(u"tessaly.recorder"_s));
    QVERIFY(!text.contains(u"topsecret"_s));
}

// What the operator saw, one line each, also when a test or the window replaced the box.
void TestLog::messagesShownAreLogged()
{
    QTemporaryDir dir;
    InstallLog(u"tst_log"_s, false, dir.path());
    int shown = 0;
    // The counting handler replaces the message box, so nothing waits for a click. Each call still
    // has to be logged.
    TMessages::SetHandler([&shown](TMessages::TKind, const QString &) { ++shown; });
    // The CR LF inside the message is expected to become " / ", keeping the entry on one line.
    TMessages::ShowError(nullptr, u"The database connection was lost.\r\nLog rows are kept."_s);
    TMessages::ShowMessage(nullptr, u"The database connection is back."_s);
    // Clears the handler so that later code does not call a lambda holding a reference to the
    // local counter.
    TMessages::SetHandler(nullptr);
    RemoveLog();
    QCOMPARE(shown, 2);
    const QStringList lines = ReadAll(dir.filePath(u"tessaly.log"_s)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).endsWith(u"[warning] tessaly.ui: error shown: The database connection was lost. / Log rows are kept."_s),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(u"[info] tessaly.ui: message shown: The database connection is back."_s), qPrintable(lines.at(1)));
}

// A file name or a message holding line breaks (a job file named so on purpose) stays on
// its one line: it cannot forge the lines that follow it.
void TestLog::textCannotMakeUpLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // The forged text has the full shape of a real log line, so a line break before it would add a
    // line that passes for genuine.
    const QString forged = u"2026-01-01T00:00:00.000 tessaly-jobs [info] tessaly.convert: x.ini: Completed at 10:00:00"_s;
    QTest::newRow("line feed") << u"a.ini\n"_s + forged << u"a.ini\\n"_s + forged;
    QTest::newRow("carriage return and line feed") << u"a.ini\r\n"_s + forged << u"a.ini\\r\\n"_s + forged;
    QTest::newRow("carriage return alone") << u"a.ini\r"_s + forged << u"a.ini\\r"_s + forged;
    QTest::newRow("next line") << u"a.ini\u0085"_s + forged << u"a.ini\\u0085"_s + forged;
    QTest::newRow("line separator") << u"a.ini\u2028"_s + forged << u"a.ini\\u2028"_s + forged;
    QTest::newRow("terminal escape, tab") << u"a\x1b[2Kb\tc"_s << u"a\\u001b[2Kb\\tc"_s;
}

void TestLog::textCannotMakeUpLines()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QTemporaryDir dir;
    InstallLog(u"tst_log"_s, false, dir.path());
    qCInfo(lcConvert).noquote() << text;
    RemoveLog();
    const QString logged = ReadAll(dir.filePath(u"tessaly.log"_s));
    // The only newline allowed is the one that ends the entry.
    QCOMPARE(logged.count(u'\n'), 1);
    // chopped(1) drops that final newline. No control character or line separator may remain
    // anywhere else in the entry.
    for (const QChar c : logged.chopped(1))
        QVERIFY2(c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line, qPrintable(logged));
    QVERIFY2(logged.endsWith(u"tessaly.convert: "_s + written + u'\n'), qPrintable(logged));
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
