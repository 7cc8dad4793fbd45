// The persons-shot logic without windows: which statement lists the hits, how the
// recogniser's picture paths become this workstation's files, the label's date text, the
// driver's date-time forms, and the picture that waits until the selection stops.
#include "DateFunc.h"
#include "UFacePictures.h"
#include "UPersonsShot.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Covers the persons-shot helpers one function at a time. SetShamsiMode is global state, so each
// test that turns it on also turns it off.
class TestPersons : public QObject {
    Q_OBJECT
private slots:
    void statementFollowsSearchOrDay_data()
    {
        QTest::addColumn<bool>("shamsi");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("sqlPart");
        QTest::addColumn<QVariantList>("binds");
        // Without a search, the filter is on the day, and the date part of dateText is bound after
        // the EPG id passed in.
        QTest::newRow("day") << false << QString() << u"2026/12/13 10:20:30"_s
                             << u"cast(Datetime as date)=?"_s << QVariantList{u"1-1-2"_s, u"2026/12/13"_s};
        // In Shamsi mode, 1405/09/22 is bound as its Gregorian day 2026/12/13, so the binds match
        // those of the first row.
        QTest::newRow("Shamsi day goes as Gregorian")
            << true << QString() << u"1405/09/22 10:20:30"_s << u"cast(Datetime as date)=?"_s
            << QVariantList{u"1-1-2"_s, u"2026/12/13"_s};
        // A non-empty search takes the place of the day, so even an unparseable date passes. The
        // text is bound inside `%…%`, so the quote needs no escaping.
        QTest::newRow("search ignores the day, quote kept")
            << false << u"O'Neil"_s << u"not a date"_s << u"personName like ?"_s
            << QVariantList{u"1-1-2"_s, u"%O'Neil%"_s};
        // A backslash is LIKE's escape only on MySQL and MariaDB; typed wildcards stay wildcards.
        QTest::newRow("backslash as typed, SQL Server")
            << false << u"A\\B%"_s << u"not a date"_s << u"personName like ?"_s
            << QVariantList{u"1-1-2"_s, u"%A\\B%%"_s};
    }
    // Every row goes against the SQL Server dialect; the backslash row depends on that.
    void statementFollowsSearchOrDay()
    {
        QFETCH(bool, shamsi);
        QFETCH(QString, search);
        QFETCH(QString, dateText);
        QFETCH(QString, sqlPart);
        QFETCH(QVariantList, binds);
        SetShamsiMode(shamsi);
        const TSqlStatement st = PersonsShotStatement(TStatements(TDialect::SqlServer), u"1-1-2"_s,
                                                      search, dateText);
        // Shamsi mode is reset before the checks, because a failing QVERIFY returns and would
        // otherwise leave it on for later tests.
        SetShamsiMode(false);
        QVERIFY2(st.Sql.contains(sqlPart), qPrintable(st.Sql));
        // Whichever filter is used, the statement keeps only recorded traffic and lists the newest
        // id first.
        QVERIFY(st.Sql.endsWith(u" and isRecordedTraffic=1 order by id desc"_s));
        QCOMPARE(st.Binds, binds);
    }

