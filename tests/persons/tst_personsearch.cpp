// The person list's search on a real database, SQLite and (TESSALY_PERSONS_PROVIDER=mariadb)
// the MariaDB fixture's server: what is typed matches as typed, a backslash too.
#include "TestDb.h"
#include "UDMCommon.h"
#include "UFaceLabels.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs on a SQLite file by default. When TESSALY_PERSONS_PROVIDER is `mariadb` it runs on a
// database created on the fixture's server.
class TestPersonSearch : public QObject {
    Q_OBJECT
    TDMCommon FDM;
    // Set only in the MariaDB case; cleanupTestCase uses it to decide whether there is a database
    // to drop.
    std::optional<TestDb::TMariaDbServer> FServer;
    // The database name on MariaDB, or the SQLite file's path.
    QString FName;

private slots:
    void initTestCase()
    {
        QString error;
        TConnectionSettings settings;
        if (qEnvironmentVariable("TESSALY_PERSONS_PROVIDER") == u"mariadb"_s) {
            FServer = TestDb::MariaDbServer(&error);
            QVERIFY2(FServer, qPrintable(error));
            // The process id in the name keeps concurrent runs on one server apart.
            FName = u"tessaly_persons_%1"_s.arg(QCoreApplication::applicationPid());
            QVERIFY2(TestDb::CreateMariaDbDatabase(*FServer, FName, false, &error), qPrintable(error));
            settings = TestDb::MariaDbSettings(*FServer, FName);
        } else {
            QString folder = qEnvironmentVariable("TESSALY_TEST_TMP");
            if (folder.isEmpty())
                folder = QDir::temp().filePath(u"tst_personsearch"_s);
            QDir().mkpath(folder);
            FName = QDir(folder).filePath(u"persons.sqlite"_s);
            QVERIFY2(TestDb::CreateSqliteDatabase(FName, false, &error), qPrintable(error));
            settings = TestDb::SqliteSettings(FName);
        }
        QVERIFY(FDM.Init(settings));
        TFaceLabels labels(FDM);
        // One name with a backslash, one with a `%` and one plain name; each must be added with a
        // positive id.
        for (const QString &name : {u"Ali\\Reza"_s, u"50% Band"_s, u"Maryam"_s})
            QVERIFY(labels.AddPerson(name) > 0);
    }

    void cleanupTestCase()
    {
        // Only the MariaDB database is dropped; the SQLite file stays in its folder.
        if (FServer)
            TestDb::DropMariaDbDatabase(*FServer, FName);
    }

    void typedTextMatches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("found");
        QTest::newRow("plain") << u"Mary"_s << 1;
        QTest::newRow("a backslash in the name") << u"Ali\\Reza"_s << 1;
        QTest::newRow("a backslash at the end") << u"Ali\\"_s << 1;
        // `i\R` matches inside `Ali\Reza`, so the backslash is compared literally rather than
        // escaping the R.
        QTest::newRow("a backslash before a letter not in the name") << u"i\\R"_s << 1;
        // No name has a backslash after Maryam, so a backslash that acted as an escape or vanished
        // would wrongly find her.
        QTest::newRow("a backslash no name has there") << u"Maryam\\"_s << 0;
        // `%` still matches any run of characters, so `Ali%Reza` finds `Ali\Reza`.
        QTest::newRow("a typed % stays a wildcard") << u"Ali%Reza"_s << 1;
    }

    void typedTextMatches()
    {
        QFETCH(QString, search);
        QFETCH(int, found);
        // The rows are counted by stepping through them, because QSqlQuery::size() gives -1 on
        // SQLite.
        QSqlQuery q = FDM.Query(FDM.statements().PersonsLike(search));
        int rows = 0;
        while (q.next())
            ++rows;
        QCOMPARE(rows, found);
        // AnyPersonLike must agree with the statement it shares with the list.
        QCOMPARE(TFaceLabels(FDM).AnyPersonLike(search), found > 0);
    }
};

QTEST_GUILESS_MAIN(TestPersonSearch)
#include "tst_personsearch.moc"
