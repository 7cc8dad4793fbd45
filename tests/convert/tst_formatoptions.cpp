// The Extract dialog's option strings and proposed file names.
#include "UFormatOptions.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFormatOptions : public QObject {
    Q_OBJECT
private slots:
    void optionStrings_data();
    void optionStrings();
    void proposedFileName_data();
    void proposedFileName();
    void durationText();
    void extensionsAndFilters();
};

void TestFormatOptions::optionStrings_data()
{
    // format is the index into the dialog's format list; 6 is one past the last entry.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<bool>>("mapping");
    QTest::addColumn<QString>("expected");
    const QList<bool> none{false, false, false};
    const QList<bool> all{true, true, true};
    const QList<bool> s1{false, true, false};
    // Size and mapping are ints and bools turned into option pieces by SizePiece and MappingPiece;
    // the expected strings are compared character for character, doubled blanks included.
    QTest::newRow("as source") << 0 << 0 << none << u"-acodec copy -vcodec copy -f mpegts "_s;
    QTest::newRow("as source, mapped, size ignored")
        << 0 << 2 << all << u"-acodec copy -vcodec copy -f mpegts  -map 0:0  -map 0:1  -map 0:2 "_s;
    QTest::newRow("mpeg2") << 1 << 0 << none << u"-vcodec mpeg2video -acodec mp3  -b:v 2000k"_s;
    // Size 1 halves each side and size 2 quarters it, with both kept even: for iw 1920,
    // trunc(1920/4)*2 gives 960 and trunc(1920/8)*2 gives 480.
    QTest::newRow("mpeg2 half, stream 1")
        << 1 << 1 << s1 << u"-vcodec mpeg2video -acodec mp3  -vf scale=w=trunc(iw/4)*2:h=trunc(ih/4)*2  -b:v 2000k -map 0:1 "_s;
    QTest::newRow("x264 mpg quarter")
        << 2 << 2 << none << u"-vcodec libx264 -acodec mp3  -vf scale=w=trunc(iw/8)*2:h=trunc(ih/8)*2  -b:v 2000k"_s;
    QTest::newRow("x264 mp4") << 3 << 0 << all
        << u"-vcodec libx264 -acodec mp3  -b:v 2000k -map 0:0  -map 0:1  -map 0:2 "_s;
    QTest::newRow("n264") << 4 << 0 << none << u"-vcodec h264_nvenc -acodec mp3  -b:v 2000k"_s;
    // For mp3 the bitrate becomes -b:a, and the size and mapping pieces are dropped.
    QTest::newRow("mp3 ignores size and mapping") << 5 << 2 << all << u"-f mp3 -b:a 2000k"_s;
    QTest::newRow("outside") << 6 << 0 << none << QString();
}

void TestFormatOptions::optionStrings()
{
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(QList<bool>, mapping);
    QFETCH(QString, expected);
    // The bitrate is passed as "2000" and appears in the options as "2000k".
    QCOMPARE(FormatOptions(format, u"2000"_s, SizePiece(size),
                           MappingPiece(mapping.at(0), mapping.at(1), mapping.at(2))),
             expected);
}

void TestFormatOptions::proposedFileName_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selDur");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    const QDateTime when(QDate(2024, 3, 1), QTime(14, 5, 9));
    // 754 s reads 012-34 (12*60+34) and 300 s reads 005-00; the colons of DurationText become '-',
    // and format 1 gives .mpg.
    QTest::newRow("archive clip") << u"News"_s << 754 << 300 << when << 1 << u"/data/Clips/"_s
                                  << u"/data/Clips/News_012-34_005-00.mpg"_s;
    QTest::newRow("folder without delimiter") << u"News"_s << 754 << 300 << when << 3
                                              << u"/data/Clips"_s << u"/data/Clips/News_012-34_005-00.mp4"_s;
    // A selStart of -1 marks live, so the clock time of when, 14-05-09, stands in the start's
    // place.
    QTest::newRow("live") << u"TV1"_s << -1 << 300 << when << 0 << u"/tmp/"_s
                          << u"/tmp/TV1_14-05-09_005-00.ts"_s;
    QTest::newRow("no folder chosen") << u"TV1"_s << -1 << 300 << when << 5 << QString()
                                      << u"/TV1_14-05-09_005-00.mp3"_s;
    // '/' becomes '_' and ':' becomes '-'. A start of 0 is still an archive position, giving
    // 000-00, and 3600 s gives 060-00.
    QTest::newRow("slash and colon in the channel")
        << u"A/B:C"_s << 0 << 3600 << when << 2 << u"/x/"_s << u"/x/A_B-C_000-00_060-00.mpg"_s;
}

void TestFormatOptions::proposedFileName()
{
    QFETCH(QString, channel);
    QFETCH(int, selStart);
    QFETCH(int, selDur);
    QFETCH(QDateTime, when);
    QFETCH(int, format);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(ProposedFileName(channel, selStart, selDur, when, format, folder), expected);
}

void TestFormatOptions::durationText()
{
    QCOMPARE(DurationText(300), u"005:00"_s);
    // Minutes are padded to three digits and seconds to two: 59999 is 999*60+59, and 60005 is 1000
    // minutes 5 seconds, so the minutes widen past three digits.
    QCOMPARE(DurationText(59999), u"999:59"_s);
    QCOMPARE(DurationText(60005), u"1000:05"_s);
    QCOMPARE(DurationSeconds(u"005:00"_s), 300);
    QCOMPARE(DurationSeconds(u"010:05"_s), 605);
    QCOMPARE(DurationSeconds(u"5 min"_s), -1);
}

void TestFormatOptions::extensionsAndFilters()
{
    // Formats 1 and 2 share .mpg and 3 and 4 share .mp4. The list has six entries, so the loop
    // needs FormatCount to be at most six.
    const QStringList ext{u".ts"_s, u".mpg"_s, u".mpg"_s, u".mp4"_s, u".mp4"_s, u".mp3"_s};
    for (int i = 0; i < FormatCount; ++i) {
        QCOMPARE(FormatExtension(i), ext.at(i));
        QVERIFY2(FormatFilter(i).contains(u"*"_s + ext.at(i), Qt::CaseInsensitive),
                 qPrintable(FormatFilter(i)));
    }
    QCOMPARE(ChangeFileExt(u"/a.b/c.ts"_s, u".mp4"_s), u"/a.b/c.mp4"_s);
    // Only a dot in the last path part counts as an extension, so "/a.b/c" gains .mp4 rather than
    // losing ".b/c".
    QCOMPARE(ChangeFileExt(u"/a.b/c"_s, u".mp4"_s), u"/a.b/c.mp4"_s);
}

QTEST_GUILESS_MAIN(TestFormatOptions)
#include "tst_formatoptions.moc"
