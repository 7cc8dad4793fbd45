// The Files page over a real day folder: columns, the found row centred, playing a row
// by double click and by Enter, the busy cursor while the disk is read.
#include "TestFiles.h"
#include "TestLooks.h"
#include "UArchive.h"
#include "UFilesPage.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// QtTest runs each private slot as a test function, and runs columnsShowWithoutScrollBar once per
// row that columnsShowWithoutScrollBar_data adds.
class TestFilesPage : public QObject {
    Q_OBJECT

private slots:
    void listAndPlay();
    void columnsShowWithoutScrollBar_data();
    void columnsShowWithoutScrollBar();
};

namespace {
// A day folder "<root>/20240723/r/" with three chunks ending 09:55, 10:05 and 10:15.
QString MakeDay(const QString &root)
{
    const QString run = root + u"/20240723/r/"_s;
    QDir().mkpath(run);
    auto setTime = [](const QString &path, const QString &local) {
        return SetLastWrite(path, QDateTime::fromString(local, u"yyyy-MM-dd HH:mm:ss"_s));
    };
    const QStringList ends{u"09:55:00"_s, u"10:05:00"_s, u"10:15:00"_s};
    for (int i = 0; i < ends.size(); ++i) {
        // The names come out as 0001.mpg to 0003.mpg. The files stay empty, because only their
        // last-write times are read.
        QFile f(run + u"000%1.mpg"_s.arg(i + 1));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.close();
        if (!setTime(f.fileName(), u"2024-07-23 "_s + ends[i]))
            return QString();
    }
    // The folder's own time is set last. Creating the three files inside it changes a directory's
    // modification time, so setting it earlier would not hold. On any failure the result is an
    // empty string, which callers check with isEmpty.
    return setTime(run, u"2024-07-23 10:15:00"_s) ? run : QString();
}
} // namespace

void TestFilesPage::listAndPlay()
{
    // TESSALY_TEST_TMP can move the scratch root. It is created first so that the parent of the
    // QTemporaryDir template exists.
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    QTemporaryDir dir(tmp + u"/page-XXXXXX"_s);
    const QString run = MakeDay(dir.path());
    QVERIFY(!run.isEmpty());

    TDayFileList list;
    TFilesPage page(list);
    page.resize(300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The page's tree is found by the object name "lv", so renaming that widget makes this test
    // fail here.
    QTreeWidget *lv = page.findChild<QTreeWidget *>(u"lv"_s);
    QVERIFY(lv);
    QCOMPARE(lv->headerItem()->text(0), u"Date"_s);
    QCOMPARE(lv->headerItem()->text(3), u"Path"_s);
    // The three shown columns have fixed widths of 80, 65 and 100, and the Path column stays
    // hidden.
    QCOMPARE(lv->columnWidth(0), 80);
    QCOMPARE(lv->columnWidth(1), 65);
    QCOMPARE(lv->columnWidth(2), 100);
    QVERIFY(lv->isColumnHidden(3));

    bool busyWhileFilling = false;
    connect(&list, &TDayFileList::changed, this, [&] {
        busyWhileFilling = QGuiApplication::overrideCursor()
            && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    // The chunks end at 09:55, 10:05 and 10:15, so 10:00:00 falls in the chunk ending 10:05. That
    // makes row 1 (0002.mpg) the found and current row.
    const TFindResult r = FindFileInTime(list, dir.path() + u"/#Date"_s,
                                         u"2024/07/23 10:00:00"_s, 0, u"C"_s, true);
    QVERIFY(r.Found);
    QVERIFY(busyWhileFilling);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(lv->topLevelItemCount(), 3);
    QCOMPARE(lv->topLevelItem(1)->text(0), u"2024-07-23"_s);
    // The time column shows a chunk's last-write time, that is, its end.
    QCOMPARE(lv->topLevelItem(1)->text(1), u"10:05:00"_s);
    QCOMPARE(lv->topLevelItem(1)->text(2), u"0002.mpg"_s);
    QCOMPARE(lv->currentItem(), lv->topLevelItem(1));

    // Each playRequested emission is recorded, and its first argument holds the full path of the
    // chosen file.
    QSignalSpy play(&page, &TFilesPage::playRequested);
    lv->setFocus();
    // Enter on the current row asks to play it, with no click needed.
    QTest::keyClick(lv, Qt::Key_Return);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.takeFirst().at(0).toString(), run + u"0002.mpg"_s);

    const QRect rect = lv->visualItemRect(lv->topLevelItem(2));
    // A real double click: press and release, then the double-click event.
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, rect.center());
    // Only one request arrives for the click and double click together, so a single click only
    // selects the row.
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.takeFirst().at(0).toString(), run + u"0003.mpg"_s);
}

void TestFilesPage::columnsShowWithoutScrollBar_data()
{
    // Each look from Looks() becomes one row, whose style sheet is applied before the page is
    // built.
    QTest::addColumn<QString>("sheet");
    for (const auto &[name, sheet] : Looks())
        QTest::newRow(qPrintable(name)) << sheet;
}

// The three shown columns fit the side panel: no horizontal scroll bar for a hidden column.
void TestFilesPage::columnsShowWithoutScrollBar()
{
    QFETCH(QString, sheet);
    ApplyLook(sheet);
    // The guard resets the look even when a QVERIFY returns early, so the next row and the next
    // test start unstyled.
    const auto restore = qScopeGuard([] { ApplyLook(QString()); });
    const QString tmp = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    QTemporaryDir dir(tmp + u"/page-XXXXXX"_s);
    QVERIFY(!MakeDay(dir.path()).isEmpty());
    TDayFileList list;
    TFilesPage page(list);
    page.resize(300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(FindFileInTime(list, dir.path() + u"/#Date"_s, u"2024/07/23 10:00:00"_s, 0, u"C"_s, true).Found);
    // Pending events are handled so the filled tree has laid out before the header is measured.
    QCoreApplication::processEvents();
    SaveShot(&page);
    QTreeWidget *lv = page.findChild<QTreeWidget *>(u"lv"_s);
    // The header length counts the visible sections, so it must fit the viewport or a horizontal
    // scroll bar would appear.
    QVERIFY(lv->header()->length() <= lv->viewport()->width());
    QVERIFY(!lv->horizontalScrollBar()->isVisible());
}

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestFilesPage)
#include "tst_filespage.moc"
