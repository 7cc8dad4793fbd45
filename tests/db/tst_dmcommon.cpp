// The connection module without a server: provider choice, the summer-day test, and the
// file-time conversion that Linux and Windows viewers must agree on.
#include "TestDb.h"
#include "UDMCommon.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

// Registering TDialect with the meta-type system lets it be a QTest data column and be read back
// by QFETCH in dialectOf.
Q_DECLARE_METATYPE(TDialect)

namespace {
// A zone with summer time, set before Qt reads the local zone for the first time.
const bool ZoneSet = [] {
    // The variable's initializer runs during static initialisation, before any test slot, so the C
    // library and Qt both see Berlin as the local zone from the first time they read it.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library re-read TZ now rather than keep a zone it may already have loaded.
    tzset();
    return true;
}();

QDateTime Utc(const QString &iso)
{
    // Every string passed here ends in Z, so the result is the same instant in UTC. A string that
    // does not parse gives an invalid QDateTime.
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}
} // namespace

class TestDMCommon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialectOf_data();
    void dialectOf();
    void noServerMeansNoConnection_data();
    void noServerMeansNoConnection();
    void missingSqliteFileIsNotCreated();
    void isSummerDay_data();
    void isSummerDay();
    void fileDateToDateTime_data();
    void fileDateToDateTime();
    void fileThatDoesNotExistHasNoDate();
};

void TestDMCommon::initTestCase()
{
    // This checks that the zone setup ran before any case that depends on it.
    QVERIFY(ZoneSet);
    // The cases below assume Berlin's rules: +1 in winter, +2 in summer.
    QCOMPARE(Utc(u"2026-12-13T09:00:00Z"_s).toLocalTime().offsetFromUtc(), 3600);
    QCOMPARE(Utc(u"2026-06-15T09:00:00Z"_s).toLocalTime().offsetFromUtc(), 7200);
}

void TestDMCommon::dialectOf_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<TDialect>("dialect");
    QTest::newRow("MySQL") << u"MySQL"_s << TDialect::MySql;
    QTest::newRow("mysql") << u"mysql"_s << TDialect::MySql;
    QTest::newRow("SQLite") << u"SQLite"_s << TDialect::SQLite;
    QTest::newRow("SQLITE") << u"SQLITE"_s << TDialect::SQLite;
    QTest::newRow("SQL Server") << u"SQL Server"_s << TDialect::SqlServer;
    // An empty name and any unrecognised name both fall through to SqlServer. Only the MySQL and
    // SQLite spellings, in any letter case, choose another dialect.
    QTest::newRow("empty") << QString() << TDialect::SqlServer;
    QTest::newRow("anything else") << u"MariaDB"_s << TDialect::SqlServer;
}

void TestDMCommon::dialectOf()
{
    QFETCH(QString, provider);
    QFETCH(TDialect, dialect);
    QCOMPARE(TDMCommon::DialectOf(provider), dialect);
}

void TestDMCommon::noServerMeansNoConnection_data()
{
    QTest::addColumn<QString>("provider");
    QTest::newRow("SQL Server") << u"SQL Server"_s;
    QTest::newRow("MySQL") << u"MySQL"_s;
    QTest::newRow("SQLite") << u"SQLite"_s;
}

void TestDMCommon::noServerMeansNoConnection()
{
    QFETCH(QString, provider);
    TConnectionSettings settings;
    settings.ProviderName = provider;
    TDMCommon dm;
    // Apart from the provider, the settings keep their defaults, so no server answers and Init
    // must report failure.
    QVERIFY(!dm.Init(settings));
    QVERIFY(!dm.connected());
    // The server clock difference is never measured, so it stays at zero.
    QCOMPARE(dm.TimeDifferentMs(), 0);
    // No silent fall-back onto some other connection.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.OpenQuery(dm.statements().Dictionary()));
}

void TestDMCommon::missingSqliteFileIsNotCreated()
{
    const QString folder = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(u"no-such-database.sqlite"_s);
    // This removes a leftover from an earlier run, which could otherwise let Init succeed.
    QFile::remove(file);
    TDMCommon dm;
    QVERIFY(!dm.Init(TestDb::SqliteSettings(file)));
    // Opening a missing SQLite file would normally create it. This check holds Init to leaving the
    // folder untouched.
    QVERIFY(!QFileInfo::exists(file));
}

