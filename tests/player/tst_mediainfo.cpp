// The media probe on real files made by ffmpeg, and the Media Information texts.
#include "UMediaInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs ffmpeg with lavfi sources; fails the test when it does not succeed.
bool MakeMedia(const QStringList &args, const QString &output)
{
    // Leading "-v error" keeps ffmpeg's stderr to errors only, and "-y" lets a rerun overwrite a
    // file left in the same directory; the caller's arguments come next and the output path is
    // always last.
    QProcess p;
    p.start(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + args + QStringList{output});
    // A process that fails to start, runs past 60 s or exits non-zero all count as failure, and
    // whatever ffmpeg wrote to stderr is printed to explain it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("ffmpeg: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// One video (160x120, 25 fps, mpeg2) and two mp2 audio streams (48 kHz 128k, 44.1 kHz 64k).
const QStringList ThreeStreamTs = {
    u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
    u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
    u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=500:sample_rate=44100"_s,
    u"-t"_s, u"2"_s, u"-map"_s, u"0:v"_s, u"-map"_s, u"1:a"_s, u"-map"_s, u"2:a"_s,
    u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s, u"-b:a:0"_s, u"128k"_s,
    u"-b:a:1"_s, u"64k"_s, u"-f"_s, u"mpegts"_s};

// Twelve spaces begin every per-stream key, so expected keys are built as Indent plus the name,
// and displayAspectRatio trims them off again.
const QString Indent = QString(12, u' ');

} // namespace

// Qt Test runs the slots in declaration order, so initTestCase makes the two media files before
// any later slot reads them.
class TestMediaInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsOfThreeStreamTs();
    void rowsOfFacts();
    void displayAspectRatio_data();
    void displayAspectRatio();
    void fileSize_data();
    void fileSize();
    void mediaTimeText_data();
    void mediaTimeText();
    void fileDuration();
    void unopenableInputs();
    void silentServerTimesOut();
    void libraryVersions();

private:
    // Working directory shared by all slots; FThreeStreams and FVideoOnly are the files made in
    // it.
    QString FDir;
    QString FThreeStreams;
    QString FVideoOnly;
};

void TestMediaInfo::initTestCase()
{
    // The environment variable, when set, replaces the default folder under the system temp path;
    // mkpath also succeeds when the folder already exists.
    FDir = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath() + u"/tst_mediainfo"_s);
    QVERIFY(QDir().mkpath(FDir));
    FThreeStreams = FDir + u"/three.ts"_s;
    FVideoOnly = FDir + u"/video.ts"_s;
    // The three-stream file lasts 2 s; the video-only file lasts 1 s and serves fileDuration's
    // case without audio.
    QVERIFY(MakeMedia(ThreeStreamTs, FThreeStreams));
    QVERIFY(MakeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s, u"-t"_s,
                       u"1"_s, u"-c:v"_s, u"mpeg2video"_s, u"-f"_s, u"mpegts"_s},
                      FVideoOnly));
}

