// Pictures at a moment of a chunk: the colour shown at that moment (the decode starts at
// the key frame before it), delivered from the worker thread, then from the cache.
#include "UThumbnails.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestThumbnails : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureOfTheMoment_data();
    void pictureOfTheMoment();
    void secondAskComesFromTheCache();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FChunk;
};

void TestThumbnails::initTestCase()
{
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    FDir = std::make_unique<QTemporaryDir>(tmp + u"/thumbs-XXXXXX"_s);
    FChunk = FDir->filePath(u"00001.mpg"_s);
    // Two seconds each of red, green, blue; a key frame every 30 pictures, so that most
    // moments lie between key frames.
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-filter_complex"_s,
                                 u"color=c=red:s=320x240:r=25:d=2[a];color=c=lime:s=320x240:r=25:d=2[b];"
                                 "color=c=blue:s=320x240:r=25:d=2[c];[a][b][c]concat=n=3:v=1:a=0[v]"_s,
                                 u"-map"_s, u"[v]"_s, u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"30"_s,
                                 u"-f"_s, u"mpegts"_s, FChunk});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

void TestThumbnails::pictureOfTheMoment_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("start") << 0.0 << QColor(Qt::red);
    QTest::newRow("between key frames") << 3.0 << QColor(Qt::green);
    QTest::newRow("just after a change, key frame before it") << 2.2 << QColor(Qt::green);
    QTest::newRow("near the end") << 5.8 << QColor(Qt::blue);
}

void TestThumbnails::pictureOfTheMoment()
{
    QFETCH(double, seconds);
    QFETCH(QColor, colour);
    TThumbnailer thumbnails(160);
    QSignalSpy ready(&thumbnails, &TThumbnailer::ready);
    thumbnails.Request(FChunk, seconds);
    QVERIFY(ready.wait(10000));
    const QImage picture = ready.at(0).at(2).value<QImage>();
    QCOMPARE(picture.width(), 160);
    QCOMPARE(picture.height(), 120);
    const QColor shown = picture.pixelColor(80, 60);
    QVERIFY2(qAbs(shown.red() - colour.red()) + qAbs(shown.green() - colour.green())
                 + qAbs(shown.blue() - colour.blue()) < 60,
             qPrintable(shown.name()));
}

void TestThumbnails::secondAskComesFromTheCache()
{
    TThumbnailer thumbnails(160);
    QSignalSpy ready(&thumbnails, &TThumbnailer::ready);
    thumbnails.Request(FChunk, 3.0);
    QVERIFY(ready.wait(10000));
    QVERIFY(thumbnails.CachedBytes() > 0);
    QVERIFY(thumbnails.CachedBytes() <= TThumbnailer::CacheBytes);
    // The file goes away: the picture still comes, at once, from memory.
    QVERIFY(QFile::copy(FChunk, FChunk + u".kept"_s));
    QVERIFY(QFile::remove(FChunk));
    thumbnails.Request(FChunk, 3.0);
    QCOMPARE(ready.size(), 2);
    QVERIFY(!ready.at(1).at(2).value<QImage>().isNull());
    QVERIFY(QFile::rename(FChunk + u".kept"_s, FChunk));
}

QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
