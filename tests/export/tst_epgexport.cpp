// The spreadsheet export over real guide rows in a SQLite file: the exact bytes of the
// rows in the template, stopping part-way, templates that cannot serve, and the
// programmes of one channel over a span (the position bar's).
#include "DateFunc.h"
#include "ExportEPG2Excel.h"
#include "TestDb.h"
#include "UDMCommon.h"
#include "UEPGRows.h"
#include "UTimeAxis.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Every field is text, exactly as bound into T_EPG and as expected back in the file.
struct TRow {
    QString Title, ETime, EDuration, EDate, Description;
};

// A missing file yields "<missing>" rather than empty bytes, so a comparison with an empty
// expected output still fails visibly.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The exact bytes of one exported row: CRLF line ends and fixed indentation. Fields are inserted
// raw, so callers pass text that is already HTML-escaped. The date is passed separately because
// the export reformats it.
QByteArray RowBytes(const TRow &r, const QString &shownDate)
{
    return QByteArray(" <tr>\r\n   <td>") + r.Title.toUtf8() + "</td>\r\n   <td>" + r.ETime.toUtf8()
           + "</td>\r\n   <td>" + r.EDuration.toUtf8() + "</td>\r\n   <td>" + shownDate.toUtf8()
           + "</td>\r\n   <td>" + r.Description.toUtf8() + "</td>\r\n </tr>\r\n";
}
} // namespace

// Registers the row list so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<TRow>)

class TestEPGExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsInTemplate_data();
    void rowsInTemplate();
    void stopPartWay();
    void templateThatCannotServe_data();
    void templateThatCannotServe();
    void channelProgrammes();
    void barTimeMap();

private:
    void Insert(const TRow &row, const QString &cname = u"Test"_s);
    TEPGQuery TestRows() const;
    QString Path(const QString &name) const { return QDir(FFolder).filePath(name); }

    QString FFolder;
    std::unique_ptr<TDMCommon> FDM;
};

void TestEPGExport::init()
{
    // Each test function gets its own folder, wiped first. A leftover out.xls from an earlier run
    // cannot then pass for new output, which templateThatCannotServe relies on.
    FFolder = QDir(qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath()))
                  .filePath(u"epgexport-"_s + QString::fromLatin1(QTest::currentTestFunction()));
    QDir(FFolder).removeRecursively();
    QVERIFY(QDir().mkpath(FFolder));
    QString error;
    QVERIFY2(TestDb::CreateSqliteDatabase(Path(u"guide.sqlite"_s), true, &error), qPrintable(error));
    FDM = std::make_unique<TDMCommon>();
    QVERIFY(FDM->Init(TestDb::SqliteSettings(Path(u"guide.sqlite"_s))));
}

void TestEPGExport::cleanup()
{
    // Shamsi mode is process-wide, so it is switched off again to keep it from leaking into the
    // next test.
    SetShamsiMode(false);
    FDM.reset();
}

void TestEPGExport::Insert(const TRow &row, const QString &cname)
{
    QSqlQuery q(FDM->unic());
    // BID, TID, CID and UserID are fixed. The binds follow the column order EDate, ETime,
    // EDuration, CName, Title, Description.
    QVERIFY(q.prepare(u"insert into T_EPG (BID,TID,CID,EDate,ETime,EDuration,CName,Title,Description,UserID) values (9,9,9,?,?,?,?,?,?,0)"_s));
    for (const QString &v : {row.EDate, row.ETime, row.EDuration, cname, row.Title, row.Description})
        q.addBindValue(v);
    QVERIFY(q.exec());
}

TEPGQuery TestEPGExport::TestRows() const
{
    // Filtering on CName "Test" keeps seeded rows and the "Elsewhere" row out of the export.
    return TEPGQuery{FDM->unic(), FDM->statements().BrowseEPG(TSqlCondition{u"CName=?"_s, {u"Test"_s}})};
}