void TestMediaInfo::rowsOfThreeStreamTs()
{
    // A ':' in a local name must not be read as a protocol.
    const QString path = FDir + u"/clip:1.ts"_s;
    // QFile::copy does not overwrite an existing target, so a copy left by an earlier run must go
    // first.
    QFile::remove(path);
    QVERIFY(QFile::copy(FThreeStreams, path));

    TMediaProbe probe;
    QVERIFY2(probe.Open(path), qPrintable(probe.ErrorText()));
    QVERIFY(probe.IsOpen());
    const QList<TMediaInfoRow> rows = MediaInfoRows(probe.Facts(), u"TV1 record"_s);

    // Marker for rows whose value is checked only against the regex below, not compared.
    const QString length = u"<length>"_s;
    const QList<TMediaInfoRow> expected = {
        {u"FileName"_s, QString()},
        {u"ID"_s, u"TV1 record"_s},
        {u"File Size"_s, FormatFileSize(QFileInfo(path).size())},
        {u"File Duration"_s, length},
        {u"Stream #0"_s, u"Video"_s},
        {Indent + u"Video Length"_s, length},
        {Indent + u"Video Frame Rate"_s, u"25"_s},
        {Indent + u"Video Bit Rate"_s, u"Not preseted"_s},
        {Indent + u"Sample Aspect Ratio"_s, u"1"_s},
        {Indent + u"Display Aspect Ratio"_s, u"4/3"_s},
        {Indent + u"Frame size(W X H)"_s, u"160 x 120"_s},
        {Indent + u"CodecName"_s, u"mpeg2video"_s},
        {u"Stream #1"_s, u"Audio"_s},
        {Indent + u"Audio Length"_s, length},
        {Indent + u"Audio Sample Rate"_s, u"48000 hz"_s},
        {Indent + u"Audio Bit Rate"_s, u"128 kb"_s},
        {u"Stream #2"_s, u"Audio"_s},
        {Indent + u"Audio Length"_s, length},
        {Indent + u"Audio Sample Rate"_s, u"44100 hz"_s},
        {Indent + u"Audio Bit Rate"_s, u"64 kb"_s},
    };
    // Sizes are compared first so that the loop below cannot index past the end of expected.
    QCOMPARE(rows.size(), expected.size());
    // Lengths depend on the muxer's rounding; they must be a known value near 2 s.
    static const QRegularExpression nearTwoSeconds(u"^00:00:0(1\\.[5-9]|2\\.0)\\d\\d$"_s);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).first, expected.at(i).first);
        if (expected.at(i).second == length)
            QVERIFY2(nearTwoSeconds.match(rows.at(i).second).hasMatch(),
                     qPrintable(rows.at(i).first + u": "_s + rows.at(i).second));
        else
            QCOMPARE(rows.at(i).second, expected.at(i).second);
    }
    // The facts' size is the file's size on disk.
    QCOMPARE(probe.Facts().FileSize, QFileInfo(path).size());
    probe.Close();
    QVERIFY(!probe.IsOpen());
    // Closing clears the stream list as well as the open state.
    QVERIFY(probe.Facts().Streams.isEmpty());
}

void TestMediaInfo::rowsOfFacts()
{
    // Unknown values, an unnamed ratio, and a data stream that keeps its index.
    TStreamFacts video;
    video.Kind = TStreamKind::Video;
    video.CodecName = u"h264"_s;
    // 3725500000 µs is 3725.5 s, that is 1 h 2 min 5.5 s, shown below as 01:02:05.500.
    video.DurationUs = 3725500000;
    // Shown as "2500": bits per second divided by 1000 with the remainder dropped.
    video.BitRate = 2500999;
    video.Width = 720;
    video.Height = 576;
    // The float 16/15 is widened for printing, which gives 1.06666672229767 rather than 1.0666….
    video.SampleAspectRatio = 16.0f / 15.0f;
    video.DisplayAspectRatio = 1.85f;
    // 30000/1001 is printed as 29.97002997003.
    video.FrameRateNum = 30000;
    video.FrameRateDen = 1001;
    TStreamFacts data;
    // A stream of another kind gets no rows, yet the audio stream after it is still named Stream
    // #2.
    data.Kind = TStreamKind::Other;
    TStreamFacts audio;
    audio.Kind = TStreamKind::Audio;
    audio.SampleRate = 32000;
    // A zero bit rate is treated as unknown, as is the audio duration left unset.
    audio.BitRate = 0;
    TMediaFacts facts;
    // 5 GiB plus half a GiB, shown as 5.50 GB.
    facts.FileSize = 5 * 1073741824LL + 536870912;
    facts.Streams = {video, data, audio};

    // File Duration reads "not preseted" because facts.DurationUs is never set here.
    const QList<TMediaInfoRow> expected = {
        {u"FileName"_s, QString()},
        {u"ID"_s, u"http://127.0.0.1:8001/1"_s},
        {u"File Size"_s, u"5.50 GB"_s},
        {u"File Duration"_s, u"not preseted"_s},
        {u"Stream #0"_s, u"Video"_s},
        {Indent + u"Video Length"_s, u"01:02:05.500"_s},
        {Indent + u"Video Frame Rate"_s, u"29.97002997003"_s},
        {Indent + u"Video Bit Rate"_s, u"2500"_s},
        {Indent + u"Sample Aspect Ratio"_s, u"1.06666672229767"_s},
        {Indent + u"Display Aspect Ratio"_s, u"1.85000002384186"_s},
        {Indent + u"Frame size(W X H)"_s, u"720 x 576"_s},
        {Indent + u"CodecName"_s, u"h264"_s},
        {u"Stream #2"_s, u"Audio"_s},
        {Indent + u"Audio Length"_s, u"Not preseted"_s},
        {Indent + u"Audio Sample Rate"_s, u"32000 hz"_s},
        {Indent + u"Audio Bit Rate"_s, u"Not preseted"_s},
    };
    QCOMPARE(MediaInfoRows(facts, u"http://127.0.0.1:8001/1"_s), expected);
}

