// The encoder's pure parts: the progress parser fed byte by byte, the argument list, the
// option splitting and the "#totalduration" marker.
#include "UEncoder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

// Each private slot is one Qt Test case; a slot with a _data partner runs once for every row that
// partner adds, and reads the row's columns with QFETCH.
class TestEncoder : public QObject {
    Q_OBJECT
private slots:
    void progressParser_data();
    void progressParser();
    void arguments();
    void outputNames_data();
    void outputNames();
    void splitFormat_data();
    void splitFormat();
    void totalDuration_data();
    void totalDuration();
    void canPreview();
};

namespace {

// Two of these keys, out_time_us and out_time_ms, both carry 1000000, and the test expects
// OutTimeUs to be 1000000. The block ends with progress=continue, so the first report has End
// false.
const QByteArray Block1 = "frame=25\nfps=24.5\nstream_0_0_q=28.0\nbitrate= 512.3kbits/s\n"
                          "total_size=1234\nout_time_us=1000000\nout_time_ms=1000000\n"
                          "out_time=00:00:01.000000\nspeed=2x\nprogress=continue\n";
// bitrate=N/A is expected to come out as 0.0. progress=end closes the second report and sets End.
const QByteArray Block2 = "frame=50\nfps=25.00\nbitrate=N/A\nout_time_us=2040000\nprogress=end\n";

} // namespace

void TestEncoder::progressParser_data()
{
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("whole") << 100000 << QByteArray();
    QTest::newRow("byte by byte") << 1 << QByteArray();
    QTest::newRow("7-byte pieces") << 7 << QByteArray();
    // The prefix holds non-text bytes, a line with no '=', a line with an empty key and value, an
    // unknown progress value and a non-numeric frame. The test still expects exactly two reports,
    // so none of these lines may complete a report.
    QTest::newRow("garbage first") << 3 << QByteArray("\x01\xffnot a line\n=\nprogress=maybe\nframe=x\n");
    // Its prefix is an empty line. The replace in progressParser runs after the prefix is joined,
    // so that prefix becomes "\r\r\n".
    QTest::newRow("CR LF lines") << 5 << QByteArray("\r\n");
}

void TestEncoder::progressParser()
{
    QFETCH(int, chunkSize);
    QFETCH(QByteArray, prefix);
    QByteArray all = prefix + Block1 + Block2;
    if (qstrcmp(QTest::currentDataTag(), "CR LF lines") == 0)
        all.replace("\n", "\r\n");
    TProgressParser parser;
    QList<TEncoderProgress> reports;
    // Feed's results are appended in call order, so the parser must keep an unfinished line
    // between calls. With chunkSize 1 every key and value is split, and mid returns only what is
    // left for the last piece.
    for (qsizetype i = 0; i < all.size(); i += chunkSize)
        reports += parser.Feed(all.mid(i, chunkSize));
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).Frame, 25);
    QCOMPARE(reports.at(0).Fps, 24.5);
    QCOMPARE(reports.at(0).Bitrate, 512.3);
    QCOMPARE(reports.at(0).OutTimeUs, 1000000);
    QVERIFY(!reports.at(0).End);
    QCOMPARE(reports.at(1).Frame, 50);
    QCOMPARE(reports.at(1).Bitrate, 0.0);
    QCOMPARE(reports.at(1).OutTimeUs, 2040000);
    QVERIFY(reports.at(1).End);
}