void TestEPGExport::rowsInTemplate_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QList<TRow>>("rows");
    QTest::addColumn<bool>("shamsi");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("shownDates");
    QTest::addColumn<QList<TRow>>("written"); // as the file must hold them

    // The marker appears twice. Only the first is replaced by the rows; the second stays verbatim
    // in the tail, as do the CRLFs around the first.
    const QByteArray templ = "<html><table>\r\n<!-- #Data -->\r\n</table><!-- #Data --></html>\r\n";
    QTest::newRow("no rows") << templ << QList<TRow>{} << false << QByteArray("<html><table>\r\n")
                             << QByteArray("\r\n</table><!-- #Data --></html>\r\n") << QStringList{} << QList<TRow>{};
    // The rows cover a dash-separated date, markup needing escapes, non-ASCII text and an empty
    // description.
    const QList<TRow> three = {
        {u"Morning Show"_s, u"06:00:00"_s, u"120:00"_s, u"2026-12-12"_s, u"Talk and music."_s},
        {u"Tom & Jerry <live>"_s, u"08:00:00"_s, u"030:00"_s, u"2026/12/12"_s, u"a<b & c>d"_s},
        {u"\u0627\u062e\u0628\u0627\u0631"_s, u"20:00:00"_s, u"1440:00"_s, u"2026/12/13"_s, QString()},
    };
    // Only the second row needs escaping: "&", "<" and ">" become entities.
    QList<TRow> escaped = three;
    escaped[1].Title = u"Tom &amp; Jerry &lt;live&gt;"_s;
    escaped[1].Description = u"a&lt;b &amp; c&gt;d"_s;
    QTest::newRow("three rows in order, escaped")
        << templ << three << false << QByteArray("<html><table>\r\n")
        << QByteArray("\r\n</table><!-- #Data --></html>\r\n")
        << QStringList{u"2026/12/12"_s, u"2026/12/12"_s, u"2026/12/13"_s} << escaped;
    // The marker is found regardless of case. In Shamsi mode, 2026/12/12 is shown as 1405/09/21
    // and 2026/12/13 as 1405/09/22.
    QTest::newRow("lower-case marker, Shamsi dates")
        << QByteArray("head <!-- #data --> tail") << three << true << QByteArray("head ")
        << QByteArray(" tail") << QStringList{u"1405/09/21"_s, u"1405/09/21"_s, u"1405/09/22"_s} << escaped;
}

void TestEPGExport::rowsInTemplate()
{
    QFETCH(QByteArray, templ);
    QFETCH(QList<TRow>, rows);
    QFETCH(bool, shamsi);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, shownDates);
    QFETCH(QList<TRow>, written);
    // Rows of another channel stay out.
    Insert({u"Other"_s, u"05:00:00"_s, u"010:00"_s, u"2026/12/12"_s, u"x"_s}, u"Elsewhere"_s);
    for (const TRow &r : rows)
        Insert(r);
    SetShamsiMode(shamsi);
    WriteFile(Path(u"ExportTemplate.xls"_s), templ);

    TEPGExporter exporter;
    QVERIFY2(exporter.Start(TestRows(), Path(u"ExportTemplate.xls"_s), Path(u"out.xls"_s)),
             qPrintable(exporter.Error()));
    // Step(2) handles at most two rows per call. Three rows take two calls; the loop ends on the
    // first result other than More.
    while (exporter.Step(2) == TEPGExporter::TStep::More) {
    }
    QVERIFY2(exporter.Finish(), qPrintable(exporter.Error()));
    QCOMPARE(exporter.Count(), int(rows.size()));

    // The expected file is the template head, each escaped row with its shown date, then the tail.
    QByteArray expected = head;
    for (qsizetype i = 0; i < written.size(); ++i)
        expected += RowBytes(written.at(i), shownDates.at(i));
    expected += tail;
    QCOMPARE(ReadAll(Path(u"out.xls"_s)), expected);
}

// Five rows are inserted, but Finish is called after a single Step(2), so only the first two may
// be written.
void TestEPGExport::stopPartWay()
{
    for (int i = 0; i < 5; ++i)
        Insert({u"Programme %1"_s.arg(i), u"1%1:00:00"_s.arg(i), u"060:00"_s, u"2026/12/12"_s, u"d"_s});
    WriteFile(Path(u"ExportTemplate.xls"_s), "[<!-- #Data -->]");
    // The existing bytes show whether out.xls is touched before Finish.
    WriteFile(Path(u"out.xls"_s), "the file before");

    TEPGExporter exporter;
    QVERIFY(exporter.Start(TestRows(), Path(u"ExportTemplate.xls"_s), Path(u"out.xls"_s)));
    QCOMPARE(exporter.Step(2), TEPGExporter::TStep::More);
    // Until the export ends, the file chosen is as it was.
    QCOMPARE(ReadAll(Path(u"out.xls"_s)), QByteArray("the file before"));
    QVERIFY(exporter.Finish());
    // Count reports the rows written, not the rows the query holds.
    QCOMPARE(exporter.Count(), 2);
    const QByteArray out = ReadAll(Path(u"out.xls"_s));
    // The rows replace the marker between "[" and "]", with nothing before the first row or after
    // the last.
    QVERIFY(out.startsWith("[ <tr>\r\n   <td>Programme 0</td>"));
    QVERIFY(out.contains("<td>Programme 1</td>"));
    QVERIFY(!out.contains("Programme 2"));
    QVERIFY(out.endsWith(" </tr>\r\n]"));
    QCOMPARE(int(out.count("<tr>")), 2);
}

