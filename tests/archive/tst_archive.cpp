// Time-to-file location on a real archive tree with chosen last-write times, in both
// calendars; the next chunk of a run; the extension fallback.
#include "TestFiles.h"
#include "DateFunc.h"
#include "UArchive.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Parses a local time. Text that does not match the format gives an invalid QDateTime.
QDateTime At(const QString &text)
{
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

// A chunk with a few bytes, ending at the given local time.
void Chunk(const QString &path, const QString &end)
{
    // Creates the parent folders first, so that the open can succeed.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("chunk");
    f.close();
    // The time is set after the write, because writing changes the last-write time.
    QVERIFY(SetLastWrite(path, At(end)));
}

// Run folders get their time after their files are in place.
void Folder(const QString &path, const QString &lastWrite)
{
    QVERIFY(QDir().mkpath(path));
    QVERIFY(SetLastWrite(path, At(lastWrite)));
}

} // namespace

class TestArchive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void resolveDayFolder_data();
    void resolveDayFolder();
    void dayListRows();
    void findFileInTime_data();
    void findFileInTime();
    void loadedListIsReusedThenReloaded();
    void nextChunkFileName_data();
    void nextChunkFileName();
    void findExistingFile_data();
    void findExistingFile();

private:
    QString Root() const { return FDir->path(); }
    // Held by pointer so that initTestCase can build the temporary directory under a path taken
    // from the environment.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestArchive::initTestCase()
{
    // TESSALY_TEST_TMP, if set, chooses where the tree is built. Otherwise the system temporary
    // folder is used.
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    // QTemporaryDir replaces XXXXXX with a unique suffix.
    FDir = std::make_unique<QTemporaryDir>(tmp + u"/archive-XXXXXX"_s);
    QVERIFY(FDir->isValid());
    // This day folder is what the template ROOT/ch/#Date resolves to for 2024/07/23.
    const QString day = Root() + u"/ch/20240723/"_s;

    // Folders that are not recording runs: hidden, read-only, a link, another day's run.
    Chunk(day + u".hidden/0001.mpg"_s, u"2024-07-23 07:30:00"_s);
    // A run folder whose name starts with a dot.
    Folder(day + u".hidden"_s, u"2024-07-23 12:00:00"_s);
    Chunk(day + u"readonly/0001.mpg"_s, u"2024-07-23 07:30:00"_s);
    Folder(day + u"readonly"_s, u"2024-07-23 12:00:00"_s);
    // No write permission for anyone, so cleanupTestCase has to restore the owner's write
    // permission before removal.
    QVERIFY(QFile::setPermissions(day + u"readonly"_s, QFile::ReadOwner | QFile::ExeOwner
                                                           | QFile::ReadGroup | QFile::ExeGroup
                                                           | QFile::ReadOther | QFile::ExeOther));
    Chunk(Root() + u"/elsewhere/0001.mpg"_s, u"2024-07-23 07:30:00"_s);
    Folder(Root() + u"/elsewhere"_s, u"2024-07-23 12:00:00"_s);
    // A symbolic link in the day folder pointing to a run outside it.
    QVERIFY(QFile::link(Root() + u"/elsewhere"_s, day + u"link"_s));
    Chunk(day + u"run0/0001.mpg"_s, u"2024-07-23 08:00:00"_s);
    // The folder's time falls on the day before, although its chunk ends at 08:00 on the day.
    Folder(day + u"run0"_s, u"2024-07-22 23:59:00"_s);
    // A chunk lying directly in the day folder, not inside a run folder. dayListRows does not list
    // it.
    Chunk(day + u"loose.mpg"_s, u"2024-07-23 07:30:00"_s);

    // Ends at 00:03, the earliest end of the day.
    Chunk(day + u"run1/0000.mpg"_s, u"2024-07-23 00:03:00"_s);
    Chunk(day + u"run1/0001.mpg"_s, u"2024-07-23 09:50:00"_s);
    Chunk(day + u"run1/0002.mpg"_s, u"2024-07-23 09:55:00"_s);
    Chunk(day + u"run1/0003.mpg"_s, u"2024-07-23 10:05:00"_s);
    // Not an .mpg file, so it is not listed.
    Chunk(day + u"run1/notes.txt"_s, u"2024-07-23 07:30:00"_s);
    Folder(day + u"run1"_s, u"2024-07-23 10:05:00"_s);
    // After a gap, a run that ends after midnight.
    Chunk(day + u"run2/0001.mpg"_s, u"2024-07-23 12:10:00"_s);
    Chunk(day + u"run2/0002.mpg"_s, u"2024-07-23 23:55:00"_s);
    Chunk(day + u"run2/0003.mpg"_s, u"2024-07-24 00:03:00"_s);
    // The folder's time is 23:55, although the run's last chunk ends at 00:03 on the next day.
    Folder(day + u"run2"_s, u"2024-07-23 23:55:00"_s);

    Chunk(Root() + u"/ch/20240722/a/0001.mpg"_s, u"2024-07-22 17:00:00"_s);
    Chunk(Root() + u"/ch/20240722/a/0002.mpg"_s, u"2024-07-22 18:00:00"_s);
    Folder(Root() + u"/ch/20240722/a"_s, u"2024-07-22 18:00:00"_s);

    // The same day under a Shamsi template: 1403/05/02 is 2024-07-23.
    const QString shamsi = Root() + u"/sh/14030502/run/"_s;
    Chunk(shamsi + u"0001.mpg"_s, u"2024-07-23 09:55:00"_s);
    Chunk(shamsi + u"0002.mpg"_s, u"2024-07-23 10:05:00"_s);
    Chunk(shamsi + u"0003.mpg"_s, u"2024-07-24 00:03:00"_s);
    // Run folder under the Shamsi day folder 14030502.
    Folder(shamsi, u"2024-07-23 10:05:00"_s);
}