void TestMediaInfo::displayAspectRatio_data()
{
    QTest::addColumn<float>("sar");
    QTest::addColumn<float>("dar");
    QTest::addColumn<QStringList>("rows"); // "key=value" of the two aspect rows

    // When neither ratio is known both rows come out keyed "Aspect Ratio", the first with a
    // lower-case value and the second with a capital.
    const QStringList none = {u"Aspect Ratio=not preseted"_s, u"Aspect Ratio=Not preseted"_s};
    QTest::newRow("16/9") << 1.0f << 1.7777778f
                          << QStringList{u"Sample Aspect Ratio=1"_s, u"Display Aspect Ratio=16/9"_s};
    QTest::newRow("4/3") << 1.0f << 4.0f / 3.0f
                         << QStringList{u"Sample Aspect Ratio=1"_s, u"Display Aspect Ratio=4/3"_s};
    // 1.7778 is about 0.00002 away from 16/9, too far to be named, so its float value is printed
    // instead.
    QTest::newRow("near 16/9 but outside") << 1.0f << 1.7778f
                                           << QStringList{u"Sample Aspect Ratio=1"_s,
                                                          u"Display Aspect Ratio=1.77779996395111"_s};
    QTest::newRow("1.85") << 1.0f << 1.85f
                          << QStringList{u"Sample Aspect Ratio=1"_s,
                                         u"Display Aspect Ratio=1.85000002384186"_s};
    QTest::newRow("neither known") << 0.0f << 0.0f << none;
    QTest::newRow("negative") << -1.0f << -1.0f << none;
}

void TestMediaInfo::displayAspectRatio()
{
    QFETCH(float, sar);
    QFETCH(float, dar);
    TStreamFacts video;
    video.Kind = TStreamKind::Video;
    video.SampleAspectRatio = sar;
    video.DisplayAspectRatio = dar;
    TMediaFacts facts;
    facts.Streams = {video};
    QStringList aspectRows;
    // Only the two aspect rows are kept, as "key=value" with the indent trimmed, so the other rows
    // cannot affect these cases.
    for (const TMediaInfoRow &row : MediaInfoRows(facts, QString())) {
        if (row.first.contains(u"Aspect"_s))
            aspectRows.append(row.first.trimmed() + u'=' + row.second);
    }
    QTEST(aspectRows, "rows");
}

void TestMediaInfo::fileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // An unknown size of -1 is printed as it stands, with no unit.
    QTest::newRow("unknown") << qint64(-1) << u"-1 Byte"_s;
    QTest::newRow("0") << qint64(0) << u"0 Byte"_s;
    // A unit changes only once the count exceeds 1024 of the smaller one: 1024 stays in bytes, and
    // 1025/1024 = 1.0009… gives 1.00 KB.
    QTest::newRow("1024") << qint64(1024) << u"1024 Byte"_s;
    QTest::newRow("1025") << qint64(1025) << u"1.00 KB"_s;
    QTest::newRow("1 MiB") << qint64(1048576) << u"1024.00 KB"_s;
    QTest::newRow("1 MiB + 1") << qint64(1048577) << u"1.00 MB"_s;
    QTest::newRow("1.5 MiB") << qint64(1572864) << u"1.50 MB"_s;
    QTest::newRow("1 GiB") << qint64(1073741824) << u"1024.00 MB"_s;
    QTest::newRow("1 GiB + 1") << qint64(1073741825) << u"1.00 GB"_s;
    // The cast comes first so the product is computed in 64 bits; 5000 × 2^30 would overflow an
    // int. With no unit above GB, the figure stays 5000.00 GB.
    QTest::newRow("5000 GiB") << qint64(5000) * 1073741824 << u"5000.00 GB"_s;
}

void TestMediaInfo::fileSize()
{
    QFETCH(qint64, bytes);
    QTEST(FormatFileSize(bytes), "text");
}

