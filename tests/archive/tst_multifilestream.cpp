// TMultiFileStream over real chunk files: the joined bytes, positions at chunk
// boundaries, the track bar, and a run that grows while another thread reads it.
#include "uMultiFileStream.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// This is the shared scratch root, which TESSALY_TEST_TMP can override. It is created so that
// QTemporaryDir templates under it have an existing parent.
QString TestRoot()
{
    const QString root = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

// It counts this process's open descriptors by listing /proc/self/fd, which works only on Linux.
// Callers compare differences only, so the descriptor used for the listing itself cancels out.
int OpenFileCount()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// The bytes are deterministic for a given seed. Chunks made with different seeds differ, so
// reading from the wrong chunk or offset shows up as a byte mismatch.
QByteArray Pattern(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

// Append mode lets appendWhileReading grow a chunk that a stream already has open.
void WriteFile(const QString &path, const QByteArray &data, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(path);
    QVERIFY2(f.open(mode), qPrintable(f.errorString()));
    QCOMPARE(f.write(data), data.size());
}

} // namespace

class TestMultiFileStream : public QObject {
    Q_OBJECT

private slots:
    void init();
    void examples_data();
    void examples();
    void fileNameRoundTrip();
    void trackBar_data();
    void trackBar();
    void randomSeekRead();
    void appendWhileReading();
    void followingKeepsFewFilesOpen();
    void unopenableChunk_data();
    void unopenableChunk();
    void emptyStream();

private:
    // Chunk files of the given sizes with distinct bytes; returns the "a|b|" form and the
    // joined bytes.
    QString MakeChunks(const QList<qint64> &sizes, QByteArray *joined = nullptr);

    // A fresh scratch folder is made for every test function and every data row. Replacing the
    // pointer deletes the previous folder.
    std::unique_ptr<QTemporaryDir> FDir;
};

// QtTest calls init before each test function and each data row, so chunk names restart at 00001
// in an empty folder every time.
void TestMultiFileStream::init()
{
    FDir = std::make_unique<QTemporaryDir>(TestRoot() + u"/mfs-XXXXXX"_s);
    QVERIFY(FDir->isValid());
}

QString TestMultiFileStream::MakeChunks(const QList<qint64> &sizes, QByteArray *joined)
{
    QString names;
    for (int i = 0; i < sizes.size(); ++i) {
        // Names are padded to five digits: i = 0 gives "00001.mpg". Each seed is i + 1, so
        // neighbouring chunks hold different bytes.
        const QString path = FDir->filePath(u"%1.mpg"_s.arg(i + 1, 5, 10, QChar(u'0')));
        const QByteArray data = Pattern(sizes[i], quint32(i + 1));
        WriteFile(path, data);
        if (joined)
            *joined += data;
        names += path + u'|';
    }
    return names;
}

// Operations: "seek OFFSET ORIGIN" or "read COUNT"; each row lists what every operation
// returns, then where the stream stands.
void TestMultiFileStream::examples_data()
{
    // Seek origins used in the rows are 0 from the start, 1 from the current position and 2 from
    // the end. Seek returns the new absolute position.
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QList<qint64>>("results");
    QTest::addColumn<int>("idx");
    QTest::addColumn<qint64>("chunkPosition");

    const QList<qint64> two{1000, 500};
    // Position 1000 is both the end of chunk 0 and the start of chunk 1. The stream stays in chunk
    // 0 at 1000 until bytes are read.
    QTest::newRow("seek onto a boundary stays at the end of the earlier chunk")
        << two << QStringList{u"seek 1000 0"_s} << QList<qint64>{1000} << 0 << qint64(1000);
    QTest::newRow("read from a boundary continues in the next chunk")
        << two << QStringList{u"seek 1000 0"_s, u"read 100"_s} << QList<qint64>{1000, 100} << 1
        << qint64(100);
    QTest::newRow("read up to a chunk's end makes the next chunk current")
        << two << QStringList{u"seek 900 0"_s, u"read 100"_s} << QList<qint64>{900, 100} << 1
        << qint64(0);
    QTest::newRow("read across a boundary")
        << two << QStringList{u"seek 950 0"_s, u"read 100"_s} << QList<qint64>{950, 100} << 1
        << qint64(50);
    QTest::newRow("relative seek across a boundary")
        << two << QStringList{u"seek 900 0"_s, u"seek 300 1"_s} << QList<qint64>{900, 1200} << 1
        << qint64(200);
    // Seek 1100 lands in chunk 1 at 100. Moving back 300 would give 800, but the result is held at
    // chunk 1's start, 1000.
    QTest::newRow("negative relative seek stays in the current chunk")
        << two << QStringList{u"seek 1100 0"_s, u"seek -300 1"_s} << QList<qint64>{1100, 1000}
        << 1 << qint64(0);
    // 1500 - 100 = 1400, which is chunk 1 at 1400 - 1000 = 400.
    QTest::newRow("seek from the end")
        << two << QStringList{u"seek -100 2"_s} << QList<qint64>{1400} << 1 << qint64(400);
    QTest::newRow("read at the end of the last chunk gives 0")
        << two << QStringList{u"seek 0 2"_s, u"read 10"_s} << QList<qint64>{1500, 0} << 1
        << qint64(500);
    QTest::newRow("short read at the end of the last chunk")
        << two << QStringList{u"seek 1450 0"_s, u"read 100"_s} << QList<qint64>{1450, 50} << 1
        << qint64(500);
    // The position may pass the end: 5000 sits in chunk 1 at 5000 - 1000 = 4000, and a read there
    // gives 0.
    QTest::newRow("seek past the end stops in the last chunk")
        << two << QStringList{u"seek 5000 0"_s, u"read 10"_s} << QList<qint64>{5000, 0} << 1
        << qint64(4000);
    // 100 + 4000 = 4100, which is chunk 1 at 3100.
    QTest::newRow("relative seek past the end stops in the last chunk")
        << two << QStringList{u"seek 100 0"_s, u"seek 4000 1"_s} << QList<qint64>{100, 4100} << 1
        << qint64(3100);
    // Reading 100 from 990 would end at 1090, but only 1030 bytes exist. The read gives 40,
    // leaving chunk 1 at 30.
    QTest::newRow("read longer than the next chunk returns what exists")
        << QList<qint64>{1000, 30} << QStringList{u"seek 990 0"_s, u"read 100"_s}
        << QList<qint64>{990, 40} << 1 << qint64(30);
    // Chunk 1 is empty, so 990 + 20 = 1010 lands in chunk 2 at 1010 - 1000 = 10.
    QTest::newRow("an empty chunk is passed over")
        << QList<qint64>{1000, 0, 500} << QStringList{u"seek 990 0"_s, u"read 20"_s}
        << QList<qint64>{990, 20} << 2 << qint64(10);
}

void TestMultiFileStream::examples()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QStringList, ops);
    QFETCH(QList<qint64>, results);
    QFETCH(int, idx);
    QFETCH(qint64, chunkPosition);

    QByteArray joined;
    TMultiFileStream s(MakeChunks(sizes, &joined));
    QCOMPARE(s.Size(), joined.size());
    for (int i = 0; i < ops.size(); ++i) {
        // Each op is split on spaces into the verb and its numbers, for example "seek -300 1".
        const QStringList op = ops[i].split(u' ');
        if (op[0] == u"seek"_s) {
            QCOMPARE(s.Seek(op[1].toLongLong(), op[2].toInt()), results[i]);
        } else {
            const qint64 from = s.Position();
            QByteArray buffer(op[1].toInt(), '\0');
            const qint64 n = s.Read(buffer.data(), buffer.size());
            QCOMPARE(n, results[i]);
            // A read must return exactly the same span of the joined bytes that it starts at, and
            // it must advance Position by the count read.
            QCOMPARE(buffer.left(n), joined.mid(from, n));
            QCOMPARE(s.Position(), from + n);
        }
    }
    QCOMPARE(s.Idx(), idx);
    QCOMPARE(s.CurrentChunkPosition(), chunkPosition);
    // FileStartTime here gives a chunk's starting byte offset, so Position is that offset plus the
    // position inside the chunk.
    QCOMPARE(s.Position(), s.FileStartTime(idx) + chunkPosition);
}

