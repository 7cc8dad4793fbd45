// The provider suite on the real MariaDB server of the mariadb fixture.
#include "ProviderSuite.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

// Supplies the MariaDB side of TProviderSuite. One fixture server is shared by all its databases,
// and every database it creates is dropped at the end.
class TestProviderMariaDb : public TProviderSuite {
    Q_OBJECT
protected:
    std::optional<TConnectionSettings> CreateDatabase(const QString &tag, QString *error) override
    {
        // The server is started on the first call only. If it cannot start, MariaDbServer fills
        // error and no settings are returned.
        if (!FServer && !(FServer = TestDb::MariaDbServer(error)))
            return std::nullopt;
        // The process id plus the tag make the name unique, so concurrent runs on the same server
        // do not collide.
        const QString name = u"tessaly_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(tag);
        if (!TestDb::CreateMariaDbDatabase(*FServer, name, true, error))
            return std::nullopt;
        // The name is remembered so DropDatabases can remove it afterwards.
        FDataBases << name;
        return TestDb::MariaDbSettings(*FServer, name);
    }

    bool RunSchemaScript(const TConnectionSettings &settings, const QString &script,
                         QString *error) override
    {
        // The script comes from the source tree's db/schema folder and runs against the named
        // database on the same server.
        return TestDb::RunScriptOnMariaDb(*FServer, settings.DataBase,
                                          TestDb::SourcePath(u"db/schema/"_s + script), error);
    }

    void DropDatabases() override
    {
        // If the server was never started, no database was created, so there is nothing to drop.
        if (!FServer)
            return;
        for (const QString &name : std::as_const(FDataBases))
            TestDb::DropMariaDbDatabase(*FServer, name);
    }

private:
    std::optional<TestDb::TMariaDbServer> FServer;
    QStringList FDataBases;

private slots:
    void emptyDataBaseMeansDozazidir()
    {
        // The fixture made Dozazidir; an empty name falls back to it.
        TConnectionSettings settings = FMain;
        settings.DataBase.clear();
        TDMCommon dm;
        QVERIFY(dm.Init(settings));
        QSqlQuery &query = dm.OpenQuery({u"select database()"_s, {}});
        QVERIFY(query.isValid());
        // The name is compared in lower case, because the letter case the server reports may
        // differ from Dozazidir.
        QCOMPARE(query.value(0).toString().toLower(), u"dozazidir"_s);
    }

    void providerNameIgnoresLetterCase()
    {
        TConnectionSettings settings = FMain;
        settings.ProviderName = u"mysql"_s;
        TDMCommon dm;
        QVERIFY(dm.Init(settings));
        QCOMPARE(dm.statements().dialect(), TDialect::MySql);
        // A lower-case provider name still selects the MySQL statements, as the NOW() text shows.
        QCOMPARE(dm.statements().ServerNow().Sql, u"select NOW()"_s);
    }

    void connectionFailuresReturnFalse_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("wrong password") << u"password"_s;
        QTest::newRow("unknown database") << u"database"_s;
        QTest::newRow("closed port") << u"port"_s;
    }

    void connectionFailuresReturnFalse()
    {
        QFETCH(QString, what);
        TConnectionSettings settings = FMain;
        if (what == u"password")
            settings.Password = u"not the password"_s;
        else if (what == u"database")
            settings.DataBase = u"NoSuchDatabase"_s;
        else {
            // Listening and then closing reserves a port nobody listens on, so the connection is
            // refused quickly instead of timing out.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            settings.Port = probe.serverPort();
            probe.close();
        }
        TDMCommon dm;
        QVERIFY(!dm.Init(settings));
        QVERIFY(!dm.connected());
        // After a failed Init, the clock difference is left at zero.
        QCOMPARE(dm.TimeDifferentMs(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProviderMariaDb)
#include "tst_provider_mariadb.moc"
