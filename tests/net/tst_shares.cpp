// The shares of [Login] Path1..Path9 as they are logged on: which keys, which resource,
// user and password; and the start-up logons in the background, against a fake `gio`
// on the PATH whose logon to one server never answers.
#include "UConfig.h"
#include "UPathMap.h"
#include "UShares.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QDir>

using namespace Qt::StringLiterals;

// Qt test class whose private slots QTEST_GUILESS_MAIN runs in order; each `_data` slot supplies
// the rows for the test slot of the same name.
class TestShares : public QObject {
    Q_OBJECT
private:
    // One temporary folder shared by every test for the ini files, the fake `gio` and the mount
    // folder; configuredShares truncates and rewrites its TConfig.ini for each row.
    QTemporaryDir FDir;

private slots:
    // Every later test writes into FDir, so stop here if it could not be created.
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void configuredShares_data()
    {
        // Only the body of [Login]; configuredShares puts a [Settings] section in front of it.
        QTest::addColumn<QByteArray>("login");    // the lines of [Login]
        QTest::addColumn<QStringList>("logons"); // "N|resource|user|password" each

        // A resource with no `;` gets user root and the built-in default password.
        QTest::newRow("bare resource: root with the default password")
            << QByteArray("Path1=\\\\srv\\archive\n")
            << QStringList{u"1|\\\\srv\\archive|root|dwxio7596"_s};
        QTest::newRow("default password is a setting")
            << QByteArray("DefaultSharePassword=other\nPath1=//srv/archive\n")
            << QStringList{u"1|//srv/archive|root|other"_s};
        QTest::newRow("three parts")
            << QByteArray("Path1=\\\\srv\\a;rec;pw\n") << QStringList{u"1|\\\\srv\\a|rec|pw"_s};
        QTest::newRow("the password keeps its own ;")
            << QByteArray("Path1=\\\\srv\\a;rec;p;w;\n") << QStringList{u"1|\\\\srv\\a|rec|p;w;"_s};
        // With a single `;` the split does not guess a user: the part after it is the password and
        // the user stays empty.
        QTest::newRow("one ; only: no user, the rest is the password")
            << QByteArray("Path1=\\\\srv\\a;secret\n") << QStringList{u"1|\\\\srv\\a||secret"_s};
        QTest::newRow("empty parts")
            << QByteArray("Path1=\\\\srv\\a;;\n") << QStringList{u"1|\\\\srv\\a||"_s};
        QTest::newRow("Path1 empty, Path2 set")
            << QByteArray("Path1=\nPath2=\\\\srv\\b;u;p\n") << QStringList{u"2|\\\\srv\\b|u|p"_s};
        QTest::newRow("Path3 alone, key case ignored")
            << QByteArray("PATH3=\\\\srv\\c;u;p\n") << QStringList{u"3|\\\\srv\\c|u|p"_s};
        // Path10 and Path0 are ignored, and Path4 comes before Path9 although the file lists Path9
        // first, so the logons follow the numbers 1 to 9 rather than the order of the keys.
        QTest::newRow("in number order, never past 9")
            << QByteArray("Path9=\\\\s\\9;u;p\nPath10=\\\\s\\10;u;p\nPath0=\\\\s\\0;u;p\nPath4=\\\\s\\4;u;p\n")
            << QStringList{u"4|\\\\s\\4|u|p"_s, u"9|\\\\s\\9|u|p"_s};
        // A [Login] section without any PathN key gives an empty list.
        QTest::newRow("none") << QByteArray("Impersonate=x\n") << QStringList{};
    }
    void configuredShares()
    {
        QFETCH(QByteArray, login);
        QFETCH(QStringList, logons);
        const QString ini = FDir.filePath(u"TConfig.ini"_s);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The [Settings] section carries its own Path1. The "none" row expects an empty list, so a
        // logon taken from [Settings] would fail it.
        f.write("[Settings]\nPath1=\\\\not\\this\n[Login]\n" + login);
        f.close();
        TConfigFile config;
        QVERIFY(config.Open(ini));
        QStringList got;
        // Number is formatted in its own arg(); the three strings go through one multi-argument
        // arg(), which substitutes in a single pass, so a `%1` inside a password would not be
        // replaced again.
        for (const TShareLogon &l : ConfiguredShares(config, TShareSettings::Read(config).DefaultPassword))
            got << u"%1|%2|%3|%4"_s.arg(l.Number).arg(l.Resource, l.User, l.Password);
        QCOMPARE(got, logons);
    }

