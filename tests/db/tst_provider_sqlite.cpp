// The provider suite on SQLite files made from the schema and demo scripts.
#include "ProviderSuite.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

class TestProviderSqlite : public TProviderSuite {
    Q_OBJECT
protected:
    std::optional<TConnectionSettings> CreateDatabase(const QString &tag, QString *error) override
    {
        const QString file = QDir(Folder()).filePath(tag + u".sqlite"_s);
        if (!TestDb::CreateSqliteDatabase(file, true, error))
            return std::nullopt;
        FFiles << file;
        return TestDb::SqliteSettings(file);
    }

    bool RunSchemaScript(const TConnectionSettings &settings, const QString &script,
                         QString *error) override
    {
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
        QString folder = qEnvironmentVariable("TESSALY_TEST_TMP");
        if (folder.isEmpty())
            folder = QDir::temp().filePath(u"tst_provider_sqlite"_s);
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
};

QTEST_GUILESS_MAIN(TestProviderSqlite)
#include "tst_provider_sqlite.moc"
