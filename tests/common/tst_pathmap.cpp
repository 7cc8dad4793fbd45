// Paths written for the Windows machines (network paths, drive letters) turned into the
// local folders of the path map, with the letter case the disk has.
#include "UConfig.h"
#include "UPathMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPathMap : public QObject {
    Q_OBJECT
private:
    // One temporary folder serves all the tests of the object and is removed with it; every
    // expected path is built from it.
    QTemporaryDir FDir;
    QString Share() const { return FDir.filePath(u"share"_s); }
    QString Deep() const { return FDir.filePath(u"deep"_s); }
    QString Drive() const { return FDir.filePath(u"z"_s); }

    // Builds a fresh map on each call, with the entries spelled in different cases and separators.
    // The deep entry lies inside the share entry and ends in a slash.
    TPathMap Map() const
    {
        TPathMap map;
        map.Add(u"\\\\Server\\Share"_s, Share());
        map.Add(u"//server/share/Archive/Deep/"_s, Deep());
        map.Add(u"Z:"_s, Drive());
        return map;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // The disk spells the names its own way; the rows and job files another.
        QVERIFY(QDir().mkpath(Share() + u"/Archive/news/20241201/run1"_s));
        QVERIFY(QDir().mkpath(Deep()));
        QVERIFY(QDir().mkpath(Drive() + u"/Out"_s));
        QFile f(Share() + u"/Archive/news/20241201/run1/00001.mpg"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void maps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // "@" stands for the temporary folder

        // Each component is matched case-insensitively against the disk and takes the disk's
        // spelling, including the file name "00001.mpg".
        QTest::newRow("network path, case of the disk")
            << u"\\\\SERVER\\share\\ARCHIVE\\News\\20241201\\run1\\00001.MPG"_s
            << u"@/share/Archive/news/20241201/run1/00001.mpg"_s;
        QTest::newRow("slashes")
            << u"//server/share/Archive/news/20241201"_s << u"@/share/Archive/news/20241201"_s;
        QTest::newRow("mixed separators, doubled")
            << u"\\\\server/share\\\\Archive//news"_s << u"@/share/Archive/news"_s;
        // "#Date" exists nowhere on disk, so from there on the components stay exactly as written,
        // while "archive" and "NEWS" before it still take the disk's case.
        QTest::newRow("template: placeholder and what follows kept as written")
            << u"\\\\server\\share\\archive\\NEWS\\#Date\\Sub"_s << u"@/share/Archive/news/#Date/Sub"_s;
        QTest::newRow("trailing delimiter kept")
            << u"\\\\server\\share\\archive\\"_s << u"@/share/Archive/"_s;
        QTest::newRow("the share itself") << u"\\\\server\\share"_s << u"@/share"_s;
        // No folder named OUT exists under the share, so that component and the file name are kept
        // as given.
        QTest::newRow("a file still to be made")
            << u"\\\\server\\share\\OUT\\clip.mp4"_s << u"@/share/OUT/clip.mp4"_s;
        // The path also matches the shorter share entry, but the deep entry covers more of it and
        // is chosen.
        QTest::newRow("the longest entry wins")
            << u"\\\\server\\share\\archive\\deep\\x.ts"_s << u"@/deep/x.ts"_s;
        QTest::newRow("drive letter") << u"z:\\out\\a.mp4"_s << u"@/z/Out/a.mp4"_s;
        QTest::newRow("drive root") << u"Z:\\"_s << u"@/z/"_s;
        // "share2" only starts with "share", so it is not mapped; the whole path comes back
        // unchanged.
        QTest::newRow("another share of the server")
            << u"\\\\server\\share2\\a.ts"_s << u"\\\\server\\share2\\a.ts"_s;
        QTest::newRow("another drive") << u"C:\\tmp\\a.ts"_s << u"C:\\tmp\\a.ts"_s;
        QTest::newRow("local path") << u"/srv/archive/a.ts"_s << u"/srv/archive/a.ts"_s;
        QTest::newRow("stream address") << u"udp://239.0.0.1:1234"_s << u"udp://239.0.0.1:1234"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void maps()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Fills in the temporary folder, which differs on each run.
        expected.replace(u'@', FDir.path());
        QCOMPARE(Map().Map(path), expected);
    }

    // [PathMap] of TConfig.ini: a folder the site wrote wins over one found at start-up;
    // keys that name no share or drive are left out.
    void readsTheSection()
    {
        const QString ini = FDir.filePath(u"TConfig.ini"_s);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The section name is in lower case and the lines end in CR LF. "Y:" has spaces around its
        // folder, one key is no share at all, and another has an empty value.
        f.write("[pathmap]\r\n\\\\Server\\Share=" + Share().toUtf8() + "\r\n"
                "Y:= " + Drive().toUtf8() + " \r\nnot a share=/tmp\r\n//empty/share=\r\n");
        f.close();
        TConfigFile config;
        QVERIFY(config.Open(ini));
        TPathMap map;
        map.Load(config);
        // Only the share and the Y: drive are kept: the key "not a share" and the empty value are
        // dropped.
        QCOMPARE(map.Entries().size(), 2);
        // The same share, spelled with slashes and another case, counts as already present, so Add
        // refuses it and the folder from the file stays.
        QVERIFY(!map.Add(u"//server/SHARE/"_s, u"/elsewhere"_s));
        QCOMPARE(map.Map(u"\\\\server\\share\\Archive"_s), Share() + u"/Archive"_s);
        // The spaces around the Y: folder in the file must have been trimmed for this comparison
        // to hold.
        QCOMPARE(map.Map(u"y:\\Out"_s), Drive() + u"/Out"_s);
    }

    // The process's map serves every path of a job: a chunk list keeps its bars.
    void processMapAndChunkLists()
    {
        // Sets the map for the whole process. MapPath and MapPathList below use it without being
        // given a map.
        SetPathMap(Map());
        QCOMPARE(MapPath(u"\\\\server\\share\\x.ts"_s), Share() + u"/x.ts"_s);
        // Each bar-separated path is mapped on its own, and the trailing bar is kept.
        QCOMPARE(MapPathList(u"\\\\server\\share\\a.ts|//SERVER/SHARE/b.ts|"_s),
                 Share() + u"/a.ts|"_s + Share() + u"/b.ts|"_s);
        QCOMPARE(MapPathList(u"/srv/a.ts|"_s), u"/srv/a.ts|"_s);
        // Resets the process map to an empty one, which leaves every path as written; this also
        // keeps later tests unaffected.
        SetPathMap(TPathMap());
        QCOMPARE(MapPath(u"\\\\server\\share\\x.ts"_s), u"\\\\server\\share\\x.ts"_s);
    }
};

QTEST_GUILESS_MAIN(TestPathMap)
#include "tst_pathmap.moc"
