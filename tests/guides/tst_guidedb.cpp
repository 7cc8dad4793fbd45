// The guide rows on a real server (SQLite file, or the MariaDB fixture when
// TESSALY_GUIDE_PROVIDER=mariadb): the editor's revision history, what an OK writes and
// stamps, the lengths, the keyword vocabulary, and the filter run with bound values.
#include "DateFunc.h"
#include "TestDb.h"
#include "UDMCommon.h"
#include "UGuideFilter.h"
#include "UGuideModel.h"
#include "UMetadataCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests run the guide row editor, filter clauses, keyword vocabulary and guide model against a
// real database chosen in initTestCase: a fresh SQLite file by default, or a MariaDB database
// named after the process when TESSALY_GUIDE_PROVIDER is mariadb, which cleanupTestCase drops. All
// slots share FDM and its connection, find seeded rows by EID or agreement number, and leave their
// own writes behind for the slots that follow. Scalar reads one value back through FDM.
// EditorStore loads a row into a TGuideRowEditor, stores an edit and returns the row's id.
class TestGuideDb : public QObject {
    Q_OBJECT
private:
    // Set only for MariaDB; its presence also chooses what AnotherProgramCanWrite and
    // cleanupTestCase do.
    std::optional<TestDb::TMariaDbServer> FServer;
    // The MariaDB database name, or the SQLite file path.
    QString FName;
    TConnectionSettings FSettings;
    TDMCommon FDM;

    // Returns the first column of the first row, or an invalid QVariant when the query yields no
    // row.
    QVariant Scalar(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = FDM.Query({sql, binds});
        return q.next() ? q.value(0) : QVariant();
    }

    int EditorStore(const QString &table, int id, const TGuideEdit &edit, const QString &code,
                    bool shamsi, int user)
    {
        TGuideRowEditor editor(FDM);
        // With id -1 the editor starts a new row, and the name given here is stored as its CName.
        editor.Load(table, id, u"News 24"_s);
        editor.Store(edit, code, shamsi, user);
        return editor.RowId();
    }

