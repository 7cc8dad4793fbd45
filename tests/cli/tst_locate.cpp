// `tessaly locate` run as a process on an archive dated today (so that the summer-time
// correction of file times does not move it): a folder template, a channel from a real
// SQLite database in both calendars, not-found and folder messages, bad usage.
#include "TestFiles.h"
#include "DateFunc.h"
#include "TestDb.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// initTestCase builds two one-run archives dated Today plus a SQLite database and two config
// files; each locate row runs the CLI against them.
class TestLocate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void locate_data();
    void locate();

private:
    // Replaces the @...@ placeholders of a data row with the root folder and with Today's or
    // yesterday's date, as day-folder digits (yyyyMMdd, or Shamsi without slashes) or as the
    // slashed form --at takes.
    QString Expand(QString text) const;
    QString FRoot;
};

namespace {

// Fixed when the program starts; folders, chunk times and expected output all use this one value.
const QDate Today = QDate::currentDate();

} // namespace

QString TestLocate::Expand(QString text) const
{
    // Stripped of its slashes, this names the radio archive's day folder; as it stands it is the
    // date given to --at in Shamsi rows.
    const QString shamsi = DateToShamsiStr(Today);
    text.replace(u"@ROOT@"_s, FRoot);
    text.replace(u"@DAYDIGITS@"_s, Today.toString(u"yyyyMMdd"_s));
    text.replace(u"@SDAYDIGITS@"_s, QString(shamsi).remove(u'/'));
    text.replace(u"@YESTERDAYDIGITS@"_s, Today.addDays(-1).toString(u"yyyyMMdd"_s));
    text.replace(u"@YESTERDAY@"_s, Today.addDays(-1).toString(u"yyyy/MM/dd"_s));
    text.replace(u"@DAY@"_s, Today.toString(u"yyyy/MM/dd"_s));
    text.replace(u"@SDAY@"_s, shamsi);
    return text;
}

void TestLocate::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("TESSALY_CLI")), "TESSALY_CLI is not set");
    FRoot = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath() + u"/tst_locate"_s);
    QDir(FRoot).removeRecursively();
    QVERIFY(QDir().mkpath(FRoot));

    // A Gregorian-named archive for channel1 and a Shamsi-named one for radio, each with the same
    // run and chunks.
    for (const QString &run : {Expand(u"@ROOT@/channel1/@DAYDIGITS@/run/"_s),
                               Expand(u"@ROOT@/radio/@SDAYDIGITS@/run/"_s)}) {
        QVERIFY(QDir().mkpath(run));
        // Chunk end times: 0001.mpg ends at 09:55 and 0002.mpg at 10:05.
        const QStringList ends{u"09:55:00"_s, u"10:05:00"_s};
        for (int i = 0; i < ends.size(); ++i) {
            const QString chunk = run + u"000%1.mpg"_s.arg(i + 1);
            QFile f(chunk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // A chunk's last-write time is its end.
            QVERIFY(SetLastWrite(chunk, QDateTime(Today, QTime::fromString(ends[i]))));
        }
        // The run folder's time is set last, because creating the chunks inside it changes that
        // time.
        QVERIFY(SetLastWrite(run, QDateTime(Today, QTime(10, 5))));
    }

    const QString db = FRoot + u"/viewer.sqlite"_s;
    QString error;
    // The rows expect this database to hold 'Channel One' for channel1 and 'Radio Tessaly' for
    // radio, and no 'No Such'.
    QVERIFY2(TestDb::CreateSqliteDatabase(db, true, &error, FRoot), qPrintable(error));
    // Both files point at the same database and differ only in Calendar; the Hijri one makes --at
    // a Shamsi date.
    for (const auto &[name, calendar] : {std::pair{u"gregorian.ini"_s, u"Gregorian"_s},
                                         std::pair{u"shamsi.ini"_s, u"Hijri"_s}}) {
        QFile ini(FRoot + u'/' + name);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(u"[Settings]\r\nProvider Name=SQLite\r\nDBServer=%1\r\nCalendar=%2\r\n"_s
                      .arg(db, calendar)
                      .toUtf8());
    }
}