void TestEncoder::arguments()
{
    TEncoderTask task;
    // The file paths are split on '|' and the trailing '|' is dropped, giving
    // "concat:/a/1.ts|/a/-2.ts". Inside concat, "-2.ts" is not turned into a file: URL.
    task.Input = u"/a/1.ts|/a/-2.ts|"_s;
    task.SelStart = 754;
    task.SelDur = 12.5;
    // The doubled and trailing blanks leave no empty words; the format's eight words follow "-t
    // 12.5" in order.
    task.Format = u"-vcodec libx264 -acodec mp3  -b:v 2000k -map 0:1 "_s;
    task.Output = u"-out.mp4"_s;
    const QStringList args = EncoderArguments(task);
    // The expected order is -ss 754, -i and the input, then -t 12.5, so the seek comes before the
    // input and the length comes after it.
    const qsizetype ss = args.indexOf(u"-ss"_s);
    QVERIFY(ss > 0);
    QCOMPARE(args.at(ss + 1), u"754"_s);
    QCOMPARE(args.at(ss + 2), u"-i"_s);
    QCOMPARE(args.at(ss + 3), u"concat:/a/1.ts|/a/-2.ts"_s);
    QCOMPARE(args.at(ss + 4), u"-t"_s);
    QCOMPARE(args.at(ss + 5), u"12.5"_s);
    QCOMPARE(args.mid(ss + 6, 8),
             (QStringList{u"-vcodec"_s, u"libx264"_s, u"-acodec"_s, u"mp3"_s, u"-b:v"_s,
                          u"2000k"_s, u"-map"_s, u"0:1"_s}));
    // Nothing is written over: no "-y", and "-n" before the output.
    QVERIFY(!args.contains(u"-y"_s));
    QVERIFY(args.indexOf(u"-n"_s) >= 0 && args.indexOf(u"-n"_s) < args.indexOf(u"-i"_s));
    // A name beginning with "-" is never read as an option.
    QCOMPARE(args.last(), u"file:"_s + QDir::current().absoluteFilePath(u"-out.mp4"_s));

    // The preview output is cut like the main one (its own -t, and the format's time limits).
    task.PreviewFile = u"/tmp/p/preview.jpg"_s;
    task.Format = u"-vcodec libx264 -to 20 -an"_s;
    const QStringList withPreview = EncoderArguments(task);
    // Going back four words from the last "-map" lands on the preview's own cut options.
    const QStringList previewPart = withPreview.mid(withPreview.lastIndexOf(u"-map"_s) - 4);
    QCOMPARE(previewPart.mid(0, 4), (QStringList{u"-t"_s, u"12.5"_s, u"-to"_s, u"20"_s}));

    // The sections below reuse one task, so Format, PreviewFile and, from the udp case on,
    // UseDurationOption=false carry over. SelStart and SelDur of -1 leave out both -ss and -t.
    task.Input = u"-in.ts"_s;
    task.SelStart = -1;
    task.SelDur = -1;
    task.PreviewFile = u"/tmp/p/preview.jpg"_s;
    const QStringList plain = EncoderArguments(task);
    QVERIFY(!plain.contains(u"-ss"_s));
    QVERIFY(!plain.contains(u"-t"_s));
    QCOMPARE(plain.at(plain.indexOf(u"-i"_s) + 1),
             u"file:"_s + QDir::current().absoluteFilePath(u"-in.ts"_s));
    // The preview path is passed exactly as given, without the "file:" prefix that the input gets.
    QCOMPARE(plain.last(), u"/tmp/p/preview.jpg"_s);
    QVERIFY(plain.contains(u"-atomic_writing"_s));

    task.Input = u"udp://239.1.1.1:1234"_s;
    task.SelDur = 300;
    task.UseDurationOption = false;
    // SelDur is 300 here, but UseDurationOption false still keeps -t out.
    const QStringList live = EncoderArguments(task);
    QCOMPARE(live.at(live.indexOf(u"-i"_s) + 1), u"udp://239.1.1.1:1234"_s);
    QVERIFY(!live.contains(u"-t"_s));

    task.Input = u"rtsp://cam/1|http://host/logo.png|"_s;
    const QStringList two = EncoderArguments(task);
    const qsizetype i = two.indexOf(u"-i"_s);
    // Unlike the file paths above, these URLs are not joined into concat; each gets its own -i,
    // and the second is preceded by "-loop 1".
    QCOMPARE(two.mid(i, 5), (QStringList{u"-i"_s, u"rtsp://cam/1"_s, u"-loop"_s, u"1"_s, u"-i"_s}));
    QCOMPARE(two.at(i + 5), u"http://host/logo.png"_s);
}

