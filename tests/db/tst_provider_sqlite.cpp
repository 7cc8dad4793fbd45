// The provider suite on SQLite files made from the schema and demo scripts.
#include "ProviderSuite.h"
#include "UDbChannelDirectory.h"
#include "ULoginCore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// Supplies the SQLite side of TProviderSuite. Each database is its own file in Folder(), and the
// files are removed in DropDatabases.
class TestProviderSqlite : public TProviderSuite {
    Q_OBJECT
protected:
    std::optional<TConnectionSettings> CreateDatabase(const QString &tag, QString *error) override
    {
        // The tag names the file, so each database the suite asks for gets a separate file.
        const QString file = QDir(Folder()).filePath(tag + u".sqlite"_s);
        if (!TestDb::CreateSqliteDatabase(file, true, error))
            return std::nullopt;
        FFiles << file;
        return TestDb::SqliteSettings(file);
    }

    bool RunSchemaScript(const TConnectionSettings &settings, const QString &script,
                         QString *error) override
    {
        // For SQLite, Server holds the file path. The schema script is therefore run directly on
        // that file.
        return TestDb::RunScriptOnSqlite(settings.Server,
                                         TestDb::SourcePath(u"db/schema/"_s + script), error);
    }

    void DropDatabases() override
    {
        for (const QString &file : std::as_const(FFiles))
            QFile::remove(file);
    }

private:
    static QString Folder()
    {
        // TESSALY_TEST_TMP, when set, takes precedence over a subfolder of the system temp
        // directory.
        QString folder = qEnvironmentVariable("TESSALY_TEST_TMP");
        if (folder.isEmpty())
            folder = QDir::temp().filePath(u"tst_provider_sqlite"_s);
        // mkpath also succeeds when the folder exists already, so calling this repeatedly is
        // harmless.
        QDir().mkpath(folder);
        return folder;
    }

    QStringList FFiles;

private slots:
    void missingFileIsNotCreated()
    {
        const QString file = QDir(Folder()).filePath(u"missing.sqlite"_s);
        QFile::remove(file);
        TDMCommon dm;
        QVERIFY(!dm.Init(TestDb::SqliteSettings(file)));
        QVERIFY(!dm.connected());
        QVERIFY(!QFileInfo::exists(file));
    }

    void providerNameIgnoresLetterCase()
    {
        TConnectionSettings settings = FMain;
        settings.ProviderName = u"sqlite"_s;
        TDMCommon dm;
        QVERIFY(dm.Init(settings));
        QCOMPARE(dm.statements().dialect(), TDialect::SQLite);
    }

    // After the start-up reads (login, access levels, log row, channels, rights) nothing
    // stays open on the database: the guide feeder and the face recogniser, writing to the
    // same file, get through at once (no busy wait).
    void othersWriteWhileLoggedIn()
    {
        QString error;
        // A database of its own keeps the extra rows inserted below out of FMain.
        const std::optional<TConnectionSettings> settings = CreateDatabase(u"writers"_s, &error);
        QVERIFY2(settings, qPrintable(error));
        TDMCommon dm;
        QVERIFY(dm.Init(*settings));
        const std::optional<int> id = CheckLogin(dm, 1, u"demo"_s, u"demo"_s);
        QCOMPARE(id.value_or(0), 1);
        WriteLog(dm, *id, u"ws1"_s, QString(), u"Login"_s);
        QCOMPARE(ReadAccessLevels(dm).EPGAccessLevel, 2);
        TDbChannelDirectory directory(dm, *id);
        directory.Load(*id);
        QVERIFY(!directory.Channels().isEmpty());
        // The result is discarded. The call is made for the read it performs, the last of the
        // start-up reads.
        directory.Rights(directory.Channels().first().ID);

        const QString name = u"other-writer"_s;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            other.setDatabaseName(settings->Server);
            // A busy timeout of zero makes any lock still held through dm fail the insert at once,
            // instead of waiting for it.
            other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
            QVERIFY(other.open());
            QSqlQuery insert(other);
            QVERIFY2(insert.exec(u"INSERT INTO T_EPG (CName, Title) VALUES ('feeder', 'News')"_s),
                     qPrintable(insert.lastError().text()));
            QVERIFY2(insert.exec(u"INSERT INTO FaceRecognitionHistory (PersonName, isLabeled) VALUES ('x', 0)"_s),
                     qPrintable(insert.lastError().text()));
            // The query and the connection object must both be released before removeDatabase. The
            // inner block ends their lifetimes, so Qt does not warn about a connection still in
            // use.
            insert.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestProviderSqlite)
#include "tst_provider_sqlite.moc"