void TestMultiFileStream::fileNameRoundTrip()
{
    const QString names = MakeChunks({1000, 500});
    QString withoutFinalBar = names;
    withoutFinalBar.chop(1);
    // The list is given without its final '|', yet FileName hands it back with the bar.
    TMultiFileStream s(withoutFinalBar);
    QCOMPARE(s.FileName(), names);
    QCOMPARE(s.Count(), 2);
    // Chunk 1 starts after the 1000 bytes of chunk 0.
    QCOMPARE(s.FileStartTime(1), 1000);
    QCOMPARE(s.LastFileName(), s.GetFileName(1));
    // Right after construction the current chunk is the first one, while LastFileName names the
    // final one.
    QCOMPARE(s.CurrentFileName(), s.GetFileName(0));

    // Feeding FileName back in opens the same two chunks, 1000 + 500 bytes.
    TMultiFileStream again(s.FileName());
    QCOMPARE(again.FileName(), names);
    QCOMPARE(again.Size(), 1500);
}

void TestMultiFileStream::trackBar_data()
{
    // The track bar counts in units of 8192 bytes. 8 MiB is 8388608 / 8192 = 1024 units per chunk,
    // while 1000 and 1500 bytes round down to 0.
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<int>>("maximums");
    QTest::addColumn<QList<int>>("ticks");

    QTest::newRow("small chunks") << QList<qint64>{1000, 500} << QList<int>{0, 0}
                                  << QList<int>{0, 0};
    const qint64 mib8 = 8 * 1024 * 1024;
    QTest::newRow("8 MiB chunks") << QList<qint64>{mib8, mib8, mib8}
                                  << QList<int>{1024, 2048, 3072} << QList<int>{0, 1024, 2048};
}

