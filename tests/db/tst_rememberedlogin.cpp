// The remembered login: the password is kept only for AutoLogin, in the desktop's secret
// store when one works (TESSALY_EXPECT_SECRET_SERVICE=1: run on a private bus with a real
// GNOME Keyring by tests/fixtures/secret-service.sh), else scrambled in the private file;
// what earlier versions left in the file is still read, and moved.
#include "ULoginCore.h"
#include "URegistry.h"
#include "URememberedLogin.h"
#include "USecretStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestRememberedLogin : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    bool FSecretService = false;
    int FRun = 0;
    std::unique_ptr<TUserStore> FStore;
    std::unique_ptr<TSecretStore> FSecrets;

    TRememberedLogin Login() { return TRememberedLogin(*FStore, *FSecrets); }

    // The file as a later run reads it.
    TUserStore Reopened() const { return TUserStore(u"TessalyViewer"_s, u"run%1"_s.arg(FRun)); }

    QByteArray FileBytes() const
    {
        QFile file(FStore->fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Where the password of `user` is now: in the secret store, in the file, in both or nowhere.
    void CheckKept(const QString &user, const QString &password, bool kept)
    {
        const TUserStore file = Reopened();
        QVERIFY(file.ValueExists(u"PassWord"_s)); // the value earlier versions read stays
        const QByteArray scrambled = file.ReadBytes(u"PassWord"_s, {});
        const TSecretStore::TRead secret = FSecrets->Read(Login().SecretKey(user));
        if (FSecretService) {
            QVERIFY2(scrambled.isEmpty(), "the secret store works: nothing in the file");
            QCOMPARE(secret.Status, kept ? TSecretStore::TStatus::Ok : TSecretStore::TStatus::NotFound);
            QCOMPARE(secret.Value, kept ? password : QString());
        } else {
            QCOMPARE(secret.Status, TSecretStore::TStatus::Unavailable);
            QCOMPARE(scrambled, kept ? ScramblePassword(password.toUtf8()) : QByteArray());
        }
        if (!password.isEmpty())
            QVERIFY2(!FileBytes().contains(password.toUtf8()), "never in the clear");
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(FStore->fileName()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        FSecretService = qEnvironmentVariable("TESSALY_EXPECT_SECRET_SERVICE") == u"1"_s;
        if (!FSecretService) {
            // The fallback, whatever desktop this runs on: no bus to ask.
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qputenv("XDG_RUNTIME_DIR", FDir.path().toUtf8());
        }
        FSecrets = std::make_unique<TSecretStore>(u"TessalyViewer test"_s, std::chrono::seconds(20));
        QCOMPARE(FSecrets->MayWork(), FSecretService);
    }

    void init()
    {
        ++FRun; // a store file of its own for each test
        FStore = std::make_unique<TUserStore>(u"TessalyViewer"_s, u"run%1"_s.arg(FRun));
        QVERIFY(FStore->isOpen());
    }

    void keepsThePasswordOnlyForAutoLogin()
    {
        const QString user = u"O'Neil"_s;
        const QString password = u"o'neil pass گذرواژه"_s;

        Login().Save({user, password, false});
        CheckKept(user, password, false);
        TRememberedLogin::TLogin loaded = Login().Load(QString());
        QCOMPARE(loaded.UserName, user);
        QCOMPARE(loaded.Password, QString());
        QCOMPARE(loaded.AutoLogin, false);

        Login().Save({user, password, true});
        CheckKept(user, password, true);
        loaded = Login().Load(QString());
        QCOMPARE(loaded.UserName, user);
        QCOMPARE(loaded.Password, password);
        QCOMPARE(loaded.AutoLogin, true);

        // AutoLogin turned off again: the password goes from wherever it was.
        Login().Save({user, password, false});
        CheckKept(user, password, false);
        QCOMPARE(Login().Load(QString()).Password, QString());
    }

    void anotherUserTakesThePlace()
    {
        Login().Save({u"first"_s, u"one"_s, true});
        Login().Save({u"second"_s, u"two"_s, true});
        CheckKept(u"second"_s, u"two"_s, true);
        if (FSecretService)
            QCOMPARE(FSecrets->Read(Login().SecretKey(u"first"_s)).Status, TSecretStore::TStatus::NotFound);
        const TRememberedLogin::TLogin loaded = Login().Load(QString());
        QCOMPARE(loaded.UserName, u"second"_s);
        QCOMPARE(loaded.Password, u"two"_s);
    }

    void readsAndMovesTheScrambledPassword_data()
    {
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("AutoLogin") << true;
        QTest::newRow("no AutoLogin") << false;
    }

    // What an earlier version, or a run without a secret store, left in the file.
    void readsAndMovesTheScrambledPassword()
    {
        QFETCH(bool, autoLogin);
        const QString password = u"demo"_s;
        FStore->WriteString(u"UserName"_s, u"operator"_s);
        FStore->WriteBytes(u"PassWord"_s, QByteArray::fromHex("fee9e1f1")); // "demo" scrambled
        FStore->WriteBool(u"AutoLogin"_s, autoLogin);
        FStore->Flush();

        const TRememberedLogin::TLogin loaded = Login().Load(u"ignored"_s);
        QCOMPARE(loaded.UserName, u"operator"_s);
        QCOMPARE(loaded.Password, password);
        QCOMPARE(loaded.AutoLogin, autoLogin);

        const QByteArray left = Reopened().ReadBytes(u"PassWord"_s, {});
        if (FSecretService && autoLogin) {
            QCOMPARE(left, QByteArray()); // moved into the secret store
            QCOMPARE(FSecrets->Read(Login().SecretKey(u"operator"_s)).Value, password);
        } else {
            // Left as it was until the next login decides (no secret store, or not asked for).
            QCOMPARE(left, QByteArray::fromHex("fee9e1f1"));
        }

        Login().Save(loaded);
        CheckKept(u"operator"_s, password, autoLogin);
    }

    void theSecretStoreWinsOverAnOlderFileCopy()
    {
        if (!FSecretService)
            QSKIP("needs the secret store (the secret-service run of this test)");
        QCOMPARE(FSecrets->Write(Login().SecretKey(u"demo"_s), u"newer"_s), TSecretStore::TStatus::Ok);
        FStore->WriteString(u"UserName"_s, u"demo"_s);
        FStore->WriteBytes(u"PassWord"_s, ScramblePassword("older"));
        FStore->WriteBool(u"AutoLogin"_s, true);
        FStore->Flush();

        QCOMPARE(Login().Load(QString()).Password, u"newer"_s);
        CheckKept(u"demo"_s, u"newer"_s, true);
    }

    // A bus whose address leads nowhere (the desktop's bus gone): the file takes it.
    void aSecretStoreThatDoesNotAnswerLeavesItToTheFile()
    {
        if (FSecretService)
            QSKIP("the run without a secret store covers this");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(FDir.filePath(u"no-bus"_s)));
        TSecretStore dead(u"TessalyViewer test"_s, std::chrono::seconds(20));
        QVERIFY(dead.MayWork());
        TRememberedLogin(*FStore, dead).Save({u"operator"_s, u"pass"_s, true});
        QVERIFY(!dead.MayWork()); // asked once, then no more waiting
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QCOMPARE(Reopened().ReadBytes(u"PassWord"_s, {}), ScramblePassword("pass"));
        QCOMPARE(TRememberedLogin(*FStore, dead).Load(QString()).Password, u"pass"_s);
    }
};

QTEST_GUILESS_MAIN(TestRememberedLogin)
#include "tst_rememberedlogin.moc"