    // ShareOf cuts a resource down to `\\server\share` in backslash form, or gives an empty string
    // when there is no share.
    void shareOf_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("share");
        QTest::newRow("share") << u"\\\\srv\\archive"_s << u"\\\\srv\\archive"_s;
        // `//srv/archive/news/` has its slashes turned, and everything after the share is dropped,
        // which gives `\\srv\archive`.
        QTest::newRow("deeper path") << u"//srv/archive/news/"_s << u"\\\\srv\\archive"_s;
        QTest::newRow("server alone") << u"\\\\srv"_s << QString();
        QTest::newRow("local folder") << u"/srv/archive"_s << QString();
        QTest::newRow("drive") << u"Z:\\archive"_s << QString();
    }
    void shareOf()
    {
        QFETCH(QString, resource);
        QFETCH(QString, share);
        QCOMPARE(TShareConnector::ShareOf(resource), share);
    }

    // Start returns at once; the status line names what is pending; a share that answers
    // joins the path map while another still hangs; a hung logon ends at the time-out.
    void logonsInTheBackground_data()
    {
        QTest::addColumn<int>("timeoutSeconds");
        QTest::newRow("still hanging") << 600;
        QTest::newRow("time-out") << 1;
    }
    // One server's mount never answers and the other's succeeds; the row chooses whether the
    // time-out falls inside the test.
    void logonsInTheBackground()
    {
        QFETCH(int, timeoutSeconds);
        const QString bin = FDir.filePath(u"bin"_s);
        const QString folder = FDir.filePath(u"mnt/fast"_s);
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(folder));
        QFile gio(bin + u"/gio"_s);
        QVERIFY(gio.open(QIODevice::WriteOnly | QIODevice::Truncate));
        gio.write("#!/bin/sh\n"
                  "case \"$1:$3\" in\n"
                  "mount:smb://slow/*) exec sleep 600 ;;\n"
                  "mount:*) cat >/dev/null; exit 0 ;;\n"
                  "info:smb://fast/*) echo \"local path: " + folder.toUtf8() + "\"; exit 0 ;;\n"
                  "esac\nexit 2\n");
        gio.close();
        // Without the owner execute bit the shell could not run the script from PATH.
        QVERIFY(gio.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Putting bin first makes this `gio` win over any other `gio` on the PATH. The scope guard
        // restores PATH on every exit, including the early return of a failed QVERIFY.
        qputenv("PATH", bin.toUtf8() + ':' + path);
        auto restore = qScopeGuard([path] { qputenv("PATH", path); });

        const QString ini = FDir.filePath(u"Shares.ini"_s);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 600 s outlasts the test, so slow stays pending. 1 s lets the logon end inside QTRY's
        // wait.
        f.write("[Login]\nShareTimeout=" + QByteArray::number(timeoutSeconds)
                + "\nPath1=\\\\slow\\a;u;p\nPath2=\\\\fast\\b;u;p\n");
        f.close();
        TConfigFile config;
        QVERIFY(config.Open(ini));
        // The path map is global. Clearing it keeps a mapping left by the first row from
        // satisfying the second row's check.
        SetPathMap({});

        TShareLogons logons;
        QSignalSpy status(&logons, &TShareLogons::statusText);
        QSignalSpy finished(&logons, &TShareLogons::finished);
        // IsRunning right after Start shows that Start did not wait for the 600 s mount.
        logons.Start(config);
        QVERIFY(logons.IsRunning());
        // The first status names both resources in PathN order.
        QCOMPARE(status.value(0).value(0).toString(), u"Connecting to \\\\slow\\a, \\\\fast\\b\u2026"_s);

        // QTRY_VERIFY spins the event loop until the fast share's logon has finished and its
        // mapping has arrived.
        QTRY_VERIFY(CurrentPathMap().Contains(u"\\\\fast\\b"_s));
        // MapPath swaps the share for the folder that `gio info` printed and turns the separators,
        // so `\\fast\b\news\x.ts` becomes `<folder>/news/x.ts`.
        QCOMPARE(MapPath(u"\\\\fast\\b\\news\\x.ts"_s), folder + u"/news/x.ts"_s);
        if (timeoutSeconds > 1) {
            QCOMPARE(logons.Pending(), QStringList{u"\\\\slow\\a"_s});
            QCOMPARE(status.last().value(0).toString(), u"Connecting to \\\\slow\\a\u2026"_s);
            QCOMPARE(finished.count(), 0);
        } else {
            // With a 1 s time-out, finished fires once and the last status names the share that
            // did not answer.
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(status.last().value(0).toString(), u"Not reached: \\\\slow\\a"_s);
        }
        // In both rows the hung share never enters the path map.
        QVERIFY(!CurrentPathMap().Contains(u"\\\\slow\\a"_s));
    }
};

QTEST_GUILESS_MAIN(TestShares)
#include "tst_shares.moc"
