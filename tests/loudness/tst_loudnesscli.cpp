// `tessaly loudness` on a tiny dated archive: a range as text and JSON, the range the
// archive does not cover (exit 1 unless --partial), and a day as CSV, PNG and PDF with
// its stretches out of range, measured once and then read from the kept day.
#include "LoudnessMedia.h"
#include "TestFiles.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives the built command-line program as a child process against one small archive made in
// initTestCase; FCli, FRoot and FState are set there, and every later slot reads them through Run.
class TestLoudnessCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void range_data();
    void range();
    void day();

private:
    QStringList Run(const QStringList &args, int &exitCode, QString &said) const;
    QString FCli;
    QString FRoot;
    QString FState;
};

namespace {

// One fixed day, used both as the day folder's name (yyyyMMdd) and in the --from, --to and --day
// arguments (yyyy/MM/dd), so both spellings must name the same date.
const QDate Day(2026, 3, 2);

QString DayText()
{
    return Day.toString(u"yyyy/MM/dd"_s);
}

} // namespace

void TestLoudnessCli::initTestCase()
{
    FCli = qEnvironmentVariable("TESSALY_CLI");
    QVERIFY2(QFile::exists(FCli), "TESSALY_CLI is not set");
    // TmpDir empties its folder first, so each run starts with no kept day measurement in FState.
    FRoot = TmpDir(u"archive"_s);
    FState = TmpDir(u"state"_s);
    // 30 s from 10:00:00: -23 dBFS, a "commercial" at -13 dBFS from 10:00:10 to 10:00:20,
    // -23 dBFS again; chunks of 10 s.
    const QString run = FRoot + u"/ch/"_s + Day.toString(u"yyyyMMdd"_s) + u"/run"_s;
    QVERIFY(QDir().mkpath(run));
    const QString tone = Steps({{-23, 10}, {-13, 10}, {-23, 10}});
    const QStringList made = MakeChunks(run, {tone, tone}, 30, 10);
    QCOMPARE(made.size(), 3);
    // Renames the segments to 0001.mpg, 0002.mpg and 0003.mpg and stamps each with its end: i = 0
    // gives 10:00:10 and i = 2 gives 10:00:30, so together the three chunks cover 10:00:00 to
    // 10:00:30.
    for (int i = 0; i < made.size(); ++i) {
        const QString chunk = run + u"/000%1.mpg"_s.arg(i + 1);
        QVERIFY(QFile::rename(made.at(i), chunk));
        QVERIFY(SetLastWrite(chunk, QDateTime(Day, QTime(10, 0, 10 * (i + 1)))));
    }
    // A run folder's last-write time is its last chunk's.
    QVERIFY(SetLastWrite(run, QDateTime(Day, QTime(10, 0, 30))));
}

// Runs the loudness command on the dated folder template plus args, with XDG_STATE_HOME pointed at
// FState so the kept day stays inside the test folders. It returns stdout split into lines and
// fills said with stdout followed by stderr.
QStringList TestLoudnessCli::Run(const QStringList &args, int &exitCode, QString &said) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_STATE_HOME"_s, FState);
    p.setProcessEnvironment(env);
    p.start(FCli, QStringList{u"loudness"_s, u"--folder"_s, FRoot + u"/ch/#Date"_s} + args);
    // On a timeout exitCode is left as the caller set it, so callers preset it to -1 and the exit
    // code check fails.
    if (!p.waitForFinished(120000))
        return {};
    exitCode = p.exitCode();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    said = out + QString::fromUtf8(p.readAllStandardError());
    return out.split(u'\n');
}

void TestLoudnessCli::range_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<double>("integrated"); // NaN: not measured
    QTest::addColumn<double>("seconds");
    const double none = std::nan("");
    QTest::newRow("programme across a boundary") << u"10:00:02"_s << u"10:00:09"_s << false << 0 << -23.0 << 7.0;
    QTest::newRow("the commercial") << u"10:00:11"_s << u"10:00:19"_s << false << 0 << -13.0 << 8.0;
    // The archive ends at 10:00:30. Without --partial the range 10:00:22 to 10:01:00 is refused
    // with exit code 1, and with --partial only 10:00:22 to 10:00:30 is measured: 8 s at -23 dBFS.
    QTest::newRow("ends after the archive") << u"10:00:22"_s << u"10:01:00"_s << false << 1 << none << 0.0;
    QTest::newRow("ends after the archive, partial") << u"10:00:22"_s << u"10:01:00"_s << true << 0 << -23.0 << 8.0;
    // The range starts at 09:59:00, before the first chunk's start at 10:00:00, so it is refused
    // with exit code 1.
    QTest::newRow("starts before the archive") << u"09:59:00"_s << u"10:00:08"_s << false << 1 << none << 0.0;
    QTest::newRow("nothing there") << u"11:00:00"_s << u"11:00:05"_s << false << 1 << none << 0.0;
}