void TestDMCommon::isSummerDay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("summer");
    // Rows are named by the Iranian calendar date. Day 1/01 is not a summer day, days 1/02 through
    // 6/30 are, and 6/31 onward is not. An invalid date is not a summer day.
    QTest::newRow("1403/01/01") << QDate(2024, 3, 20) << false;
    QTest::newRow("1403/01/02") << QDate(2024, 3, 21) << true;
    QTest::newRow("1403/03/10") << QDate(2024, 5, 30) << true;
    QTest::newRow("1403/06/30") << QDate(2024, 9, 20) << true;
    QTest::newRow("1403/06/31") << QDate(2024, 9, 21) << false;
    QTest::newRow("1403/09/10") << QDate(2024, 11, 30) << false;
    QTest::newRow("1403/12/30") << QDate(2025, 3, 20) << false;
    QTest::newRow("1404/01/02") << QDate(2025, 3, 22) << true;
    QTest::newRow("no date") << QDate() << false;
}

void TestDMCommon::isSummerDay()
{
    QFETCH(QDate, date);
    QFETCH(bool, summer);
    QCOMPARE(TDMCommon::IsSummerDay(date), summer);
}

void TestDMCommon::fileDateToDateTime_data()
{
    QTest::addColumn<QDateTime>("fileUtc");
    QTest::addColumn<QDateTime>("nowUtc");
    QTest::addColumn<int>("fixedOffset"); // -1: the process zone's rules
    QTest::addColumn<QString>("expected");

    const QDateTime winterDay = Utc(u"2026-12-13T09:00:00Z"_s);
    const QDateTime summerDay = Utc(u"2026-06-15T09:00:00Z"_s);
    // Windows converts with today's offset (+1 in December), then the rule adds the hour
    // back: the zone's own history must not add a second one (13:00).
    QTest::newRow("summer file on a winter day")
        << Utc(u"2026-06-15T10:00:00Z"_s) << winterDay << -1 << u"2026-06-15 12:00:00"_s;
    // For example, the file time is 10:00Z and today is in Berlin summer, so today's offset of +2
    // gives 12:00. The file day is not a summer day, so an hour comes off, giving 11:00.
    QTest::newRow("winter file on a summer day")
        << Utc(u"2026-12-01T10:00:00Z"_s) << summerDay << -1 << u"2026-12-01 11:00:00"_s;
    QTest::newRow("both summer")
        << Utc(u"2026-06-01T10:00:00Z"_s) << summerDay << -1 << u"2026-06-01 12:00:00"_s;
    QTest::newRow("both winter")
        << Utc(u"2026-12-01T10:00:00Z"_s) << winterDay << -1 << u"2026-12-01 11:00:00"_s;
    // Still European summer time, already Iranian winter: today's offset, no correction.
    QTest::newRow("October file on a winter day")
        << Utc(u"2026-10-10T10:00:00Z"_s) << winterDay << -1 << u"2026-10-10 11:00:00"_s;
    // 02:30 on 29 March does not exist in Berlin; the reading must survive anyway.
    QTest::newRow("wall time the zone skips")
        << Utc(u"2026-03-29T00:30:00Z"_s) << summerDay << -1 << u"2026-03-29 02:30:00"_s;
    // 12600 seconds is +3:30. The file time 10:00Z becomes 13:30 at today's offset, and the summer
    // file day adds the hour, giving 14:30. The next row subtracts it instead: 13:30 becomes
    // 12:30.
    QTest::newRow("Iranian workstation, summer file on a winter day")
        << Utc(u"2026-06-15T10:00:00Z"_s) << winterDay << 12600 << u"2026-06-15 14:30:00"_s;
    QTest::newRow("Iranian workstation, winter file on a summer day")
        << Utc(u"2026-12-01T10:00:00Z"_s) << summerDay << 12600 << u"2026-12-01 12:30:00"_s;
}

void TestDMCommon::fileDateToDateTime()
{
    QFETCH(QDateTime, fileUtc);
    QFETCH(QDateTime, nowUtc);
    QFETCH(int, fixedOffset);
    QFETCH(QString, expected);

    // The clock supplies "now", so the correction is decided by nowUtc rather than the real date
    // when the test runs.
    TTestClock clock(nowUtc);
    if (fixedOffset >= 0)
        clock.setFixedOffset(fixedOffset);
    const TDMCommon dm(nullptr, &clock);
    const QDateTime t = dm.FileDateToDateTime_(fileUtc);
    // Comparing the formatted text checks only the wall reading, whatever zone or time spec the
    // result carries.
    QCOMPARE(t.toString(u"yyyy-MM-dd HH:mm:ss"_s), expected);
}

void TestDMCommon::fileThatDoesNotExistHasNoDate()
{
    const TDMCommon dm;
    // A missing file time, given either as nullopt or as an invalid QDateTime, yields an invalid
    // result rather than some default time.
    QVERIFY(!dm.FileDateToDateTime_(std::nullopt).isValid());
    QVERIFY(!dm.FileDateToDateTime_(QDateTime()).isValid());
}

QTEST_GUILESS_MAIN(TestDMCommon)
#include "tst_dmcommon.moc"
