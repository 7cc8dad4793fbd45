// The faults of a recording found from its chunk folders alone: real run folders whose
// chunks carry chosen last-write times and sizes.
#include "TestFiles.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "URecordingGaps.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// All chunk times, run folders and expected stretches lie on this one day.
const QDate Day(2026, 3, 10);

// "24:00:00" stands for the next midnight, which QTime cannot hold.
QDateTime At(const QString &hhmmss)
{
    if (hhmmss == u"24:00:00"_s)
        return QDateTime(Day.addDays(1), QTime(0, 0));
    return QDateTime(Day, QTime::fromString(hhmmss, u"HH:mm:ss"_s));
}

// One chunk of a run folder, its counter, its end and its size.
struct TSpec {
    QString Run;
    int Counter = 0;
    QDateTime End;
    // 600 bytes is the size of a normal chunk; Sized changes one chunk's size to test smaller
    // ones.
    qint64 Bytes = 600;
};

// A run of count chunks of 60 s, the first ending at firstEnd.
QList<TSpec> Run(const QString &run, int count, const QString &firstEnd, int firstCounter = 1)
{
    QList<TSpec> specs;
    // Chunk i ends at firstEnd + 60 s * i; e.g. 1440 chunks with the first ending at 00:01:00
    // cover 00:00 to 24:00.
    for (int i = 0; i < count; ++i)
        specs << TSpec{run, firstCounter + i, At(firstEnd).addSecs(60 * i)};
    return specs;
}

// Takes the list by value and drops one counter, leaving a hole in the run's numbering.
QList<TSpec> Without(QList<TSpec> specs, int counter)
{
    specs.removeIf([&](const TSpec &s) { return s.Counter == counter; });
    return specs;
}

QList<TSpec> Sized(QList<TSpec> specs, int counter, qint64 bytes)
{
    for (TSpec &s : specs) {
        if (s.Counter == counter)
            s.Bytes = bytes;
    }
    return specs;
}

} // namespace

// Registers the list type so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<TSpec>)

class TestRecordingGaps : public QObject {
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void runningDayIsNotStopped();

private:
    QString MakeArchive(const QList<TSpec> &specs);
    QStringList Faults(const QString &root, const QDateTime &dayEnd, bool running);
    std::unique_ptr<QTemporaryDir> FDir;
    // Counts the archives made, so each data row writes into its own case folder in the one
    // temporary directory.
    int FCase = 0;
};

// Writes each chunk as root/yyyyMMdd/run/NNNNN.mpg, e.g. counter 4 becomes 00004.mpg, with its
// size in bytes and its end as last-write time. Returns an empty path if a file cannot be written,
// which faults() checks.
QString TestRecordingGaps::MakeArchive(const QList<TSpec> &specs)
{
    // The temporary directory is made on the first call and shared by all later cases.
    if (!FDir) {
        const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
        QDir().mkpath(tmp);
        FDir = std::make_unique<QTemporaryDir>(tmp + u"/gaps-XXXXXX"_s);
    }
    const QString root = FDir->path() + u"/case%1"_s.arg(++FCase);
    const QString day = root + u"/"_s + Day.toString(u"yyyyMMdd"_s) + u"/"_s;
    QStringList runs;
    for (const TSpec &s : specs) {
        const QString path = day + s.Run + u"/%1.mpg"_s.arg(s.Counter, 5, 10, QChar(u'0'));
        QDir().mkpath(day + s.Run);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QByteArray(s.Bytes, 'x'));
        f.close();
        // Set after the file is closed, so no further write changes the time.
        SetLastWrite(path, s.End);
        if (!runs.contains(s.Run))
            runs << s.Run;
    }
    // Run folders count for the day their last-write time falls on.
    for (const QString &run : runs)
        SetLastWrite(day + run, At(u"12:00:00"_s));
    return root;
}

QStringList TestRecordingGaps::Faults(const QString &root, const QDateTime &dayEnd, bool running)
{
    // "#Date" matches the yyyyMMdd day folder MakeArchive writes under root.
    TFolderDirectory directory(root + u"/#Date"_s);
    TArchiveLocator locator(directory);
    QString message;
    const QList<TChunkFact> chunks = ReadDayChunks(locator, QString(), Day, message);
    const TGapReport report = FindRecordingGaps(chunks, At(u"00:00:00"_s), dayEnd, running);
    QStringList found;
    for (const THealthStretch &s : report.Stretches) {
        // A stretch that ends on the next day is printed as "24:00:00".
        const QString to = s.To.date() > Day ? u"24:00:00"_s : s.To.time().toString(u"HH:mm:ss"_s);
        found << u"%1 %2-%3"_s.arg(HealthKindName(s.Kind), s.From.time().toString(u"HH:mm:ss"_s), to);
    }
    return found;
}