void TestMultiFileStream::trackBar()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<int>, maximums);
    QFETCH(QList<int>, ticks);

    // Sparse files: only the sizes matter here.
    QString names;
    for (int i = 0; i < sizes.size(); ++i) {
        // These names are unpadded (0.mpg, 1.mpg, …). The padded MakeChunks is not used, because
        // it would write real bytes.
        const QString path = FDir->filePath(u"%1.mpg"_s.arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(sizes[i]));
        names += path + u'|';
    }
    QList<int> gotMaximums;
    QList<int> gotTicks;
    // The callback fires once per chunk during construction. It gets the running maximum and the
    // tick where that chunk starts: 1024, 2048, 3072 and 0, 1024, 2048.
    TMultiFileStream s(names, [&](int maximum, int tick) {
        gotMaximums << maximum;
        gotTicks << tick;
    });
    QCOMPARE(gotMaximums, maximums);
    QCOMPARE(gotTicks, ticks);
    s.Seek(s.Size() - 1, 0);
    // At the last byte of three 8 MiB chunks, (25165824 - 1) / 8192 = 3071.
    QCOMPARE(s.TBPosition(), int((s.Size() - 1) / 8192));
}

// Random seeks and reads against the joined bytes; the expected positions follow the
// bounds above (a chunk position never goes below the chunk's start).
void TestMultiFileStream::randomSeekRead()
{
    QByteArray joined;
    // The sizes include a 1-byte chunk and an empty one, so random steps often cross very short
    // chunks. The total is 44097 bytes.
    TMultiFileStream s(MakeChunks({7000, 1, 20000, 0, 4096, 13000}, &joined));
    const qint64 total = joined.size();
    QCOMPARE(s.Size(), total);

    // The seed is fixed, so a failing step reproduces with the same number.
    QRandomGenerator random(20240723);
    for (int step = 0; step < 3000; ++step) {
        const qint64 before = s.Position();
        const qint64 chunkStart = s.CurrentFileStartTime();
        if (random.bounded(3) == 0) {
            const qint64 count = random.bounded(30000);
            QByteArray buffer(count, '\0');
            const qint64 n = s.Read(buffer.data(), count);
            // A read gives the bytes left, clamped to [0, count]. From 44000 a request for 500
            // gives 97, and from past the end it gives 0.
            const qint64 expected = std::clamp<qint64>(total - before, 0, count);
            QCOMPARE(n, expected);
            QVERIFY2(buffer.left(n) == joined.mid(before, n), qPrintable(u"step %1"_s.arg(step)));
            QCOMPARE(s.Position(), before + n);
            continue;
        }
        const int origin = int(random.bounded(3));
        // The offset runs from -total/4 to about 5/4·total, so seeks go before the start and past
        // the end. With total 44097 that is -11024 to 55120.
        const qint64 offset = qint64(random.bounded(int(total * 3 / 2))) - total / 4;
        qint64 expected = 0;
        switch (origin) {
        case 0:
            // An absolute seek is only held at 0; a target past the end is kept as it is.
            expected = std::max<qint64>(0, offset);
            break;
        case 1:
            // chunkStart was taken before the seek. A backward relative seek stops at the start of
            // the chunk it began in, while a forward one is never held back.
            expected = offset >= 0 ? before + offset : std::max(chunkStart, before + offset);
            break;
        default:
            // A seek from the end never goes below the last chunk's start, 44097 - 13000 = 31097.
            expected = std::max(s.FileStartTime(s.Count() - 1), total + offset);
            break;
        }
        QCOMPARE(s.Seek(offset, origin), expected);
        QCOMPARE(s.Position(), expected);
    }
}