void TestEncoder::outputNames_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("passed"); // empty: as a "file:" URL of the absolute path
    QTest::newRow("udp") << u"udp://239.1.1.1:1234?pkt_size=1316"_s << u"udp://239.1.1.1:1234?pkt_size=1316"_s;
    QTest::newRow("srt, upper case") << u"SRT://10.0.0.2:9000"_s << u"SRT://10.0.0.2:9000"_s;
    // The name contains "://" but begins with '-', so it is expected as a file: path.
    QTest::newRow("an option with ://") << u"-report://x"_s << QString();
    QTest::newRow("another option") << u"-f://x"_s << QString();
    // "file" and "pipe" URLs are not kept either; QFileInfo resolves them against the current
    // directory like plain names.
    QTest::newRow("file protocol") << u"file://etc/x"_s << QString();
    QTest::newRow("pipe") << u"pipe://1"_s << QString();
    QTest::newRow("plain name") << u"out.ts"_s << QString();
}

// Only the protocols an export is sent over stay URLs; anything else is a local file.
void TestEncoder::outputNames()
{
    QFETCH(QString, output);
    QFETCH(QString, passed);
    TEncoderTask task;
    task.Input = u"/a/1.ts"_s;
    task.Output = output;
    const QStringList args = EncoderArguments(task);
    QCOMPARE(args.last(), passed.isEmpty() ? u"file:"_s + QFileInfo(output).absoluteFilePath() : passed);
    // A rewritten name must not also appear unchanged anywhere in the list.
    QVERIFY(!args.contains(output) || !passed.isEmpty());
}

void TestEncoder::splitFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("blanks") << u"  -f  mpegts "_s << QStringList{u"-f"_s, u"mpegts"_s};
    QTest::newRow("double quotes") << u"-metadata title=\"News at 9\" -y"_s
                                   << QStringList{u"-metadata"_s, u"title=News at 9"_s, u"-y"_s};
    QTest::newRow("single quotes") << u"-vf 'scale=w=iw/2:h=ih/2, fps=25'"_s
                                   << QStringList{u"-vf"_s, u"scale=w=iw/2:h=ih/2, fps=25"_s};
    // Quotes with nothing between them still make one word, an empty one.
    QTest::newRow("empty quoted word") << u"-metadata \"\""_s << QStringList{u"-metadata"_s, QString()};
    // A backslash keeps the next blank inside the word and is itself dropped.
    QTest::newRow("escaped blank") << u"a\\ b c"_s << QStringList{u"a b"_s, u"c"_s};
    QTest::newRow("empty") << QString() << QStringList();
}

void TestEncoder::splitFormat()
{
    QFETCH(QString, format);
    QFETCH(QStringList, words);
    QCOMPARE(SplitFormat(format), words);
}

void TestEncoder::totalDuration_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("expected");
    // The number after the marker is added to the length: 125 plus -2 gives 123, and the ":x"
    // after it is kept.
    QTest::newRow("minus two") << u"-t #totalduration-2:x"_s << qint64(125) << u"-t 123:x"_s;
    QTest::newRow("no number") << u"a #totalduration:b"_s << qint64(125) << u"a 125:b"_s;
    // Letters after the marker are consumed with it and count as no number, so "zz" disappears and
    // the plain length 7 is written.
    QTest::newRow("not a number") << u"a #totaldurationzz:b"_s << qint64(7) << u"a 7:b"_s;
    QTest::newRow("no marker") << u"-f mp3"_s << qint64(7) << u"-f mp3"_s;
}

void TestEncoder::totalDuration()
{
    QFETCH(QString, format);
    QFETCH(qint64, length);
    QFETCH(QString, expected);
    QCOMPARE(ApplyTotalDuration(format, length), expected);
}

void TestEncoder::canPreview()
{
    // The test expects false whenever the video is copied ("-vcodec copy", "-c copy") or the
    // format is "-f mp3", and true for a format that re-encodes the video.
    QVERIFY(!FormatCanPreview(u"-acodec copy -vcodec copy -f mpegts "_s));
    QVERIFY(!FormatCanPreview(u"-c copy"_s));
    QVERIFY(!FormatCanPreview(u"-f mp3 -b:a 128k"_s));
    QVERIFY(FormatCanPreview(u"-vcodec libx264 -acodec mp3  -b:v 2000k"_s));
}

QTEST_GUILESS_MAIN(TestEncoder)
#include "tst_encoder.moc"