void TestLoudnessCli::range()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, partial);
    QFETCH(int, exitCode);
    QFETCH(double, integrated);
    QFETCH(double, seconds);
    QStringList args{u"--from"_s, DayText() + u' ' + from, u"--to"_s, DayText() + u' ' + to, u"--json"_s};
    if (partial)
        args << u"--partial"_s;
    int code = -1;
    QString said;
    const QStringList out = Run(args, code, said);
    QVERIFY2(code == exitCode, qPrintable(said));
    // Rows without an expected level are refusals, so only their exit code is checked.
    if (std::isnan(integrated))
        return;
    const QJsonObject o = QJsonDocument::fromJson(out.join(u'\n').toUtf8()).object();
    // Printed to 0.1 LU: the reference's 0.1 LU and half a digit.
    QVERIFY2(qAbs(o.value(u"integrated"_s).toDouble() - integrated) <= 0.15, qPrintable(said));
    QVERIFY2(qAbs(o.value(u"seconds"_s).toDouble() - seconds) <= 0.5, qPrintable(said));
    // In these rows the JSON reports the range as complete exactly when --partial was not asked
    // for.
    QCOMPARE(o.value(u"complete"_s).toBool(), !partial);
    // The same as text.
    int textCode = -1;
    QString text;
    // Runs the same range again as text; its integrated line must equal the JSON value printed
    // with one decimal.
    args.removeAll(u"--json"_s);
    Run(args, textCode, text);
    QCOMPARE(textCode, 0);
    QVERIFY2(text.contains(u"Integrated loudness: %1 LUFS"_s.arg(o.value(u"integrated"_s).toDouble(), 0, 'f', 1)),
             qPrintable(text));
    QVERIFY2(text.contains(u"True peak:"_s) && text.contains(u"Loudness range:"_s), qPrintable(text));
}

void TestLoudnessCli::day()
{
    const QString dir = TmpDir(u"day"_s);
    const QString csv = dir + u"/day.csv"_s, png = dir + u"/day.png"_s, pdf = dir + u"/day.pdf"_s;
    int code = -1;
    QString said;
    // The first day run measures the archive and writes all three outputs in one call.
    Run({u"--day"_s, DayText(), u"--csv"_s, csv, u"--png"_s, png, u"--pdf"_s, pdf}, code, said);
    QVERIFY2(code == 0, qPrintable(said));
    // The commercial is the one stretch out of range, loud, about 10:00:10 to 10:00:20
    // (the short-term window lags it by up to 3 s).
    static const QRegularExpression stretch(u"Out of range: +1 stretches.*\\n  \\S+ 10:00:1[0-3] - 10:00:2[0-3]  loud"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(stretch.match(said).hasMatch(), qPrintable(said));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.first(), u"time,short_term_lufs"_s);
    // 30 s of archive plus the header line give about 31 rows; one row more or fewer is allowed
    // for a second at either end.
    QVERIFY2(qAbs(rows.size() - 31) <= 1, qPrintable(QString::number(rows.size())));
    QHash<QString, double> values;
    for (const QString &row : rows.mid(1))
        values.insert(row.section(u',', 0, 0), row.section(u',', 1).toDouble());
    // 10:00:05 lies in the first -23 dBFS stretch, and 10:00:15 lies five seconds into the -13
    // dBFS commercial, so each short-term value holds a single level.
    QVERIFY2(qAbs(values.value(DayText() + u" 10:00:05"_s) + 23) <= 0.15, qPrintable(rows.mid(0, 12).join(u'\n')));
    QVERIFY2(qAbs(values.value(DayText() + u" 10:00:15"_s) + 13) <= 0.15, qPrintable(rows.mid(10, 12).join(u'\n')));
    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 1000);
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    // Only the PDF signature at the start of the file is checked, not its pages.
    QVERIFY(pdfFile.read(5) == "%PDF-");

    // Kept beside the user's state: the second look finds the day there.
    QDir kept(FState + u"/tessaly/loudness"_s);
    QVERIFY(kept.exists());
    int again = -1;
    QString json;
    // A second run with no output files and the same state folder still has to report the single
    // loud stretch, now taken from the kept day.
    const QStringList out = Run({u"--day"_s, DayText(), u"--json"_s}, again, json);
    QCOMPARE(again, 0);
    const QJsonObject o = QJsonDocument::fromJson(out.join(u'\n').toUtf8()).object();
    QVERIFY2(o.value(u"outOfRange"_s).toArray().size() == 1, qPrintable(json));
    QVERIFY(o.value(u"outOfRange"_s).toArray().at(0).toObject().value(u"loud"_s).toBool());
}

QTEST_GUILESS_MAIN(TestLoudnessCli)
#include "tst_loudnesscli.moc"
