// The found stretches in T_Health of a SQLite file made from the schema script: a scan
// replaces what an earlier scan of the same time and kinds stored, nothing else.
#include "TestDb.h"
#include "UArchiveLocator.h"
#include "UHealthDay.h"
#include "UHealthStore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Takes "24:00" as the next day's midnight, because QTime has no 24:00 and would be invalid.
QDateTime At(const QString &hhmm)
{
    const QDate day(2026, 3, 10);
    if (hhmm == u"24:00"_s)
        return QDateTime(day.addDays(1), QTime(0, 0));
    return QDateTime(day, QTime::fromString(hhmm, u"HH:mm"_s));
}
// Every stretch made here carries the note "run-0950", so the test can check that the note comes
// back from the table.
THealthStretch S(THealthKind kind, const QString &from, const QString &to, double value = 0)
{
    return {kind, At(from), At(to), value, u"run-0950"_s};
}
// Renders each stretch as "kind HH:mm-HH:mm"; the date is dropped, so a stretch ending at the next
// midnight reads "-00:00".
QStringList Texts(const QList<THealthStretch> &list)
{
    QStringList texts;
    for (const THealthStretch &s : list)
        texts << HealthKindName(s.Kind) + u" "_s + s.From.toString(u"HH:mm"_s) + u"-"_s + s.To.toString(u"HH:mm"_s);
    return texts;
}
} // namespace

class TestHealthStore : public QObject {
    Q_OBJECT

private slots:
    void replaceKeepsOtherTimesAndKinds();
    void dayRowsComeFromTheAnalysis();
};

void TestHealthStore::replaceKeepsOtherTimesAndKinds()
{
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    QTemporaryDir dir(tmp + u"/store-XXXXXX"_s);
    const QString file = dir.filePath(u"health.db"_s);
    QString error;
    QVERIFY2(TestDb::CreateSqliteDatabase(file, false, &error), qPrintable(error));
    {
        // A named connection inside its own block, so db and the store are destroyed before
        // removeDatabase releases the name.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"health"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        THealthStore store(db);
        const QList<THealthKind> content{THealthKind::Black, THealthKind::Frozen, THealthKind::Silent};
        // Channel 3, 09:00-10:00, for the three content kinds: a black minute and a twenty-minute
        // freeze.
        QVERIFY2(store.Replace(3, At(u"09:00"_s), At(u"10:00"_s), content,
                               {S(THealthKind::Black, u"09:10"_s, u"09:11"_s, 0.06),
                                S(THealthKind::Frozen, u"09:20"_s, u"09:40"_s, -47)}),
                 qPrintable(store.Error()));
        // A whole-day gap stored under the Gap kind only; later replaces of the content kinds must
        // leave it.
        QVERIFY(store.Replace(3, At(u"00:00"_s), At(u"24:00"_s), {THealthKind::Gap},
                              {S(THealthKind::Gap, u"09:30"_s, u"09:35"_s)}));
        // Channel 4 at the same time, to show that a replace on channel 3 does not touch it.
        QVERIFY(store.Replace(4, At(u"09:00"_s), At(u"10:00"_s), content, {S(THealthKind::Silent, u"09:10"_s, u"09:12"_s)}));
        // A new scan of 09:15-10:00 finds the freeze shorter; the black before it and the
        // gap stay.
        QVERIFY(store.Replace(3, At(u"09:15"_s), At(u"10:00"_s), content, {S(THealthKind::Frozen, u"09:20"_s, u"09:30"_s, -45)}));
        const QList<THealthStretch> rows = store.Load(3, At(u"09:00"_s), At(u"10:00"_s));
        // Rows come back in the order of their start: 09:10, 09:20, 09:30.
        QCOMPARE(Texts(rows), (QStringList{u"black 09:10-09:11"_s, u"frozen 09:20-09:30"_s, u"gap 09:30-09:35"_s}));
        QCOMPARE(rows.at(0).Value, 0.06);
        QCOMPARE(rows.at(1).Note, u"run-0950"_s);
        // Overlapping the asked time is enough to be read.
        QCOMPARE(Texts(store.Load(3, At(u"09:25"_s), At(u"09:26"_s))), QStringList{u"frozen 09:20-09:30"_s});
        // Channel 4 still has only its own silence.
        QCOMPARE(Texts(store.Load(4, At(u"00:00"_s), At(u"23:00"_s))), QStringList{u"silent 09:10-09:12"_s});
    }
    QSqlDatabase::removeDatabase(u"health"_s);
}

// A day the recorder machine analysed is read whole from the database; a day it did not
// gets its gaps from the archive (here: nothing recorded) and the stored faults over them.
void TestHealthStore::dayRowsComeFromTheAnalysis()
{
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    QTemporaryDir dir(tmp + u"/day-XXXXXX"_s);
    const QString file = dir.filePath(u"health.db"_s);
    QString error;
    QVERIFY2(TestDb::CreateSqliteDatabase(file, false, &error), qPrintable(error));
    // The store uses the connection of dm, the database object the day source below reads through.
    TDMCommon dm;
    QVERIFY(dm.Init(TestDb::SqliteSettings(file)));
    THealthStore store(dm.unic());
    // Day one gets recorded and gap rows, so its rows are read from the database.
    QVERIFY(store.Replace(7, At(u"00:00"_s), At(u"24:00"_s), {THealthKind::Recorded, THealthKind::Gap},
                          {S(THealthKind::Recorded, u"00:00"_s, u"12:00"_s), S(THealthKind::Gap, u"12:00"_s, u"24:00"_s)}));
    // A replace naming only Frozen adds the freeze without deleting the recorded and gap rows
    // stored for the same day.
    QVERIFY(store.Replace(7, At(u"00:00"_s), At(u"24:00"_s), {THealthKind::Frozen},
                          {S(THealthKind::Frozen, u"06:00"_s, u"06:10"_s)}));
    // The next day gets only a silence and no recorded or gap rows, so its gaps must come from the
    // archive.
    const QDate next = At(u"00:00"_s).date().addDays(1);
    QVERIFY(store.Replace(7, QDateTime(next, QTime(0, 0)), QDateTime(next.addDays(1), QTime(0, 0)),
                          {THealthKind::Silent},
                          {{THealthKind::Silent, QDateTime(next, QTime(8, 0)), QDateTime(next, QTime(8, 5)), -90, {}}}));

    // The archive folder holds no chunks at all, so for the next day the archive shows nothing
    // recorded: one whole-day gap.
    TFolderDirectory directory(dir.filePath(u"archive/#Date"_s), u"News 24"_s);
    TArchiveLocator locator(directory);
    TArchiveHealthSource source(locator, &dm);
    TChannel channel;
    channel.ID = 7;
    channel.Name = u"News 24"_s;
    // Stored faults are merged in by start time: recorded 00:00, frozen 06:00, gap 12:00.
    QCOMPARE(Texts(source.Load(channel, At(u"00:00"_s).date()).Stretches),
             (QStringList{u"recorded 00:00-12:00"_s, u"frozen 06:00-06:10"_s, u"gap 12:00-00:00"_s}));
    // The whole-day gap reads "00:00-00:00" because Texts drops the date.
    QCOMPARE(Texts(source.Load(channel, next).Stretches),
             (QStringList{u"gap 00:00-00:00"_s, u"silent 08:00-08:05"_s}));
}

QTEST_GUILESS_MAIN(TestHealthStore)
#include "tst_healthstore.moc"