void TestLocate::locate_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("error"); // exact standard error, or "~text": contains text

    const QString folder = u"@ROOT@/channel1/#Date"_s;
    const QString chunk2 = u"@ROOT@/channel1/@DAYDIGITS@/run/0002.mpg\n"_s;
    // Builds locate arguments for a moment against the channel1 folder template.
    auto byFolder = [&](const QString &at) {
        return QStringList{u"locate"_s, u"--folder"_s, folder, u"--at"_s, at};
    };
    auto byChannel = [](const QString &ini, const QString &channel, const QString &at) {
        return QStringList{u"locate"_s, u"--config"_s, u"@ROOT@/"_s + ini, u"--channel"_s,
                           channel, u"--at"_s, at};
    };

    // The second output line is the chunk's end minus the moment: 10:05 - 10:00 = 300 here, 09:55
    // - 09:55 = 0 and 09:55 - 09:00 = 3300 in the rows below.
    QTest::newRow("folder template") << byFolder(u"@DAY@ 10:00:00"_s) << 0 << chunk2 + u"300\n"_s
                                     << QString();
    // A moment equal to a chunk's end falls in that chunk (0001.mpg), not in the one after it.
    QTest::newRow("exactly a chunk's end")
        << byFolder(u"@DAY@ 09:55:00"_s) << 0
        << u"@ROOT@/channel1/@DAYDIGITS@/run/0001.mpg\n0\n"_s << QString();
    // 11:00 is after the last end, 10:05: exit 1, and standard error repeats the moment before
    // 'not found!'.
    QTest::newRow("later than every chunk") << byFolder(u"@DAY@ 11:00:00"_s) << 1 << QString()
                                            << u"@DAY@ 11:00:00\nnot found!\n"_s;
    // No folder was made for yesterday; the message names the day folder that was looked for, with
    // a trailing slash.
    QTest::newRow("day folder missing")
        << byFolder(u"@YESTERDAY@ 10:00:00"_s) << 1 << QString()
        << u"Directory does not exist!\n@ROOT@/channel1/@YESTERDAYDIGITS@/\n"_s;
    QTest::newRow("channel from the database")
        << byChannel(u"gregorian.ini"_s, u"Channel One"_s, u"@DAY@ 10:00:00"_s) << 0
        << chunk2 + u"300\n"_s << QString();
    QTest::newRow("Shamsi channel and calendar")
        << byChannel(u"shamsi.ini"_s, u"Radio Tessaly"_s, u"@SDAY@ 10:00:00"_s) << 0
        << u"@ROOT@/radio/@SDAYDIGITS@/run/0002.mpg\n300\n"_s << QString();
    // #ShamsiDate in the template picks the Shamsi-named day folder.
    QTest::newRow("Shamsi calendar with a folder template")
        << QStringList{u"locate"_s, u"--config"_s, u"@ROOT@/shamsi.ini"_s, u"--folder"_s,
                       u"@ROOT@/radio/#ShamsiDate"_s, u"--at"_s, u"@SDAY@ 09:00:00"_s}
        << 0 << u"@ROOT@/radio/@SDAYDIGITS@/run/0001.mpg\n3300\n"_s << QString();
    QTest::newRow("unknown channel")
        << byChannel(u"gregorian.ini"_s, u"No Such"_s, u"@DAY@ 10:00:00"_s) << 1 << QString()
        << u"~no channel named 'No Such'"_s;

    // Argument mistakes exit with 2; the unknown channel above exits with 1.
    QTest::newRow("no moment") << QStringList{u"locate"_s, u"--folder"_s, folder} << 2
                               << QString() << u"~--at is missing"_s;
    QTest::newRow("channel and folder")
        << QStringList{u"locate"_s, u"--config"_s, u"@ROOT@/gregorian.ini"_s, u"--channel"_s,
                       u"Channel One"_s, u"--folder"_s, folder, u"--at"_s, u"@DAY@ 10:00:00"_s}
        << 2 << QString() << u"~either --channel or --folder"_s;
    QTest::newRow("channel without configuration")
        << QStringList{u"locate"_s, u"--channel"_s, u"Channel One"_s, u"--at"_s,
                       u"@DAY@ 10:00:00"_s}
        << 2 << QString() << u"~--channel needs --config"_s;
    QTest::newRow("not a date-time") << byFolder(u"@DAY@ 10:00"_s) << 2 << QString()
                                     << u"~is not a date-time"_s;
}

void TestLocate::locate()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, error);

    // Placeholders are filled in here, so the data rows hold no root path or date.
    for (QString &arg : args)
        arg = Expand(arg);
    QProcess p;
    p.start(qEnvironmentVariable("TESSALY_CLI"), args);
    QVERIFY2(p.waitForFinished(30000), qPrintable(p.errorString()));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    // Standard error is shown when the exit code differs.
    QVERIFY2(p.exitCode() == exitCode, qPrintable(stdErr));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), Expand(out));
    if (error.startsWith(u'~'))
        QVERIFY2(stdErr.contains(Expand(error.mid(1))), qPrintable(stdErr));
    else
        QCOMPARE(stdErr, Expand(error));
}

QTEST_GUILESS_MAIN(TestLocate)
#include "tst_locate.moc"
