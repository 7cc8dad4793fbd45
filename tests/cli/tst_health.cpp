// `tessaly health` run as a process on a folder of chunks with chosen times: the day's
// lines as text and as JSON, and bad usage.
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test starts the CLI as a child process; initTestCase builds one day of chunks once, and the
// tests share it through FTemplate.
class TestHealthCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textLines();
    void json();
    void badUsage_data();
    void badUsage();

private:
    // Returns the standard output of `health` with args appended; if the process has not finished
    // within 30 s it returns empty and leaves *exitCode untouched, so callers preset it to -1.
    QByteArray Run(const QStringList &args, int *exitCode = nullptr);
    // Root folder plus "/#Date", passed as --folder; the day's chunks sit under root/20251120.
    QString FTemplate;
};

namespace {
const QDate Day(2025, 11, 20);
} // namespace

void TestHealthCli::initTestCase()
{
    // Clearing the folder first keeps files from an earlier run out of the counts the tests
    // expect.
    const QString root = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath()) + u"/health"_s;
    QDir(root).removeRecursively();
    const QString run = root + u"/20251120/run-0800/"_s;
    QVERIFY(QDir().mkpath(run));
    // 08:00-08:10 in one-minute chunks, chunk 5 missing.
    for (int i = 1; i <= 10; ++i) {
        // Skipping chunk 5, which would end at 08:05, leaves the 08:04-08:05 hole reported as
        // missing.
        if (i == 5)
            continue;
        // Five-digit zero-padded names, e.g. i = 6 gives 00006.mpg, the name the missing line
        // cites.
        const QString path = run + u"%1.mpg"_s.arg(i, 5, 10, QChar(u'0'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        f.close();
        // A chunk's last-write time is its end: chunk 1 ends at 08:01 and chunk 10 at 08:10, so
        // the nine files span 08:00-08:10 at 60 s each.
        QVERIFY(SetLastWrite(path, QDateTime(Day, QTime(8, i))));
    }
    // Set after the chunks are written, because adding files to a folder changes the folder's own
    // time.
    QVERIFY(SetLastWrite(root + u"/20251120/run-0800"_s, QDateTime(Day, QTime(8, 10))));
    FTemplate = root + u"/#Date"_s;
}

QByteArray TestHealthCli::Run(const QStringList &args, int *exitCode)
{
    QProcess p;
    p.start(qEnvironmentVariable("TESSALY_CLI"), QStringList{u"health"_s} + args);
    if (!p.waitForFinished(30000))
        return {};
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

void TestHealthCli::textLines()
{
    int code = -1;
    const QString out = QString::fromUtf8(Run({u"--folder"_s, FTemplate, u"--day"_s, u"2025/11/20"_s}, &code));
    QCOMPARE(code, 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // One summary line and four stretches; simplified() collapses the padding between columns.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].endsWith(u"2025/11/20: 9 chunks in 1 runs, chunks of 60 s"_s), qPrintable(lines[0]));
    // Midnight to the run's 08:00 start is 8 hours; 08:10 to 24:00 on the last line is 15:50:00.
    QCOMPARE(lines[1].simplified(), u"00:00:00 - 08:00:00 gap 8:00:00 before the first run"_s);
    QCOMPARE(lines[2].simplified(), u"08:00:00 - 08:10:00 recorded 10:00 run-0800 (9 chunks)"_s);
    QCOMPARE(lines[3].simplified(), u"08:04:00 - 08:05:00 missing 1:00 1 chunk(s) missing before 00006.mpg"_s);
    QCOMPARE(lines[4].simplified(), u"08:10:00 - 24:00:00 stopped 15:50:00 recording stopped"_s);
}

void TestHealthCli::json()
{
    int code = -1;
    const QJsonObject root =
        QJsonDocument::fromJson(Run({u"--folder"_s, FTemplate, u"--day"_s, u"2025/11/20"_s, u"--json"_s}, &code)).object();
    QCOMPARE(code, 0);
    QCOMPARE(root.value(u"chunks"_s).toInt(), 9);
    const QJsonArray stretches = root.value(u"stretches"_s).toArray();
    // The same four stretches as the text, in the same order, so index 2 is the missing minute.
    QCOMPARE(stretches.size(), 4);
    const QJsonObject missing = stretches.at(2).toObject();
    QCOMPARE(missing.value(u"kind"_s).toString(), u"missing"_s);
    // Local date-times without an offset, to the millisecond.
    QCOMPARE(missing.value(u"from"_s).toString(), u"2025-11-20T08:04:00.000"_s);
    QCOMPARE(missing.value(u"to"_s).toString(), u"2025-11-20T08:05:00.000"_s);
    QCOMPARE(missing.value(u"seconds"_s).toInt(), 60);
}

void TestHealthCli::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Usage errors exit with 2; a day folder that does not exist is a run-time failure and exits
    // with 1.
    QTest::newRow("no day") << QStringList{u"--folder"_s, u"/x/#Date"_s} << 2;
    QTest::newRow("day not a date") << QStringList{u"--folder"_s, u"/x/#Date"_s, u"--day"_s, u"20/11/2025"_s} << 2;
    QTest::newRow("channel and folder")
        << QStringList{u"--folder"_s, u"/x/#Date"_s, u"--channel"_s, u"A"_s, u"--day"_s, u"2025/11/20"_s} << 2;
    QTest::newRow("store without a channel")
        << QStringList{u"--folder"_s, u"/x/#Date"_s, u"--day"_s, u"2025/11/20"_s, u"--scan"_s, u"--store"_s} << 2;
    QTest::newRow("no such day folder") << QStringList{u"--folder"_s, u"/nonexistent/#Date"_s, u"--day"_s, u"2025/11/20"_s} << 1;
}

void TestHealthCli::badUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    int code = -1;
    Run(args, &code);
    QCOMPARE(code, exitCode);
}

QTEST_GUILESS_MAIN(TestHealthCli)
#include "tst_health.moc"