// The demuxer's thread reads while this thread lets the last chunk grow and appends the
// next chunk once reading has reached the end, as the player does.
void TestMultiFileStream::appendWhileReading()
{
    QByteArray expected;
    const QString first = FDir->filePath(u"00001.mpg"_s);
    const QByteArray head = Pattern(10000, 1);
    WriteFile(first, head);
    expected += head;

    std::vector<std::pair<int, int>> bars;
    // Each track-bar report is recorded: one at construction and one for each AddFile.
    TMultiFileStream s(first, [&](int maximum, int tick) { bars.emplace_back(maximum, tick); });
    QStringList changes;
    // The names of appended chunks are collected here and must match the appends in order.
    s.OnFileNameChanged = [&](const QString &name) { changes << name; };

    constexpr int chunks = 4;
    constexpr int growths = 3;
    // stop is atomic because the reader thread polls it. got is written only by that thread and
    // read after join, which orders the accesses.
    std::atomic<bool> stop{false};
    QByteArray got;
    std::thread reader([&] {
        QByteArray buffer(4096, '\0');
        while (!stop) {
            const qint64 n = s.Read(buffer.data(), buffer.size());
            if (n > 0)
                got += buffer.left(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The reader has caught up once Position equals Size; the wait is up to 10 s.
    auto readerCaughtUp = [&] { return QTest::qWaitFor([&] { return s.Position() == s.Size(); }, 10000); };

    QString last = first;
    QStringList added;
    for (int k = 0; k < chunks; ++k) {
        // A new chunk is added only after the reader has reached the end of the current one.
        if (k > 0) {
            QVERIFY(readerCaughtUp());
            last = FDir->filePath(u"%1.mpg"_s.arg(k + 1, 5, 10, QChar(u'0')));
            // The chunk is created empty and then grown by three appends of 50000 bytes while the
            // reader runs. Size must follow that growth for readerCaughtUp to succeed.
            WriteFile(last, {});
            s.AddFile(last);
            added << last;
        }
        // The recorder writes the last chunk while it is being read.
        for (int g = 0; g < growths && k > 0; ++g) {
            const QByteArray more = Pattern(50000, quint32(100 * k + g));
            WriteFile(last, more, QIODevice::Append);
            expected += more;
            // The short wait lets the reader take part of a chunk before the next append.
            QTest::qWait(2);
        }
    }
    QVERIFY(readerCaughtUp());
    stop = true;
    reader.join();

    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    QCOMPARE(s.Size(), expected.size());
    QCOMPARE(s.Count(), chunks);
    QCOMPARE(changes, added);
    // There is one track-bar report per chunk. The last chunk was added when the run held 10000 +
    // 2 × 150000 = 310000 bytes, giving the tick 310000 / 8192 = 37.
    QCOMPARE(int(bars.size()), chunks);
    // Each chunk is appended when it is still empty: its tick is where the run stood.
    QCOMPARE(bars.back().second, int((expected.size() - 3 * 50000) / 8192));
}

// A run followed for hours crosses hundreds of chunks: the open files stay few, and a
// seek back into a chunk left long ago still reads its bytes.
void TestMultiFileStream::followingKeepsFewFilesOpen()
{
    // The data is 12 chunks of 3000 bytes, 36000 in all, so a byte at offset a lies in chunk a /
    // 3000.
    const QByteArray all = Pattern(12 * 3000, 7);
    auto chunk = [&](int k) { return FDir->filePath(u"%1.mpg"_s.arg(k + 1, 5, 10, QChar(u'0'))); };
    for (int k = 0; k < 12; ++k)
        WriteFile(chunk(k), all.mid(k * 3000, 3000));
    // The count is taken before the stream opens anything, so the difference afterwards is what
    // the stream holds open.
    const int before = OpenFileCount();
    TMultiFileStream s(chunk(0));
    QByteArray got;
    QByteArray buffer(1000, '\0');
    // As the player does, each chunk is appended only after the reader has reached the end of the
    // current one.
    for (int k = 1; k < 12; ++k) {
        while (s.Position() < s.Size())
            got += buffer.left(s.Read(buffer.data(), buffer.size()));
        s.AddFile(chunk(k));
    }
    while (s.Position() < s.Size())
        got += buffer.left(s.Read(buffer.data(), buffer.size()));
    QVERIFY(got == all);
    QVERIFY2(OpenFileCount() - before <= TMultiFileStream::MaxOpenChunks,
             qPrintable(u"%1 files open for the stream"_s.arg(OpenFileCount() - before)));

    // The targets are 4500 (chunk 1 at 1500), 100 (chunk 0, the one left longest ago) and 33000
    // (chunk 11 at 0).
    for (qint64 at : {qint64(4500), qint64(100), qint64(33000)}) {
        QCOMPARE(s.Seek(at, 0), at);
        QCOMPARE(s.Read(buffer.data(), 1000), 1000);
        QVERIFY(buffer == all.mid(at, 1000));
    }
    QCOMPARE(s.Size(), all.size());
    QVERIFY(OpenFileCount() - before <= TMultiFileStream::MaxOpenChunks);
    // FileName lists all 12 chunks, each followed by one '|'.
    QCOMPARE(s.FileName().count(u'|'), 12);
}

void TestMultiFileStream::unopenableChunk_data()
{
    QTest::addColumn<QString>("names"); // "@" stands for an existing chunk

    QTest::newRow("missing chunk") << u"@|@/missing.mpg|"_s;
    QTest::newRow("empty entry") << u"@||@|"_s;
    QTest::newRow("empty list") << QString();
    QTest::newRow("a folder") << u"@|@.d|"_s;
}

void TestMultiFileStream::unopenableChunk()
{
    QFETCH(QString, names);
    const QString chunk = FDir->filePath(u"00001.mpg"_s);
    WriteFile(chunk, Pattern(100, 1));
    // The folder named chunk + ".d" serves the "a folder" row.
    QDir().mkdir(chunk + u".d"_s);
    names.replace(u'@', chunk);
    // The braces make TMultiFileStream{names} an expression. With parentheses the statement inside
    // the macro would declare a variable named names.
    QVERIFY_THROWS_EXCEPTION(EFileError, TMultiFileStream{names});

    // A failing append leaves the stream as it was.
    TMultiFileStream s(chunk);
    s.Seek(40, 0);
    QVERIFY_THROWS_EXCEPTION(EFileError, s.AddFile(chunk + u".missing"_s));
    QCOMPARE(s.Count(), 1);
    QCOMPARE(s.Size(), 100);
    // The failed AddFile left Count, Size and the position of 40 unchanged.
    QCOMPARE(s.Position(), 40);
}

void TestMultiFileStream::emptyStream()
{
    TMultiFileStream s(MakeChunks({1000, 500}));
    s.Seek(1200, 0);
    // After Free the stream reports no chunks, size 0 and position 0, and a read gives 0.
    s.Free();
    QCOMPARE(s.Count(), 0);
    QCOMPARE(s.Size(), 0);
    QCOMPARE(s.Position(), 0);
    char buffer[16];
    QCOMPARE(s.Read(buffer, sizeof buffer), 0);
    QCOMPARE(s.FileName(), QString());

    // Still usable after Free.
    s.AddFile(MakeChunks({300}).chopped(1));
    QCOMPARE(s.Size(), 300);
    QCOMPARE(s.Read(buffer, sizeof buffer), 16);
}

// Only a QCoreApplication is created, because the stream needs no widgets.
QTEST_GUILESS_MAIN(TestMultiFileStream)
#include "tst_multifilestream.moc"