void TestMediaInfo::mediaTimeText_data()
{
    QTest::addColumn<qint64>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << u"00:00:00.000"_s;
    QTest::newRow("1:02:05.5") << qint64(3725500000) << u"01:02:05.500"_s;
    // Microseconds are truncated to whole milliseconds: 999 gives .000 and 1999 gives .001.
    QTest::newRow("below a millisecond") << qint64(999) << u"00:00:00.000"_s;
    QTest::newRow("milliseconds truncated") << qint64(1999) << u"00:00:00.001"_s;
    // Hours do not wrap at a day: 86400001000 µs is 86400 s plus 1 ms, and 360000000000 µs is 100
    // h.
    QTest::newRow("past a day") << qint64(86400001000) << u"24:00:00.001"_s;
    QTest::newRow("100 hours") << qint64(360000000000) << u"100:00:00.000"_s;
}

void TestMediaInfo::mediaTimeText()
{
    QFETCH(qint64, us);
    QTEST(MediaTimeText(us), "text");
}

void TestMediaInfo::fileDuration()
{
    TMediaProbe probe;
    QVERIFY(probe.Open(FThreeStreams));
    // The container's length and the first audio stream's length differ in this file, so the
    // comparison below shows which one FileDuration returns.
    const qint64 firstAudio = probe.Facts().Streams.at(1).DurationUs;
    QVERIFY(firstAudio > 0);
    QVERIFY(firstAudio != probe.Facts().DurationUs);
    QCOMPARE(FileDuration(FThreeStreams), firstAudio);

    // No audio: the file's own length.
    QVERIFY(probe.Open(FVideoOnly));
    // The 1-second clip must have a real length before it is compared.
    QVERIFY(probe.Facts().DurationUs > 900000);
    QCOMPARE(FileDuration(FVideoOnly), probe.Facts().DurationUs);

    // A file that cannot be opened gives 0.
    QCOMPARE(FileDuration(FDir + u"/missing.ts"_s), qint64(0));
}

void TestMediaInfo::unopenableInputs()
{
    TMediaProbe probe;
    // An open probe is reused to show that a failed Open drops the earlier file instead of keeping
    // it.
    QVERIFY(probe.Open(FThreeStreams));
    QVERIFY(!probe.Open(FDir + u"/missing.ts"_s));
    QCOMPARE(probe.ErrorText(), u"No such file or directory"_s);
    QVERIFY(!probe.IsOpen());
    QVERIFY(probe.Facts().Streams.isEmpty());

    const QString garbage = FDir + u"/garbage.ts"_s;
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 identical bytes form no media file, so Open must fail and give some error text.
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    QVERIFY(!probe.Open(garbage));
    QVERIFY(!probe.ErrorText().isEmpty());

    // Half a file still opens: the recorder's chunk being written looks like this.
    const QString half = FDir + u"/half.ts"_s;
    QFile source(FThreeStreams);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile target(half);
    QVERIFY(target.open(QIODevice::WriteOnly));
    // The cut falls partway through the file, and all three streams must still be found from what
    // is left.
    target.write(source.read(source.size() / 2 + 77));
    target.close();
    QVERIFY2(probe.Open(half), qPrintable(probe.ErrorText()));
    QCOMPARE(probe.Facts().Streams.size(), 3);
}

void TestMediaInfo::silentServerTimesOut()
{
    // Accepts connections and never answers.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // listen was given no port, so serverPort reports the one the system chose.
    const QString url = u"http://127.0.0.1:%1/1"_s.arg(server.serverPort());
    TMediaProbe probe;
    QElapsedTimer clock;
    clock.start();
    // The second argument limits the wait; the test only asks that Open gives up within 10 s, well
    // above that limit.
    QVERIFY(!probe.Open(url, 500));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!probe.ErrorText().isEmpty());
}

void TestMediaInfo::libraryVersions()
{
    const QString text = LibraryVersionsText();
    for (const char *name : {"libavformat", "libavcodec", "libavutil"}) {
        // Each library must appear as its name, a three-part version and then " (/".
        const QRegularExpression version(QString::fromLatin1(name) + u" \\d+\\.\\d+\\.\\d+ \\(/"_s);
        QVERIFY2(version.match(text).hasMatch(), qPrintable(text));
    }
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMediaInfo)
#include "tst_mediainfo.moc"
