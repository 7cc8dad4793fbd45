// The Media Information window: its list, refilling, non-modal showing, Escape, and keys
// shown whole in every look.
#include "TestLooks.h"
#include "UMediaInfoWindow.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TMediaFacts AudioOnlyFacts()
{
    TStreamFacts audio;
    audio.Kind = TStreamKind::Audio;
    audio.SampleRate = 48000;
    audio.BitRate = 192000;
    audio.DurationUs = 1500000;
    TMediaFacts facts;
    facts.FileSize = 2048;
    facts.DurationUs = 1500000;
    facts.Streams = {audio};
    return facts;
}

QList<TMediaInfoRow> Shown(const QTableWidget *vle)
{
    QList<TMediaInfoRow> rows;
    for (int r = 0; r < vle->rowCount(); ++r)
        rows.append({vle->item(r, 0)->text(), vle->item(r, 1)->text()});
    return rows;
}

} // namespace

class TestMediaInfoWindow : public QObject {
    Q_OBJECT

private slots:
    void showsRowsNonModally();
    void failedProbeLeavesWindowAlone();
    void keysShowWholeInEveryLook_data();
    void keysShowWholeInEveryLook();
};

void TestMediaInfoWindow::showsRowsNonModally()
{
    QMainWindow main;
    main.setGeometry(100, 100, 1000, 700);
    main.show();
    TfMediaInfo fMediaInfo(&main);
    QCOMPARE(fMediaInfo.windowTitle(), u"Media Information"_s);
    QVERIFY(fMediaInfo.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTableWidget *vle = fMediaInfo.findChild<QTableWidget *>(u"vle"_s);
    QVERIFY(vle);
    // Keys get at least 150 pixels, and the window grows by what they need beyond that.
    QCOMPARE_GE(vle->columnWidth(0), 150);
    QCOMPARE(vle->columnWidth(1), 278);
    QCOMPARE(fMediaInfo.height(), 370);
    QCOMPARE_GE(fMediaInfo.width(), 434 + vle->columnWidth(0) - 150);
    QVERIFY(vle->showGrid());
    QCOMPARE(vle->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(vle->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    TMediaFacts facts = AudioOnlyFacts();
    TStreamFacts video;
    video.Kind = TStreamKind::Video;
    facts.Streams.prepend(video);
    fMediaInfo.DoActive(u"/archive/TV1/a.ts"_s, facts);
    QVERIFY(fMediaInfo.isVisible());
    QVERIFY(!fMediaInfo.isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(qAbs(fMediaInfo.geometry().center().x() - main.frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(fMediaInfo.geometry().center().y() - main.frameGeometry().center().y()) <= 2);

    QList<TMediaInfoRow> expected = MediaInfoRows(facts, u"/archive/TV1/a.ts"_s);
    expected.append({u"Libraries"_s, LibraryVersionsText()});
    QCOMPARE(Shown(vle), expected);

    // Refilled, not appended to, on the next call.
    fMediaInfo.DoActive(u"b.ts"_s, AudioOnlyFacts());
    expected = MediaInfoRows(AudioOnlyFacts(), u"b.ts"_s);
    expected.append({u"Libraries"_s, LibraryVersionsText()});
    QCOMPARE(Shown(vle), expected);
    QCOMPARE(vle->item(4, 0)->text(), u"Stream #0"_s);

    // Escape closes it even while the list has the focus.
    vle->setFocus();
    QTest::keyClick(vle, Qt::Key_Escape);
    QVERIFY(!fMediaInfo.isVisible());
}

void TestMediaInfoWindow::failedProbeLeavesWindowAlone()
{
    TfMediaInfo fMediaInfo;
    QString error;
    const QString dir = qEnvironmentVariable("TESSALY_TEST_TMP", u"/tmp"_s);
    QVERIFY(!fMediaInfo.DoActiveSource(u"x"_s, dir + u"/none.ts"_s, &error));
    QCOMPARE(error, u"No such file or directory"_s);
    QVERIFY(!fMediaInfo.isVisible());
    QCOMPARE(fMediaInfo.vle->rowCount(), 0);
}

void TestMediaInfoWindow::keysShowWholeInEveryLook_data()
{
    QTest::addColumn<QString>("sheet");
    for (const auto &look : Looks())
        QTest::newRow(qPrintable(look.first)) << look.second;
}

void TestMediaInfoWindow::keysShowWholeInEveryLook()
{
    QFETCH(QString, sheet);
    ApplyLook(sheet);
    auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
    TfMediaInfo fMediaInfo;
    const int width = fMediaInfo.width();
    TStreamFacts video;
    video.Kind = TStreamKind::Video;
    video.SampleAspectRatio = 1.0F;
    video.DisplayAspectRatio = 16.0F / 9.0F;
    TMediaFacts facts = AudioOnlyFacts();
    facts.Streams.prepend(video);
    fMediaInfo.DoActive(u"/archive/TV1/a.ts"_s, facts);
    QVERIFY(QTest::qWaitForWindowExposed(&fMediaInfo));
    SaveShot(&fMediaInfo);
    // Filling it neither moves the columns nor the window: they were made for every key.
    QCOMPARE(fMediaInfo.width(), width);
    QTableWidget *vle = fMediaInfo.vle;
    QCOMPARE(vle->columnWidth(1), 278);
    QVERIFY(vle->rowCount() > 10);
    // More rows than the window is high: the vertical scroll bar takes its room beside
    // the values, not from them.
    QVERIFY(vle->verticalScrollBar()->isVisible());
    QVERIFY(!vle->horizontalScrollBar()->isVisible());
    QCOMPARE_LE(vle->columnWidth(0) + vle->columnWidth(1), vle->viewport()->width());
    const QFontMetrics metrics(vle->font());
    for (int r = 0; r < vle->rowCount(); ++r)
        QVERIFY2(metrics.horizontalAdvance(vle->item(r, 0)->text()) < vle->columnWidth(0),
                 qPrintable(vle->item(r, 0)->text()));
    // As the list's own delegate measures them, rows out of sight included.
    fMediaInfo.hide();
    QCOMPARE_LE(static_cast<const QAbstractItemView *>(vle)->sizeHintForColumn(0), vle->columnWidth(0));
}

QTEST_MAIN(TestMediaInfoWindow)
#include "tst_mediainfowindow.moc"