    // The guide feeder writes to the same SQLite file while an editor is open.
    bool AnotherProgramCanWrite()
    {
        // With MariaDB there is no shared file, and the check reports true.
        if (FServer)
            return true;
        bool written = false;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"feeder"_s);
            other.setDatabaseName(FName);
            // A 200 ms busy timeout makes a locked file fail fast instead of hanging the test.
            other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=200"_s);
            QSqlQuery write(other);
            // The inserted word is deleted again, so the vocabulary other slots read is unchanged.
            written = other.open() && write.exec(u"INSERT INTO T_Dictionary (KeyWords) VALUES ('feed')"_s)
                      && write.exec(u"DELETE FROM T_Dictionary WHERE KeyWords='feed'"_s);
        }
        QSqlDatabase::removeDatabase(u"feeder"_s);
        return written;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (qEnvironmentVariable("TESSALY_GUIDE_PROVIDER") == u"mariadb"_s) {
            FServer = TestDb::MariaDbServer(&error);
            QVERIFY2(FServer, qPrintable(error));
            // The process id in the name keeps two runs on one server apart.
            FName = u"tessaly_guides_%1"_s.arg(QCoreApplication::applicationPid());
            QVERIFY2(TestDb::CreateMariaDbDatabase(*FServer, FName, true, &error), qPrintable(error));
            FSettings = TestDb::MariaDbSettings(*FServer, FName);
        } else {
            QString folder = qEnvironmentVariable("TESSALY_TEST_TMP");
            if (folder.isEmpty())
                folder = QDir::temp().filePath(u"tst_guidedb"_s);
            QDir().mkpath(folder);
            FName = QDir(folder).filePath(u"guides.sqlite"_s);
            QVERIFY2(TestDb::CreateSqliteDatabase(FName, true, &error), qPrintable(error));
            FSettings = TestDb::SqliteSettings(FName);
        }
        QVERIFY(FDM.Init(FSettings));
    }

    void cleanupTestCase()
    {
        // Only the MariaDB database is dropped; the SQLite file stays in the folder.
        if (FServer)
            TestDb::DropMariaDbDatabase(*FServer, FName);
    }

    // A -> B -> C: each edit keeps the older texts under the marker, newest first; the
    // editor shows only the current one. Stamped by the editing user.
    void revisionHistoryRoundTrips()
    {
        // Fields in order: title, partner, date, time, length as minutes:seconds, description,
        // keywords.
        TGuideEdit edit{u"Late Show"_s, {}, u"2026/12/20"_s, u"23:00:00"_s, u"045:00"_s,
                        u"A: first line\nsecond line"_s, {}};
        // Code 1-1-2 is stored as CID 2, its last part.
        const int id = EditorStore(u"T_EPG"_s, -1, edit, u"1-1-2"_s, false, 3);
        QVERIFY(id > 0);
        // A bare line feed is stored as CRLF.
        QCOMPARE(Scalar(u"select Description from T_EPG where ID=?"_s, {id}).toString(),
                 u"A: first line\r\nsecond line"_s);
        QCOMPARE(Scalar(u"select CName from T_EPG where ID=?"_s, {id}).toString(), u"News 24"_s);
        QCOMPARE(Scalar(u"select CID from T_EPG where ID=?"_s, {id}).toInt(), 2);

        // Two more edits, by user 1; the quote in the second goes through the write unchanged.
        for (const QString &next : {u"B"_s, u"C it's"_s}) {
            TGuideRowEditor editor(FDM);
            editor.Load(u"T_EPG"_s, id, QString());
            QVERIFY(!editor.IsNew());
            edit.Description = next;
            editor.Store(edit, u"1-1-2"_s, false, 1);
        }
        const QString stored = Scalar(u"select Description from T_EPG where ID=?"_s, {id}).toString();
        // Each store puts the new text first and the older texts after the marker, so A, stored
        // first, is last.
        QCOMPARE(stored, u"C it's"_s + kRevisionMarker + u"B"_s + kRevisionMarker
                             + u"A: first line\r\nsecond line"_s);
        TGuideRowEditor editor(FDM);
        editor.Load(u"T_EPG"_s, id, QString());
        QCOMPARE(editor.CurrentDescription(), u"C it's"_s);
        QCOMPARE(Scalar(u"select UserID from T_EPG where ID=?"_s, {id}).toInt(), 1);
        // LastEditor names the stamping user; for an unstamped feed row it returns its argument,
        // as onlyChangedFieldsAreWritten shows.
        QCOMPARE(editor.LastEditor(u"EPG"_s), u"Demo Operator"_s);
        QVERIFY(AnotherProgramCanWrite());
    }

    // OK without changes writes nothing and stamps nobody; a moved time is written
    // without a stamp; a changed title stamps.
    void onlyChangedFieldsAreWritten()
    {
        const int id = Scalar(u"select ID from T_EPG where EID=201"_s).toInt();
        TGuideRowEditor editor(FDM);
        editor.Load(u"T_EPG"_s, id, QString());
        QCOMPARE(editor.LastEditor(u"EPG"_s), u"EPG"_s); // written by the feed
        // Every current value, so Changes finds nothing to write.
        TGuideEdit same{editor.Value(u"Title"_s), {}, editor.Value(u"EDate"_s),
                        editor.Value(u"ETime"_s), editor.Value(u"EDuration"_s),
                        editor.CurrentDescription(), editor.Value(u"KeyWords"_s)};
        QVERIFY(editor.Changes(same, u"1-1-2"_s, false, 3).isEmpty());
        TGuideEdit moved = same;
        moved.Time = u"12:05:00"_s;
        const auto fields = editor.Changes(moved, u"1-1-2"_s, false, 3);
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first().first, u"ETime"_s);
        editor.Store(moved, u"1-1-2"_s, false, 3);
        QCOMPARE(Scalar(u"select ETime from T_EPG where ID=?"_s, {id}).toString(), u"12:05:00"_s);
        // A moved time alone leaves UserID at 0.
        QCOMPARE(Scalar(u"select UserID from T_EPG where ID=?"_s, {id}).toInt(), 0);

        editor.Load(u"T_EPG"_s, id, QString());
        TGuideEdit retitled = moved;
        retitled.Title = u"Midday News: O'Neil's day"_s;
        // Keywords end in CRLF, as KeyWordsText writes them.
        retitled.KeyWords = u"News\r\n"_s;
        editor.Store(retitled, u"1-1-2"_s, false, 3);
        QCOMPARE(Scalar(u"select Title from T_EPG where ID=?"_s, {id}).toString(), retitled.Title);
        QCOMPARE(Scalar(u"select KeyWords from T_EPG where ID=?"_s, {id}).toString(), u"News\r\n"_s);
        // A changed title stamps the editing user, 3.
        QCOMPARE(Scalar(u"select UserID from T_EPG where ID=?"_s, {id}).toInt(), 3);
    }

    // A Shamsi date typed for the EPG is stored Gregorian; a bad one stores nothing.
    void shamsiDateAndBadDate()
    {
        const int id = Scalar(u"select ID from T_EPG where EID=402"_s).toInt();
        TGuideRowEditor editor(FDM);
        editor.Load(u"T_EPG"_s, id, QString());
        TGuideEdit edit{u"Highlights"_s, {}, u"1405/09/22"_s, u"21:00:00"_s, u"060:00"_s,
                        editor.CurrentDescription(), {}};
        // With the Shamsi flag set, 1405/09/22 is converted and stored as 2026/12/13.
        editor.Store(edit, u"1-1-4"_s, true, 1);
        QCOMPARE(Scalar(u"select EDate from T_EPG where ID=?"_s, {id}).toString(), u"2026/12/13"_s);
        editor.Load(u"T_EPG"_s, id, QString());
        edit.Date = u"1402/12/30"_s; // 1402 is no leap year
        edit.Title = u"Not stored"_s;
        // Store throws before writing, so the earlier title stays.
        QVERIFY_THROWS_EXCEPTION(EConvertError, editor.Store(edit, u"1-1-4"_s, true, 1));
        QCOMPARE(Scalar(u"select Title from T_EPG where ID=?"_s, {id}).toString(), u"Highlights"_s);
    }

    // A PPG length 02:00:00 is edited as 120:00 and stored as 02:00:00 again; the partner
    // name is a field of its own.
    void ppgLengthAndPartner()
    {
        const int id = Scalar(u"select ID from T_PPG where AgreementNumber='A-1001'"_s).toInt();
        TGuideRowEditor editor(FDM);
        editor.Load(u"T_PPG"_s, id, QString());
        QVERIFY(editor.IsPPG());
        // The stored 02:00:00 is shown as 120 minutes.
        const QString shown = HourMinSecToMinSec(editor.Value(u"EDuration"_s));
        QCOMPARE(shown, u"120:00"_s);
        TGuideEdit edit{editor.Value(u"Title"_s), u"Harbour Bank & Co"_s, editor.Value(u"EDate"_s),
                        editor.Value(u"ETime"_s), shown, editor.CurrentDescription(), {}};
        const auto fields = editor.Changes(edit, u"1-1-1"_s, false, 1);
        // The length, turned back into 02:00:00, equals the stored one and is no change.
        QCOMPARE(fields.size(), 2); // PPG and the stamp
        editor.Store(edit, u"1-1-1"_s, false, 1);
        QCOMPARE(Scalar(u"select EDuration from T_PPG where ID=?"_s, {id}).toString(), u"02:00:00"_s);
        QCOMPARE(Scalar(u"select PPG from T_PPG where ID=?"_s, {id}).toString(), u"Harbour Bank & Co"_s);
        QCOMPARE(Scalar(u"select UserID from T_PPG where ID=?"_s, {id}).toInt(), 1);
    }

    void vocabularyInServerOrder()
    {
        // The words come in the order the server returns them, with News first in the fixture.
        const QStringList words = ReadVocabulary(FDM);
        QVERIFY(words.size() >= 7);
        QCOMPARE(words.first(), u"News"_s);
        QVERIFY(words.contains(u"Children"_s));
    }

    // The filter's values are bound: a quote finds its row, an injection finds nothing;
    // the model reads rows as the grid needs them.
    void filterRunsWithBoundValues()
    {
        TGuideFilter filter;
        filter.Search = u"weekend's"_s;
        QSqlQuery q = FDM.Query(FDM.statements().BrowseEPG(EPGFilterClause(filter)));
        QVERIFY(q.next());
        QCOMPARE(q.value(u"EID"_s).toInt(), 103);
        QVERIFY(!q.next());
        filter.Search = u"' or '1'='1"_s;
        // The whole text is one bound pattern and matches no row.
        QSqlQuery none = FDM.Query(FDM.statements().BrowseEPG(EPGFilterClause(filter)));
        QVERIFY(!none.next());
        TGuideFilter ppg;
        ppg.Channel = u"News Sport"_s;
        // The PPG search also looks in the partner column.
        ppg.Search = u"Motors"_s; // only the partner name has it
        QSqlQuery partner = FDM.Query(FDM.statements().BrowsePPG(PPGFilterClause(ppg)));
        QVERIFY(partner.next());
        QCOMPARE(partner.value(u"AgreementNumber"_s).toString(), u"A-1003"_s);
    }

    void modelFetchesOnDemand()
    {
        {
            QSqlQuery insert(FDM.unic());
            // One transaction holds all 1000 inserts.
            QVERIFY(FDM.unic().transaction());
            insert.prepare(u"insert into T_EPG (BID,TID,CID,EDate,ETime,EDuration,CName,Title,UserID) values (1,1,1,?,?,'010:00','Channel One',?,0)"_s);
            for (int i = 0; i < 1000; ++i) {
                // Row i falls on day 1 + i / 100 at minute i % 100: row 431 is 2027/01/05 00:31.
                insert.addBindValue(u"2027/01/%1"_s.arg(1 + i / 100, 2, 10, QChar(u'0')));
                insert.addBindValue(MSecToTimeStr(qint64(i % 100) * 60000));
                insert.addBindValue(u"Bulk %1"_s.arg(i));
                QVERIFY(insert.exec());
            }
            QVERIFY(FDM.unic().commit());
        }
        TGuideModel model(TGuideModel::TKind::EPG, TGuideModel::EPGColumns());
        // A fixed now, 2027/01/05 00:30, makes PastRole the same on every run.
        model.SetNow([] { return QDateTime(QDate(2027, 1, 5), QTime(0, 30)); });
        TGuideFilter filter;
        filter.Search = u"Bulk"_s;
        // Read in the background, a page at a time, and only as far as asked.
        model.Open(FDM.unic(), FDM.statements().BrowseEPG(EPGFilterClause(filter)));
        // Open returns before any row is read.
        QVERIFY(model.Reading());
        QCOMPARE(model.rowCount(), 0);
        QTRY_VERIFY(!model.Reading());
        // The first read stops after one page.
        QCOMPARE(model.rowCount(), TGuideModel::PageRows);
        QVERIFY(model.canFetchMore());
        while (model.canFetchMore()) {
            const int before = model.rowCount();
            model.fetchMore();
            QTRY_VERIFY(!model.Reading());
            // Each fetchMore adds at least one row until canFetchMore turns false.
            QVERIFY(model.rowCount() > before);
        }
        QCOMPARE(model.rowCount(), 1000);
        // EPGColumns gives five columns; the second is headed Len.
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Len"_s);
        // Past: before the day, or that day before the time.
        QVERIFY(model.data(model.index(0, 0), TGuideModel::PastRole).toBool());
        // Rows come in date and time order, so row 400 is the first of 2027/01/05, at 00:00 and
        // before 00:30.
        QVERIFY(model.data(model.index(400, 0), TGuideModel::PastRole).toBool());   // 2027/01/05 00:00
        QVERIFY(!model.data(model.index(431, 0), TGuideModel::PastRole).toBool());  // 00:31
        QVERIFY(!model.data(model.index(999, 0), TGuideModel::PastRole).toBool());
        // Row 999 is on day 1 + 999 / 100 = 10; column 3 shows the date.
        QCOMPARE(model.data(model.index(999, 3)).toString(), u"2027/01/10"_s);
    }
};

QTEST_GUILESS_MAIN(TestGuideDb)
#include "tst_guidedb.moc"