void TestArchive::cleanupTestCase()
{
    // So that the temporary tree can be removed without root.
    QFile::setPermissions(Root() + u"/ch/20240723/readonly"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestArchive::cleanup()
{
    // Runs after every test function, so a test that fails after switching calendars does not
    // leave Shamsi mode on for the next one.
    SetShamsiMode(false);
}

void TestArchive::resolveDayFolder_data()
{
    QTest::addColumn<QString>("recordTemplate");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("folder");

    QTest::newRow("#Date") << u"/a/#Date/x"_s << u"2024/07/23"_s << u"/a/20240723/x"_s;
    QTest::newRow("#ShamsiDate") << u"/a/#ShamsiDate"_s << u"1403/05/02"_s << u"/a/14030502"_s;
    // The date digits are used as given, so both placeholders get 14030502.
    QTest::newRow("both get the same digits")
        << u"/a/#ShamsiDate/#Date"_s << u"1403/05/02"_s << u"/a/14030502/14030502"_s;
    // Only the first #Date is replaced; the second stays as written.
    QTest::newRow("first occurrence only")
        << u"/a/#Date/#Date"_s << u"2024/07/23"_s << u"/a/20240723/#Date"_s;
    QTest::newRow("letter case significant") << u"/a/#date"_s << u"2024/07/23"_s << u"/a/#date"_s;
    QTest::newRow("no placeholder") << u"/a/all"_s << u"2024/07/23"_s << u"/a/all"_s;
}

void TestArchive::resolveDayFolder()
{
    QFETCH(QString, recordTemplate);
    QFETCH(QString, date);
    QFETCH(QString, folder);
    QCOMPARE(ResolveDayFolder(recordTemplate, date), folder);
}

void TestArchive::dayListRows()
{
    TDayFileList list;
    QSignalSpy busy(&list, &TDayFileList::busyChanged);
    bool exists = false;
    QString message;
    // Loads day 2024/07/23 for channel index 3, named "Channel One", without showing messages.
    QVERIFY(list.LoadDayFileList(Root() + u"/ch/#Date"_s, u"2024/07/23 10:00:00"_s, false, 3,
                                 u"Channel One"_s, exists, message));
    QVERIFY(exists);
    QCOMPARE(message, QString());
    QCOMPARE(list.Tag(), 3);
    QCOMPARE(list.CurrentTV(), u"Channel One"_s);
    QCOMPARE(list.CurrentFolderDate(), u"2024/07/23"_s);
    // The busy signal fires twice, once as loading starts and once as it ends.
    QCOMPARE(busy.size(), 2);

    // Only the plain run folders of that day, in name order; only their ".mpg" files.
    const QString day = Root() + u"/ch/20240723/"_s;
    // Builds an expected row: date, time, file name (the last path section) and full path.
    auto row = [&](const QString &date, const QString &time, const QString &rel) {
        return TFileRow{date, time, rel.section(u'/', -1), day + rel};
    };
    const QList<TFileRow> expected{
        row(u"2024-07-23"_s, u"00:03:00"_s, u"run1/0000.mpg"_s),
        row(u"2024-07-23"_s, u"09:50:00"_s, u"run1/0001.mpg"_s),
        row(u"2024-07-23"_s, u"09:55:00"_s, u"run1/0002.mpg"_s),
        row(u"2024-07-23"_s, u"10:05:00"_s, u"run1/0003.mpg"_s),
        row(u"2024-07-23"_s, u"12:10:00"_s, u"run2/0001.mpg"_s),
        row(u"2024-07-23"_s, u"23:55:00"_s, u"run2/0002.mpg"_s),
        row(u"2024-07-24"_s, u"00:03:00"_s, u"run2/0003.mpg"_s),
    };
    QCOMPARE(list.Rows(), expected);

    SetShamsiMode(true);
    TDayFileList shamsi;
    QVERIFY(shamsi.LoadDayFileList(Root() + u"/sh/#ShamsiDate"_s, u"1403/05/02 10:00:00"_s,
                                   false, 0, u"Radio"_s, exists, message));
    QStringList dates;
    for (const TFileRow &r : shamsi.Rows())
        dates << r.Date;
    // The third chunk ends at 00:03 on the next day, so its row is dated 1403-05-03.
    QCOMPARE(dates, (QStringList{u"1403-05-02"_s, u"1403-05-02"_s, u"1403-05-03"_s}));
}

void TestArchive::findFileInTime_data()
{
    QTest::addColumn<bool>("shamsi");
    QTest::addColumn<QString>("recordTemplate"); // ROOT: the temporary archive
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("showMessages");
    QTest::addColumn<QString>("file"); // below ROOT; empty: not found
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("message");

    // ROOT is replaced with the temporary archive path by the test function.
    const QString g = u"ROOT/ch/#Date"_s;
    const QString s = u"ROOT/sh/#ShamsiDate"_s;
    // seconds is the time from the requested moment to the end of the chosen chunk: 10:00 to the
    // 10:05 end gives 300.
    QTest::newRow("between two chunk ends")
        << false << g << u"2024/07/23 10:00:00"_s << true << u"ch/20240723/run1/0003.mpg"_s << 300
        << QString();
    QTest::newRow("exactly a chunk's end")
        << false << g << u"2024/07/23 09:55:00"_s << true << u"ch/20240723/run1/0002.mpg"_s << 0
        << QString();
    // 23:58 to 00:03 on the next day counts 00:03 as 24:03, giving 5 min, or 300 s.
    QTest::newRow("chunk ending after midnight counts its hour as 24")
        << false << g << u"2024/07/23 23:58:00"_s << true << u"ch/20240723/run2/0003.mpg"_s << 300
        << QString();
    // 00:01 to 00:03 gives 120 s.
    QTest::newRow("first chunk of the day ends at 00:03 of that day")
        << false << g << u"2024/07/23 00:01:00"_s << true << u"ch/20240723/run1/0000.mpg"_s << 120
        << QString();
    // No chunk ends between 10:05 and 12:10, so the answer is run2/0001: 11:00 to 12:10 gives 4200
    // s.
    QTest::newRow("in a gap: the first chunk after it")
        << false << g << u"2024/07/23 11:00:00"_s << true << u"ch/20240723/run2/0001.mpg"_s
        << 4200 << QString();
    // The excluded folders and the loose file hold chunks ending at 07:30 or 08:00, yet the answer
    // is run1/0001, ending at 09:50: 2 h 50 min gives 10200 s.
    QTest::newRow("other-day, hidden, read-only and linked run folders left out")
        << false << g << u"2024/07/23 07:00:00"_s << true << u"ch/20240723/run1/0001.mpg"_s
        << 10200 << QString();
    // The last chunk of 2024/07/22 ends at 18:00. The message repeats the requested text.
    QTest::newRow("later than every chunk")
        << false << g << u"2024/07/22 20:00:00"_s << true << QString() << 0
        << u"2024/07/22 20:00:00\r\nnot found!"_s;
    // With showMessages false, nothing is found and no message is given.
    QTest::newRow("later than every chunk, quietly")
        << false << g << u"2024/07/22 20:00:00"_s << false << QString() << 0 << QString();
    // This message comes even though showMessages is false.
    QTest::newRow("day folder missing")
        << false << g << u"2024/07/25 10:00:00"_s << false << QString() << 0
        << u"Directory does not exist!\r\nROOT/ch/20240725/"_s;
    // The template is empty, so the message has nothing after the line break.
    QTest::newRow("no template")
        << false << QString() << u"2024/07/23 10:00:00"_s << false << QString() << 0
        << u"Folder does not exist!\r\n"_s;
    QTest::newRow("Shamsi: between two chunk ends")
        << true << s << u"1403/05/02 10:00:00"_s << true << u"sh/14030502/run/0002.mpg"_s << 300
        << QString();
    // 23:58 to 00:03 on the next day gives 300 s, as in the Gregorian case.
    QTest::newRow("Shamsi: after midnight")
        << true << s << u"1403/05/02 23:58:00"_s << true << u"sh/14030502/run/0003.mpg"_s << 300
        << QString();
    // In Shamsi mode, Gregorian digits name the folder sh/20240723, which does not exist.
    QTest::newRow("Shamsi: Gregorian digits find no folder")
        << true << s << u"2024/07/23 10:00:00"_s << true << QString() << 0
        << u"Directory does not exist!\r\nROOT/sh/20240723/"_s;
}

void TestArchive::findFileInTime()
{
    QFETCH(bool, shamsi);
    QFETCH(QString, recordTemplate);
    QFETCH(QString, at);
    QFETCH(bool, showMessages);
    QFETCH(QString, file);
    QFETCH(int, seconds);
    QFETCH(QString, message);

    SetShamsiMode(shamsi);
    // The data rows hold ROOT in place of the temporary path. Both the template and the expected
    // message get the real path.
    recordTemplate.replace(u"ROOT"_s, Root());
    message.replace(u"ROOT"_s, Root());
    TDayFileList list;
    const TFindResult r = FindFileInTime(list, recordTemplate, at, 0, u"Channel"_s, showMessages);
    QCOMPARE(r.Message, message);
    QCOMPARE(r.Found, !file.isEmpty());
    if (r.Found) {
        QCOMPARE(r.FileName, Root() + u'/' + file);
        QCOMPARE(r.FileTime, seconds);
        // r.Row indexes the row in the list that FindFileInTime loaded.
        QCOMPARE(list.Rows().at(r.Row).Path, r.FileName);
    }
}

// The same channel and day use the list in memory; a search that fails there reads the
// disk once more, so a chunk the recorder finished since is found.
void TestArchive::loadedListIsReusedThenReloaded()
{
    const QString run = Root() + u"/grow/20240722/a/"_s;
    Chunk(run + u"0001.mpg"_s, u"2024-07-22 17:00:00"_s);
    Chunk(run + u"0002.mpg"_s, u"2024-07-22 18:00:00"_s);
    Folder(run, u"2024-07-22 18:00:00"_s);
    const QString tmpl = Root() + u"/grow/#Date"_s;

    TDayFileList list;
    // 17:30 to the 18:00 end of chunk 0002 gives 1800 s.
    TFindResult r = FindFileInTime(list, tmpl, u"2024/07/22 17:30:00"_s, 0, u"C"_s, true);
    QVERIFY(r.Found);
    QCOMPARE(r.FileTime, 1800);

    Chunk(run + u"0003.mpg"_s, u"2024-07-22 19:00:00"_s);
    // The third chunk and the new folder time appear after the list was loaded.
    Folder(run, u"2024-07-22 19:00:00"_s);
    bool exists = false;
    QString message;
    // The same channel index and day return false and keep the two rows already loaded, so the new
    // chunk is not seen yet.
    QVERIFY(!list.LoadDayFileList(tmpl, u"2024/07/22 10:00:00"_s, false, 0, u"C"_s, exists, message));
    QVERIFY(exists);
    QCOMPARE(list.Count(), 2);

    // 18:30 lies after every loaded chunk end. The failed search rereads the disk and finds 0003,
    // ending at 19:00: 1800 s, with 3 rows now loaded.
    r = FindFileInTime(list, tmpl, u"2024/07/22 18:30:00"_s, 0, u"C"_s, true);
    QVERIFY(r.Found);
    QCOMPARE(r.FileName, run + u"0003.mpg"_s);
    QCOMPARE(r.FileTime, 1800);
    QCOMPARE(list.Count(), 3);

    // Another channel index always reads the disk; no channel finds nothing, silently.
    QVERIFY(list.LoadDayFileList(tmpl, u"2024/07/22 10:00:00"_s, false, 1, u"D"_s, exists, message));
    // Channel index -1 with no name finds nothing, and gives no message even though showMessages
    // is true.
    r = FindFileInTime(list, tmpl, u"2024/07/22 18:30:00"_s, -1, QString(), true);
    QVERIFY(!r.Found);
    QCOMPARE(r.Message, QString());
}

void TestArchive::nextChunkFileName_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<bool>("sameLength");
    QTest::addColumn<QString>("next");

    // The folder holds 8, 9, 10 and 11.mpg, x, y, a and B.ts, and a folder named 12.mpg.
    QTest::newRow("next of the same length") << u"8.mpg"_s << true << u"9.mpg"_s;
    // After 9.mpg comes 10.mpg, whose name is longer, so the same-length rule leaves no next
    // chunk.
    QTest::newRow("a longer name is skipped") << u"9.mpg"_s << true << QString();
    QTest::newRow("two digits") << u"10.mpg"_s << true << u"11.mpg"_s;
    // The next name of the same length, 12.mpg, is a folder.
    QTest::newRow("a folder is not a chunk") << u"11.mpg"_s << true << QString();
    // In text order the names run 10, 11, 8, 9, so 8.mpg follows 11.mpg.
    QTest::newRow("text order without the length rule") << u"11.mpg"_s << false << u"8.mpg"_s;
    QTest::newRow("last in text order") << u"9.mpg"_s << false << QString();
    // The .mpg files are passed over, because only names with the chunk's .ts extension count.
    QTest::newRow("only the chunk's extension") << u"x.ts"_s << true << u"y.ts"_s;
    // With case ignored the order is a, B, x, y. A case-sensitive order would put B before a.
    QTest::newRow("letter case ignored in the order") << u"a.ts"_s << true << u"B.ts"_s;
    QTest::newRow("a chunk that is not there") << u"7.mpg"_s << true << QString();
}

void TestArchive::nextChunkFileName()
{
    QFETCH(QString, chunk);
    QFETCH(bool, sameLength);
    QFETCH(QString, next);

    const QString folder = Root() + u"/next/"_s;
    // The folder is built once, by the first data row, and reused by the rows after it.
    if (!QFileInfo::exists(folder)) {
        for (const QString &name : {u"8.mpg"_s, u"9.mpg"_s, u"10.mpg"_s, u"11.mpg"_s, u"x.ts"_s,
                                    u"y.ts"_s, u"a.ts"_s, u"B.ts"_s})
            Chunk(folder + name, u"2024-07-23 10:00:00"_s);
        // A folder that carries a chunk's name.
        QVERIFY(QDir().mkpath(folder + u"12.mpg"_s));
    }
    // An empty expected name stays empty instead of being prefixed with the folder.
    QCOMPARE(NextChunkFileName(folder + chunk, sameLength), next.isEmpty() ? next : folder + next);
}

void TestArchive::findExistingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("result");

    // The folder holds a.mpg, b.ts, logo.bmp, logo.ico and a folder named d.mpg.
    QTest::newRow("exists") << u"a.mpg"_s << u".ts;"_s << true << u"a.mpg"_s;
    QTest::newRow("replaced by .ts") << u"b.mpg"_s << u".ts;"_s << true << u"b.ts"_s;
    // .jpg is missing and .bmp exists, so .bmp is taken even though .ico exists too.
    QTest::newRow("first existing in list order")
        << u"logo.png"_s << u".jpg;.bmp;.ico;"_s << true << u"logo.bmp"_s;
    // When nothing exists, the call returns false and leaves the name as it was.
    QTest::newRow("none exists") << u"c.mpg"_s << u".ts;"_s << false << u"c.mpg"_s;
    QTest::newRow("a folder is not a file") << u"d.mpg"_s << u".ts;"_s << false << u"d.mpg"_s;
}

void TestArchive::findExistingFile()
{
    QFETCH(QString, name);
    QFETCH(QString, extensions);
    QFETCH(bool, found);
    QFETCH(QString, result);

    const QString folder = Root() + u"/exist/"_s;
    if (!QFileInfo::exists(folder)) {
        for (const QString &n : {u"a.mpg"_s, u"b.ts"_s, u"logo.bmp"_s, u"logo.ico"_s})
            Chunk(folder + n, u"2024-07-23 10:00:00"_s);
        QVERIFY(QDir().mkpath(folder + u"d.mpg"_s));
    }
    // FindExistingFile rewrites the name in place when it finds a file under another extension.
    QString fileName = folder + name;
    QCOMPARE(FindExistingFile(fileName, extensions), found);
    QCOMPARE(fileName, folder + result);
}

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
