// The shares of [Login] Path1..Path9 as they are logged on: which keys, which resource,
// user and password.
#include "UConfig.h"
#include "UShares.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestShares : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void configuredShares_data()
    {
        QTest::addColumn<QByteArray>("login");    // the lines of [Login]
        QTest::addColumn<QStringList>("logons"); // "N|resource|user|password" each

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
        QTest::newRow("one ; only: no user, the rest is the password")
            << QByteArray("Path1=\\\\srv\\a;secret\n") << QStringList{u"1|\\\\srv\\a||secret"_s};
        QTest::newRow("empty parts")
            << QByteArray("Path1=\\\\srv\\a;;\n") << QStringList{u"1|\\\\srv\\a||"_s};
        QTest::newRow("Path1 empty, Path2 set")
            << QByteArray("Path1=\nPath2=\\\\srv\\b;u;p\n") << QStringList{u"2|\\\\srv\\b|u|p"_s};
        QTest::newRow("Path3 alone, key case ignored")
            << QByteArray("PATH3=\\\\srv\\c;u;p\n") << QStringList{u"3|\\\\srv\\c|u|p"_s};
        QTest::newRow("in number order, never past 9")
            << QByteArray("Path9=\\\\s\\9;u;p\nPath10=\\\\s\\10;u;p\nPath0=\\\\s\\0;u;p\nPath4=\\\\s\\4;u;p\n")
            << QStringList{u"4|\\\\s\\4|u|p"_s, u"9|\\\\s\\9|u|p"_s};
        QTest::newRow("none") << QByteArray("Impersonate=x\n") << QStringList{};
    }
    void configuredShares()
    {
        QFETCH(QByteArray, login);
        QFETCH(QStringList, logons);
        const QString ini = FDir.filePath(u"TConfig.ini"_s);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Settings]\nPath1=\\\\not\\this\n[Login]\n" + login);
        f.close();
        TConfigFile config;
        QVERIFY(config.Open(ini));
        QStringList got;
        for (const TShareLogon &l : ConfiguredShares(config, TShareSettings::Read(config).DefaultPassword))
            got << u"%1|%2|%3|%4"_s.arg(l.Number).arg(l.Resource, l.User, l.Password);
        QCOMPARE(got, logons);
    }

    void shareOf_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("share");
        QTest::newRow("share") << u"\\\\srv\\archive"_s << u"\\\\srv\\archive"_s;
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
};

QTEST_GUILESS_MAIN(TestShares)
#include "tst_shares.moc"