void TestEPGExport::templateThatCannotServe_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QString>("error");
    // "missing" writes no template at all. "no marker" writes one the exporter cannot place rows
    // into. The error column is a substring of the expected message.
    QTest::newRow("missing") << false << QByteArray() << u"cannot be read"_s;
    QTest::newRow("no marker") << true << QByteArray("<table></table>") << u"has no <!-- #Data --> marker"_s;
}

// Nothing is written and nothing claims success: an empty file or a copy of the template
// would look like an export.
void TestEPGExport::templateThatCannotServe()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, templ);
    QFETCH(QString, error);
    Insert({u"A"_s, u"10:00:00"_s, u"010:00"_s, u"2026/12/12"_s, u"d"_s});
    if (present)
        WriteFile(Path(u"ExportTemplate.xls"_s), templ);
    TEPGExporter exporter;
    QVERIFY(!exporter.Start(TestRows(), Path(u"ExportTemplate.xls"_s), Path(u"out.xls"_s)));
    QVERIFY2(exporter.Error().contains(error), qPrintable(exporter.Error()));
    // init wiped the folder, so any out.xls here could only have come from Start.
    QVERIFY(!QFile::exists(Path(u"out.xls"_s)));
}

// The seed's radio channel 1-1-3: "Classical Hour" 09:00-10:00 and "Open Line" from 10:00
// for 24 hours on 2026/12/13.
void TestEPGExport::channelProgrammes()
{
    struct TCase {
        QDateTime From, To;
        QStringList Titles;
    };
    const QDate day(2026, 12, 13);
    // Spans are half-open. 8:00–9:00 ends exactly where Classical Hour starts and finds nothing,
    // while 9:30–10:30 overlaps both programmes.
    const TCase cases[] = {
        {QDateTime(day, QTime(9, 30)), QDateTime(day, QTime(10, 30)), {u"Classical Hour"_s, u"Open Line"_s}},
        {QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(9, 0)), {}}, // ends where the first begins
        // The day after: what began the day before still runs.
        {QDateTime(day.addDays(1), QTime(1, 0)), QDateTime(day.addDays(1), QTime(2, 0)), {u"Open Line"_s}},
    };
    for (const TCase &c : cases) {
        QStringList titles;
        for (const TEPGProgramme &p : ReadChannelProgrammes(*FDM, u"1-1-3"_s, c.From, c.To))
            titles << p.Title;
        QCOMPARE(titles, c.Titles);
    }
    // The whole programme is returned, not clipped to the span asked for: it starts at 10:00 even
    // though the span starts at 12:00.
    const QList<TEPGProgramme> open = ReadChannelProgrammes(*FDM, u"1-1-3"_s,
        QDateTime(day, QTime(12, 0)), QDateTime(day, QTime(13, 0)));
    QCOMPARE(int(open.size()), 1);
    QCOMPARE(open.first().Start, QDateTime(day, QTime(10, 0)));
    // End is Start plus the duration, here 24 hours, which crosses midnight into the next day.
    QCOMPARE(open.first().End(), QDateTime(day.addDays(1), QTime(10, 0)));
    // An unknown channel code yields an empty list rather than an error.
    QVERIFY(ReadChannelProgrammes(*FDM, u"not-a-code"_s, QDateTime(day, QTime(0, 0)),
                                  QDateTime(day, QTime(23, 0))).isEmpty());
}

// Chunks of different byte rates: each chunk's moments spread over its own bar values.
void TestEPGExport::barTimeMap()
{
    const QDateTime t0(QDate(2026, 12, 13), QTime(10, 0));
    TBarTimeMap map;
    map.Add(t0, 0);
    map.Add(t0.addSecs(60), 100);  // the second chunk starts at value 100
    map.Add(t0.addSecs(120), 400); // and is three times as dense
    // Times before the first point clamp to its value.
    QCOMPARE(map.ValueOf(t0.addSecs(-5)), 0);
    // 30 s into the first 60 s chunk, which runs from 0 to 100, is half way: 50.
    QCOMPARE(map.ValueOf(t0.addSecs(30)), 50);
    // 30 s into the second chunk, which runs from 100 to 400: 100 + 30/60 × 300 = 250.
    QCOMPARE(map.ValueOf(t0.addSecs(90)), 250);
    // Times after the last point clamp to its value, 400.
    QCOMPARE(map.ValueOf(t0.addSecs(500)), 400);
}

QTEST_GUILESS_MAIN(TestEPGExport)
#include "tst_epgexport.moc"