    void badDayRaises_data()
    {
        QTest::addColumn<bool>("shamsi");
        QTest::addColumn<QString>("dateText");
        QTest::newRow("Gregorian") << false << u"2026/13/01 00:00:00"_s;
        QTest::newRow("Shamsi 1402/12/30 is no day") << true << u"1402/12/30 00:00:00"_s;
        // The blank text of the date entry, with separators only.
        QTest::newRow("empty entry") << false << u"    /  /     :  :  "_s;
    }
    void badDayRaises()
    {
        QFETCH(bool, shamsi);
        QFETCH(QString, dateText);
        SetShamsiMode(shamsi);
        // The guard resets Shamsi mode even when the expected throw does not happen and the macro
        // returns early.
        auto reset = qScopeGuard([] { SetShamsiMode(false); });
        // With an empty search the date has to be parsed, and a day that does not exist must raise
        // EConvertError rather than give SQL.
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 PersonsShotStatement(TStatements(TDialect::SQLite), u"1-1-2"_s,
                                                      QString(), dateText));
    }

    // SnapShotPath replaces the recogniser's prefix with this workstation's folder. It matches the
    // prefix regardless of case and slash direction, and every result uses backslashes.
    void snapShotPathSwapsThePrefix_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");
        // `d:/facerec/shots/a.jpg` matches `D:\FaceRec`. The rest, `/shots/a.jpg`, is appended to
        // `/srv/faces`, and the whole path is then written with backslashes.
        QTest::newRow("slashes, other case") << u"d:/facerec/shots/a.jpg"_s << u"D:\\FaceRec"_s
                                             << u"/srv/faces"_s << u"\\srv\\faces\\shots\\a.jpg"_s;
        QTest::newRow("UNC destination") << u"D:\\FaceRec\\x.png"_s << u"D:\\FaceRec"_s
                                         << u"\\\\nas\\faces"_s << u"\\\\nas\\faces\\x.png"_s;
        // Only the first `/data` is swapped, so `/data/data/a.jpg` becomes `/mnt/data/a.jpg`
        // before its separators are turned.
        QTest::newRow("first occurrence only")
            << u"/data/data/a.jpg"_s << u"/data"_s << u"/mnt"_s << u"\\mnt\\data\\a.jpg"_s;
        // When the prefix is absent, or configured empty, only the separators change.
        QTest::newRow("prefix not in the path") << u"E:/other/a.jpg"_s << u"D:\\FaceRec"_s
                                                << u"/srv/faces"_s << u"E:\\other\\a.jpg"_s;
        QTest::newRow("no prefix configured")
            << u"faces/a.jpg"_s << QString() << u"/srv"_s << u"faces\\a.jpg"_s;
    }
    void snapShotPathSwapsThePrefix()
    {
        QFETCH(QString, address);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        QCOMPARE(SnapShotPath(address, source, destination), expected);
    }

    void picturesLoadOnlyRealFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath(u"shots"_s);
        QImage face(32, 24, QImage::Format_RGB32);
        face.fill(Qt::red);
        QVERIFY(face.save(dir.filePath(u"shots/a.jpg"_s)));
        // A zero-byte file with a picture's extension.
        QFile(dir.filePath(u"shots/empty.jpg"_s)).open(QIODevice::WriteOnly);
        QFile text(dir.filePath(u"shots/text.jpg"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
        text.close();

        TFacePictures pictures;
        // Maps the recogniser's `D:\FaceRec` onto the temporary folder.
        pictures.Init(u"D:\\FaceRec"_s, dir.path());
        // LocalFile gives this machine's path in the form QTemporaryDir builds, not the backslash
        // form of SnapShotPath.
        QCOMPARE(pictures.LocalFile(u"D:/FaceRec/shots/a.jpg"_s), dir.filePath(u"shots/a.jpg"_s));
        QCOMPARE(pictures.Load(u"D:/FaceRec/shots/a.jpg"_s).size(), QSize(32, 24));
        QCOMPARE(pictures.Load(u"d:\\facerec\\shots\\a.jpg"_s).size(), QSize(32, 24));
        // An empty file, a text file, a missing file and an empty address each give a null image
        // instead of an error.
        for (const QString &bad : {u"D:/FaceRec/shots/empty.jpg"_s, u"D:/FaceRec/shots/text.jpg"_s,
                                   u"D:/FaceRec/shots/missing.jpg"_s, QString()})
            QVERIFY2(pictures.Load(bad).isNull(), qPrintable(bad));
        // The fallback picture must load, since the page shows it when Load gives nothing.
        QVERIFY(!TFacePictures::UnKnown().isNull());
    }

    void conditionLeavesOutMidnight()
    {
        // Exactly midnight drops the time. Any other time is written with zero padding, as
        // 09:05:07.
        QCOMPARE(ConditionDateTime(QDateTime(QDate(2026, 12, 13), QTime(0, 0))), u"2026/12/13"_s);
        QCOMPARE(ConditionDateTime(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7))),
                 u"2026/12/03 09:05:07"_s);
        // Always Gregorian: the recogniser compares it with its own date-times.
        SetShamsiMode(true);
        // One second past midnight keeps its time, so only 00:00:00 is left out.
        QCOMPARE(ConditionDateTime(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1))),
                 u"2026/12/13 00:00:01"_s);
        SetShamsiMode(false);
    }

    // FieldDateTime accepts a QDateTime, SQLite's space-separated text, or ISO text with `T` and
    // milliseconds. A null or unparseable value gives an invalid QDateTime.
    void fieldDateTimeReadsDriverForms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime t(QDate(2026, 12, 13), QTime(12, 1, 10));
        QTest::newRow("date-time") << QVariant(t) << t;
        QTest::newRow("SQLite text") << QVariant(u"2026-12-13 12:01:10"_s) << t;
        QTest::newRow("ISO with T and ms") << QVariant(u"2026-12-13T12:01:10.000"_s) << t;
        QTest::newRow("null") << QVariant() << QDateTime();
        QTest::newRow("garbage") << QVariant(u"soon"_s) << QDateTime();
    }
    void fieldDateTimeReadsDriverForms()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        QCOMPARE(FieldDateTime(value), expected);
    }

    void pictureWaitsUntilTheSelectionStops()
    {
        TDelayedPicture timer;
        QSignalSpy due(&timer, &TDelayedPicture::due);
        // Ten rows passed in a row: one picture, after the last.
        for (int i = 0; i < 10; ++i)
            timer.Restart();
        // Ten restarts give one `due`, so each Restart pushes the single timer back instead of
        // queueing another shot.
        QTRY_COMPARE(due.count(), 1);
        // After it fires the timer is idle, not repeating.
        QVERIFY(!timer.Active());
    }
};

QTEST_GUILESS_MAIN(TestPersons)
#include "tst_persons.moc"