void TestRecordingGaps::faults_data()
{
    QTest::addColumn<QList<TSpec>>("chunks");
    QTest::addColumn<QStringList>("expected");

    const QList<TSpec> whole = Run(u"run-0000"_s, 1440, u"00:01:00"_s);
    QTest::newRow("a whole day") << whole << QStringList{u"recorded 00:00:00-24:00:00"_s};
    // The first run's 600 chunks end at 10:00; the second run's first chunk ends at 10:31, so it
    // starts at 10:30, and 810 minutes later it ends at 24:00.
    QTest::newRow("gap between runs")
        << Run(u"run-0000"_s, 600, u"00:01:00"_s) + Run(u"run-1030"_s, 810, u"10:31:00"_s)
        << QStringList{u"recorded 00:00:00-10:00:00"_s, u"gap 10:00:00-10:30:00"_s,
                       u"recorded 10:30:00-24:00:00"_s};
    // Sixty chunks cover 06:00-07:00: nothing before them is a gap, nothing after them, on a
    // finished day, is a stop.
    QTest::newRow("late start, early stop")
        << Run(u"run-0600"_s, 60, u"06:01:00"_s)
        << QStringList{u"gap 00:00:00-06:00:00"_s, u"recorded 06:00:00-07:00:00"_s,
                       u"stopped 07:00:00-24:00:00"_s};
    // Counter 4 would have ended at 06:04, so 06:03-06:04 is missing inside the run.
    QTest::newRow("missing chunk inside a run")
        << Without(Run(u"run-0600"_s, 10, u"06:01:00"_s), 4)
        << QStringList{u"gap 00:00:00-06:00:00"_s, u"recorded 06:00:00-06:10:00"_s,
                       u"missing 06:03:00-06:04:00"_s, u"stopped 06:10:00-24:00:00"_s};
    // Counters 700 and 701 would have ended at 11:40 and 11:41, so 11:39-11:41 is missing.
    QTest::newRow("two missing chunks")
        << Without(Without(Run(u"run-0000"_s, 1440, u"00:01:00"_s), 700), 701)
        << QStringList{u"recorded 00:00:00-24:00:00"_s, u"missing 11:39:00-11:41:00"_s};
    // Chunk 300 ends at 05:00 and holds 100 of the usual 600 bytes, so 04:59-05:00 is short.
    QTest::newRow("short chunk")
        << Sized(Run(u"run-0000"_s, 1440, u"00:01:00"_s), 300, 100)
        << QStringList{u"recorded 00:00:00-24:00:00"_s, u"short 04:59:00-05:00:00"_s};
    // A black picture codes to about half the bytes: not a fault of the recording.
    QTest::newRow("a smaller chunk is fine")
        << Sized(Run(u"run-0000"_s, 1440, u"00:01:00"_s), 300, 300)
        << QStringList{u"recorded 00:00:00-24:00:00"_s};
    // A recorder that restarted with new numbers in the same folder: the time tells.
    QList<TSpec> jump = Run(u"run-0000"_s, 100, u"00:01:00"_s);
    // Counter 101 would have ended at 01:41, but it ends at 02:21, so 01:40-02:20 is missing
    // although the numbers run on; 1300 more chunks end at 24:00.
    jump += Run(u"run-0000"_s, 1300, u"02:21:00"_s, 101);
    QTest::newRow("run jumps in time")
        << jump << QStringList{u"recorded 00:00:00-24:00:00"_s, u"missing 01:40:00-02:20:00"_s};
    QList<TSpec> early = Run(u"run-0000"_s, 5, u"00:01:00"_s);
    // Chunk 6 ends only 20 s after chunk 5 and keeps the full size, so 00:05:00-00:05:20 is short
    // by its time alone. The four chunks after it end at 00:09:20, and the day is stopped from
    // there.
    early << TSpec{u"run-0000"_s, 6, At(u"00:05:20"_s)};
    early += Run(u"run-0000"_s, 4, u"00:06:20"_s, 7);
    QTest::newRow("chunk closed early")
        << early << QStringList{u"recorded 00:00:00-00:09:20"_s, u"short 00:05:00-00:05:20"_s,
                                u"stopped 00:09:20-24:00:00"_s};
    // With no chunks, no day folder exists, and the whole day is a gap rather than a stop.
    QTest::newRow("nothing recorded") << QList<TSpec>{} << QStringList{u"gap 00:00:00-24:00:00"_s};
}

void TestRecordingGaps::faults()
{
    QFETCH(QList<TSpec>, chunks);
    QFETCH(QStringList, expected);
    const QString root = MakeArchive(chunks);
    QVERIFY(!root.isEmpty());
    // The day's end at midnight and running false describe a finished day.
    QCOMPARE(Faults(root, At(u"24:00:00"_s), false), expected);
}

// Today, up to now: the chunk being written is not a stop; a recorder that went quiet is.
void TestRecordingGaps::runningDayIsNotStopped()
{
    const QString root = MakeArchive(Run(u"run-0000"_s, 600, u"00:01:00"_s));
    // Only 40 s after the last chunk ended at 10:00:00, less than a chunk's 60 s, so no stop; five
    // minutes later the quiet time up to the day's end is a stop.
    QCOMPARE(Faults(root, At(u"10:00:40"_s), true), QStringList{u"recorded 00:00:00-10:00:00"_s});
    QCOMPARE(Faults(root, At(u"10:05:00"_s), true),
             (QStringList{u"recorded 00:00:00-10:00:00"_s, u"stopped 10:00:00-10:05:00"_s}));
}

QTEST_GUILESS_MAIN(TestRecordingGaps)
#include "tst_recordinggaps.moc"
