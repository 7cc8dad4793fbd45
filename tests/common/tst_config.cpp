// TConfig.ini reading, the per-user store and the placement rules.
#include "UConfig.h"
#include "UPlacement.h"
#include "URegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// All tests share one temporary folder, FDir; initTestCase must run first to check that folder and
// set the environment.
class TestConfig : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    // Writes the text as TConfig.ini in FDir and returns its path; truncation drops whatever an
    // earlier row wrote.
    QString WriteIni(const QByteArray &text)
    {
        const QString path = FDir.filePath(u"TConfig.ini"_s);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // XDG_CONFIG_HOME is pointed under FDir before any TUserStore is built, so stores that
        // take their location from it stay inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
    }

    // Each row gives the INI text, one field name from the table built in startupSettings and the
    // text expected for it; an empty INI means no file, so the defaults apply.
    void startupSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file: provider") << QByteArray() << u"provider"_s << u"SQL Server"_s;
        QTest::newRow("missing file: db name") << QByteArray() << u"dbname"_s << u"Dozazidir"_s;
        QTest::newRow("missing file: user") << QByteArray() << u"user"_s << u"vaz"_s;
        QTest::newRow("missing file: no socket") << QByteArray() << u"socket"_s << u"false"_s;
        QTest::newRow("HIJRI in capitals") << "[Settings]\nCalendar=HIJRI\n"_ba << u"shamsi"_s << u"true"_s;
        QTest::newRow("Shamsi is not Hijri") << "[Settings]\nCalendar=Shamsi\n"_ba << u"shamsi"_s << u"false"_s;
        // Section and key names match regardless of case, and only the word "enable" turns IranDST
        // on; "1" leaves it off.
        QTest::newRow("IranDST=enable") << "[settings]\niranDST=enable\n"_ba << u"dst"_s << u"true"_s;
        QTest::newRow("IranDST=1") << "[Settings]\nIranDST=1\n"_ba << u"dst"_s << u"false"_s;
        // A DozazIdir section alone turns the command socket on with port 5500; a Port key inside
        // that section overrides the port, but the same key in another section does not.
        QTest::newRow("DozazIdir without Port") << "[DozazIdir]\n"_ba << u"socket"_s << u"true:5500"_s;
        QTest::newRow("DozazIdir with Port") << "[dozazidir]\nPORT=6000\n"_ba << u"socket"_s << u"true:6000"_s;
        QTest::newRow("port in another section") << "[Other]\nPort=6000\n"_ba << u"socket"_s << u"false"_s;
        // A number followed by letters reads as 0, not as its leading digits.
        QTest::newRow("malformed integer") << "[Settings]\nPort=12a\n"_ba << u"port"_s << u"0"_s;
        // Only the first = separates key from value, and CR LF line ends are accepted.
        QTest::newRow("value after first =") << "[Settings]\r\nPassword=a=b;c\r\n"_ba << u"password"_s << u"a=b;c"_s;
        // A key before any section header belongs to no section, so the default is kept.
        QTest::newRow("key outside section") << "Password=x\n[Settings]\n"_ba << u"password"_s << u"86420975"_s;
        // A key that is present with an empty value yields empty text, not the default.
        QTest::newRow("present but empty") << "[Settings]\nDBName=\n"_ba << u"dbname"_s << QString();
    }
    void startupSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // For an empty INI a path that is never written is opened, to get the values used when no
        // file exists.
        TConfigFile config;
        if (ini.isEmpty())
            config.Open(FDir.filePath(u"absent.ini"_s));
        else
            config.Open(WriteIni(ini));
        const TStartupSettings s = TStartupSettings::Read(config);
        // Each setting is turned into text under a short name so that a row checks one field;
        // "socket" joins the flag and the port so that one row checks both.
        const QHash<QString, QString> fields = {
            {u"provider"_s, s.ProviderName},
            {u"dbname"_s, s.DBName},
            {u"user"_s, s.UserName},
            {u"password"_s, s.Password},
            {u"port"_s, QString::number(s.Port)},
            {u"shamsi"_s, s.ShamsiMode ? u"true"_s : u"false"_s},
            {u"dst"_s, s.IranDST ? u"true"_s : u"false"_s},
            {u"socket"_s, s.CommandSocket ? u"true:"_s + QString::number(s.CommandPort) : u"false"_s},
        };
        QCOMPARE(fields.value(field), expected);
    }

    // Section and key are looked up regardless of case, and the missing Path1 gives the default
    // while Path3 is still read.
    void eachSharePathIsReadOnItsOwn()
    {
        TConfigFile config;
        config.Open(WriteIni("[LOGIN]\nPath3=//server/share;user;pw\n"_ba));
        QCOMPARE(config.ReadString(u"Login"_s, u"Path1"_s, QString()), QString());
        QCOMPARE(config.ReadString(u"login"_s, u"path3"_s, QString()), u"//server/share;user;pw"_s);
    }

    // The program's folder wins over /etc/tessaly; a folder holding only a directory of
    // that name does not count; with no file at all the program's folder is named.
    void configLookupOrder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QStringList{u"app"_s, u"etc"_s} << u"app"_s;
        QTest::newRow("only etc") << QStringList{u"etc"_s} << u"etc"_s;
        QTest::newRow("app has a folder of that name") << QStringList{u"etc"_s, u"appdir"_s} << u"etc"_s;
        QTest::newRow("none") << QStringList{} << u"app"_s;
    }

    // Both folders always exist; each listed entry adds an empty TConfig.ini there, while "appdir"
    // instead makes a directory named TConfig.ini inside app.
    void configLookupOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QDir(root.path()).mkpath(u"app"_s);
        QDir(root.path()).mkpath(u"etc"_s);
        for (const QString &where : std::as_const(present)) {
            if (where == u"appdir"_s) {
                QDir(root.path()).mkpath(u"app/TConfig.ini"_s);
                continue;
            }
            QFile f(root.filePath(where + u"/TConfig.ini"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QStringList folders{root.filePath(u"app"_s), root.filePath(u"etc"_s)};
        // FindIn is expected to return the file in the first folder that holds a regular file of
        // that name, or the first folder's path when none does.
        QCOMPARE(TConfigFile::FindIn(folders), root.filePath(expected + u"/TConfig.ini"_s));
        QCOMPARE(TConfigFile::SearchFolders().last(), u"/etc/tessaly"_s);
    }

    void userStoreRoundTripIsPrivate()
    {
        // The file is removed first so that the read below sees the default 327 and not a value
        // from an earlier run.
        const QString path = TUserStore::FilePathFor(u"TessalyViewer"_s, QString());
        QFile::remove(path);
        {
            TUserStore store(u"TessalyViewer"_s, QString());
            QVERIFY(store.isOpen());
            QCOMPARE(store.ReadInteger(u"pc.Width"_s, 327), 327);
            store.WriteInteger(u"pc.Width"_s, 250);
            store.WriteString(u"DefaultTV"_s, u"News 24"_s);
            store.WriteBool(u"cbMuteAudio"_s, true);
            // The bytes include a control byte, 0xff, '=', a newline and a quote, which a
            // line-based text format could damage; the explicit length 5 keeps all of them.
            store.WriteBytes(u"PassWord"_s, QByteArray("\x01\xff=\n\"", 5));
            store.WriteString(u"fConvertDialog.SdExtract.FileName"_s, u"/tmp/a b/c.ts"_s);
            // Flushing before the store goes out of scope makes sure the file exists for the stat
            // check and for the second store.
            store.Flush();
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the owner may read or write the file: permission bits 0600.
        QCOMPARE(st.st_mode & 0777, 0600u);
        TUserStore again(u"TessalyViewer"_s, QString());
        QCOMPARE(again.ReadInteger(u"pc.Width"_s, 0), 250);
        QCOMPARE(again.ReadString(u"DefaultTV"_s, QString()), u"News 24"_s);
        QCOMPARE(again.ReadBool(u"cbMuteAudio"_s, false), true);
        QCOMPARE(again.ReadBytes(u"PassWord"_s, {}), QByteArray("\x01\xff=\n\"", 5));
        QCOMPARE(again.ReadString(u"fConvertDialog.SdExtract.FileName"_s, QString()), u"/tmp/a b/c.ts"_s);
        // A first argument keeps a store of its own, and cannot point outside the folder.
        TUserStore other(u"TessalyViewer"_s, u"../../x"_s);
        QCOMPARE(other.ReadInteger(u"pc.Width"_s, 1), 1);
        QCOMPARE(QFileInfo(other.fileName()).absolutePath(), QFileInfo(path).absolutePath());
    }

    // Each row gives the stored integers, the tag, the bounds expected for an 800x600 window on a
    // 1280x800 screen, and the state to set.
    void restorePlacement_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<int>("state"); // -1: unchanged
        const QRect current(10, 10, 800, 600);
        // Centred means (1280-800)/2 = 240 left and (800-600)/2 = 100 top.
        QTest::newRow("nothing stored: centred") << QVariantMap{} << -1 << QRect(240, 100, 800, 600) << 0;
        QTest::newRow("maximised at last position")
            << QVariantMap{{u"fmain.Top"_s, 20}, {u"fmain.Left"_s, 30}, {u"fmain.WindowState"_s, 2}} << -1
            << QRect(30, 20, 800, 600) << 2;
        // A stored position beyond the screen is pulled back so the window fits: 1280-800 = 480
        // left and 800-600 = 200 top.
        QTest::newRow("beyond the screen pulled back")
            << QVariantMap{{u"fmain.Top"_s, 5000}, {u"fmain.Left"_s, 9000}} << -1 << QRect(480, 200, 800, 600) << 0;
        QTest::newRow("negative becomes 0")
            << QVariantMap{{u"fmain.Top"_s, -40}, {u"fmain.Left"_s, -1}} << -1 << QRect(0, 0, 800, 600) << 0;
        // Without tag 15 the stored width and height are ignored and the current size is kept, and
        // a stored WindowState of 1 leaves ChangeState off.
        QTest::newRow("size ignored without tag 15")
            << QVariantMap{{u"fmain.Width"_s, 300}, {u"fmain.Height"_s, 200}, {u"fmain.WindowState"_s, 1}} << -1
            << QRect(240, 100, 800, 600) << -1;
        QTest::newRow("tag 15 gets its size")
            << QVariantMap{{u"fmain.Width"_s, 300}, {u"fmain.Height"_s, 200}, {u"fmain.Top"_s, 1}, {u"fmain.Left"_s, 2}}
            << 15 << QRect(2, 1, 300, 200) << 0;
        Q_UNUSED(current);
    }
    void restorePlacement()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, tag);
        QFETCH(QRect, expected);
        QFETCH(int, state);
        static int n = 0;
        // The static counter gives each row its own store, so values written by one row are not
        // seen by the next.
        TUserStore store(u"placement"_s, QString::number(++n));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            store.WriteInteger(it.key(), it.value().toInt());
        // Keys are read under the "fmain." prefix; the current bounds and the screen size feed the
        // centring and clamping shown in the rows.
        const TPlacement p = RestorePlacement(store, u"fmain"_s, tag, QRect(10, 10, 800, 600), QSize(1280, 800));
        QCOMPARE(p.Bounds, expected);
        // A false ChangeState becomes -1, so one column covers both whether a state is set and
        // which one.
        QCOMPARE(p.ChangeState ? static_cast<int>(p.State) : -1, state);
    }

    void maximisedWindowKeepsItsNormalBounds()
    {
        TUserStore store(u"placement"_s, u"save"_s);
        SavePlacement(store, u"FConverter"_s, QRect(5, 6, 700, 500), TWindowState::Normal);
        // Saving a maximised window after a normal one must keep the normal width and top and
        // record only state 2, so that a later restore returns to the normal bounds.
        SavePlacement(store, u"FConverter"_s, QRect(0, 0, 1280, 800), TWindowState::Maximized);
        QCOMPARE(store.ReadInteger(u"FConverter.Width"_s, 0), 700);
        QCOMPARE(store.ReadInteger(u"FConverter.Top"_s, 0), 6);
        QCOMPARE(store.ReadInteger(u"FConverter.WindowState"_s, 0), 2);
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
