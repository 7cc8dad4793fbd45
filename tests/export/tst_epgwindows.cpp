// The export window over the browser's statement (the browser keeps its current row;
// its button stops, then closes), the timeline's lines, click-to-moment and wheel zoom,
// and the position bar's programme blocks with their tool tips.
#include "ExportEPG2Excel.h"
#include "TestLooks.h"
#include "TestDb.h"
#include "UDMCommon.h"
#include "UEPGPresenter.h"
#include "UExportEPG2Excel.h"
#include "UMyTrackBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

// Tests drive the export window, the EPG presenter's lanes and axis, the position track bar and
// the time ruler through their public members and real mouse and wheel events. initTestCase must
// run first: it makes the test folder, a fresh SQLite guide database, the export template and FDM,
// which every export test uses through Path and AllRows. The export tests watch exportFinished
// with a QSignalSpy and read the written file back. The timeline tests build programmes with P,
// then check where clicks and wheel turns land on the shared time axis.
class TestEPGWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportKeepsTheBrowsersRow();
    void closeStopsTheExport();
    void buttonStaysPutInEveryLook_data();
    void buttonStaysPutInEveryLook();
    void timelineLinesAndClicks();
    void wheelZoomsAroundTheMouse();
    void positionBarBlocks();
    void rulerLabelsAreWhole_data();
    void rulerLabelsAreWhole();

private:
    // Every file the tests write or read lies in FFolder, so a bare name is enough.
    QString Path(const QString &name) const { return QDir(FFolder).filePath(name); }
    // An empty TSqlCondition gives the browse statement without a filter;
    // exportKeepsTheBrowsersRow checks that its export writes one row per T_EPG row.
    TEPGQuery AllRows() const
    {
        return TEPGQuery{FDM->unic(), FDM->statements().BrowseEPG(TSqlCondition{})};
    }
    // Set once in initTestCase and shared by all export tests.
    QString FFolder;
    // Owned here and kept for the whole run, so every test uses the same connection.
    std::unique_ptr<TDMCommon> FDM;
};

void TestEPGWindows::initTestCase()
{
    // TESSALY_TEST_TMP overrides the system temp folder; removing the folder first keeps files
    // from an earlier run from passing the file checks.
    FFolder = QDir(qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath())).filePath(u"epgwindows"_s);
    QDir(FFolder).removeRecursively();
    QVERIFY(QDir().mkpath(FFolder));
    QString error;
    QVERIFY2(TestDb::CreateSqliteDatabase(Path(u"guide.sqlite"_s), true, &error), qPrintable(error));
    FDM = std::make_unique<TDMCommon>();
    QVERIFY(FDM->Init(TestDb::SqliteSettings(Path(u"guide.sqlite"_s))));
    // The template is one table whose marker line is where the rows go; closeStopsTheExport shows
    // that with no rows the marker becomes an empty line between the unchanged table tags.
    QFile t(Path(u"ExportTemplate.xls"_s));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("<table>\r\n<!-- #Data -->\r\n</table>\r\n");
}

// The export walks its own rows: the grid on the same statement keeps its current row
// and its rows, as the operator left them.
void TestEPGWindows::exportKeepsTheBrowsersRow()
{
    // The grid runs the same SQL on the same connection as the export, so any cursor shared with
    // the export would show in its current row or row count afterwards.
    QSqlQueryModel model;
    const TSqlStatement browse = AllRows().Statement;
    QSqlQuery q(FDM->unic());
    QVERIFY(q.prepare(browse.Sql));
    QVERIFY(q.exec());
    model.setQuery(std::move(q));
    QTableView grid;
    grid.setModel(&model);
    grid.show();
    // A current cell away from the first row, so a reset to row 0 would be caught.
    grid.setCurrentIndex(model.index(2, 9));
    const int rowsBefore = model.rowCount();
    const QString titleBefore = grid.currentIndex().data().toString();

    TfExportEPG2Excel window;
    window.TemplatePath = Path(u"ExportTemplate.xls"_s);
    // ChooseFile returns the target file without asking, so DoActive starts the export at once.
    window.ChooseFile = [this] { return Path(u"all.xls"_s); };
    QSignalSpy finished(&window, &TfExportEPG2Excel::exportFinished);
    window.DoActive(AllRows());
    // The button already reads Stop when DoActive returns, so the rows are walked later, while the
    // event loop runs inside wait.
    QCOMPARE(window.Button1->text(), u"Stop"_s);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);

    QSqlQuery count(FDM->unic());
    QVERIFY(count.exec(u"select count(*) from T_EPG"_s) && count.next());
    const int total = count.value(0).toInt();
    QVERIFY(total > 3);
    // The label says "item" whatever the count.
    QCOMPARE(window.Label1->text(), u"%1 item exported."_s.arg(total));
    QCOMPARE(window.Button1->text(), u"Close"_s);
    QFile out(Path(u"all.xls"_s));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The template has no <tr> of its own, so the count of <tr> equals the rows written.
    QCOMPARE(int(out.readAll().count("<tr>")), total);

    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(grid.currentIndex().data().toString(), titleBefore);
    QCOMPARE(model.rowCount(), rowsBefore);
}

// The button stops an export that runs (the rows so far are written), then closes.
void TestEPGWindows::closeStopsTheExport()
{
    // The window is owned by owner and is deleted with it; Export shows it without a show call
    // here.
    QWidget owner;
    auto *window = new TfExportEPG2Excel(&owner);
    window->TemplatePath = Path(u"ExportTemplate.xls"_s);
    QSignalSpy finished(window, &TfExportEPG2Excel::exportFinished);
    window->Export(AllRows(), Path(u"stopped.xls"_s));
    QVERIFY(window->isVisible());
    window->Button1->click(); // before the first rows are walked
    // The text switches to Close at once, while exportFinished still comes later from the event
    // loop.
    QCOMPARE(window->Button1->text(), u"Close"_s);
    QVERIFY(finished.wait(10000));
    QCOMPARE(window->Label1->text(), u"0 item exported."_s);
    QFile out(Path(u"stopped.xls"_s));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Stopped before any row, the marker line is replaced by nothing and only its CRLF pair is
    // left.
    QCOMPARE(out.readAll(), QByteArray("<table>\r\n\r\n</table>\r\n"));
    // A second click on the same button now closes the window.
    window->Button1->click();
    QVERIFY(!window->isVisible());
}

void TestEPGWindows::buttonStaysPutInEveryLook_data()
{
    QTest::addColumn<QString>("sheet");
    // One row per look: the row is tagged with the look's name and carries its style sheet.
    for (const auto &look : Looks())
        QTest::newRow(qPrintable(look.first)) << look.second;
}

// The button that stops the export and then closes the window keeps its place: the second
// click lands where the first did.
void TestEPGWindows::buttonStaysPutInEveryLook()
{
    QFETCH(QString, sheet);
    ApplyLook(sheet);
    // The guard resets the look even when a check returns early, so later rows and tests start
    // from the default sheet.
    auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
    QWidget owner;
    auto *window = new TfExportEPG2Excel(&owner);
    window->TemplatePath = Path(u"ExportTemplate.xls"_s);
    QSignalSpy finished(window, &TfExportEPG2Excel::exportFinished);
    window->Export(AllRows(), Path(u"looks.xls"_s));
    // Only layout requests are delivered, so the button has its Stop size and place without the
    // event loop walking rows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // not yet the rows
    auto *button = window->findChild<QPushButton *>(u"Button1"_s);
    QCOMPARE(button->text(), u"Stop"_s);
    const QRect at = button->geometry();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    // Lets the layout that follows the text change run before the geometry is compared.
    QApplication::processEvents();
    QCOMPARE(button->text(), u"Close"_s);
    QCOMPARE(button->geometry(), at);
    // The Close text also fits inside the unchanged width, so keeping the place does not clip it.
    QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) < button->width());
}

namespace {
// Builds one programme on 2026/12/13; for example 10, 30, 90 gives a start at 10:30 and
// DurationSeconds 5400, so it runs to 12:00.
TEPGProgramme P(const QString &cname, const QString &epgId, int hour, int minute, int minutes,
                const QString &title)
{
    TEPGProgramme p;
    p.CName = cname;
    p.EPGID = epgId;
    p.Start = QDateTime(QDate(2026, 12, 13), QTime(hour, minute));
    p.DurationSeconds = minutes * 60;
    p.Title = title;
    return p;
}
} // namespace

void TestEPGWindows::timelineLinesAndClicks()
{
    TfEPGPresenter presenter;
    // ChannelOf gives the channel text that playRequested carries: a click on the News-24 line
    // must report "channel 1-1-2".
    presenter.ChannelOf = [](const TEPGProgramme &p) { return u"channel "_s + p.EPGID; };
    // "News-24" and "news_24" share a line; a channel's second row adds to its line.
    presenter.Present({P(u"News-24"_s, u"1-1-2"_s, 10, 0, 60, u"Early"_s),
                       P(u"Sport HD"_s, u"1-1-4"_s, 10, 30, 90, u"Match"_s),
                       P(u"news_24"_s, u"1-1-2"_s, 11, 0, 30, u"Late"_s)},
                      QDateTime(QDate(2026, 12, 13), QTime(10, 40)));
    presenter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&presenter));
    const QList<TfrEPGLine *> lines = presenter.Lines();
    QCOMPARE(int(lines.size()), 2);
    // The shared line keeps the first programme's spelling of the name.
    QCOMPARE(lines.at(0)->lCName->text(), u"News-24"_s);
    QCOMPARE(int(lines.at(0)->Panel1->Programmes().size()), 2);
    // Lookup by name also ignores letter case and the hyphen/underscore difference.
    QCOMPARE(presenter.Line(u"NEWS_24"_s), lines.at(0));

    TTimeAxis &axis = presenter.Axis();
    const QDateTime ten(QDate(2026, 12, 13), QTime(10, 0));
    // Four hours from 10:00; AxisChanged must follow SetView so the lanes take up the new view
    // before any click.
    axis.SetView(ten, 4LL * 3600 * 1000);
    presenter.AxisChanged();
    TEPGLane *news = lines.at(0)->Panel1;
    // The axis is as wide as a lane, so XOf gives a pixel inside the lane.
    QCOMPARE(axis.Width(), news->width());
    // One pixel's worth of time, plus one for rounding; for example 14,400,000 ms over 1200 pixels
    // gives 12,001 ms.
    const qint64 pixelMs = axis.SpanMs() / axis.Width() + 1;

    QSignalSpy play(&presenter, &TfEPGPresenter::playRequested);
    struct TClick {
        TEPGLane *Lane;
        QDateTime At;
        QString Channel; // empty: no block there
    };
    // 10:25 falls in Early (10:00-11:00), 11:15 in Late (11:00-11:30), 11:40 after Late has ended,
    // and 10:45 in Match (10:30-12:00) on the other line.
    const TClick clicks[] = {
        {news, ten.addSecs(25 * 60), u"channel 1-1-2"_s},
        {news, ten.addSecs(75 * 60), u"channel 1-1-2"_s},
        {news, ten.addSecs(100 * 60), QString()},
        {lines.at(1)->Panel1, ten.addSecs(45 * 60), u"channel 1-1-4"_s},
    };
    for (const TClick &c : clicks) {
        play.clear();
        // Rounding to a whole pixel moves the clicked moment by at most one pixel's worth.
        const int x = int(std::lround(axis.XOf(c.At)));
        QTest::mouseClick(c.Lane, Qt::LeftButton, {}, QPoint(x, c.Lane->height() / 2));
        if (c.Channel.isEmpty()) {
            QCOMPARE(int(play.size()), 0);
            continue;
        }
        QCOMPARE(int(play.size()), 1);
        QCOMPARE(play.first().at(0).toString(), c.Channel);
        const QDateTime moment = play.first().at(1).toDateTime();
        // The moment reported is the clicked time within one pixel, not the programme's start.
        QVERIFY2(std::abs(moment.msecsTo(c.At)) <= pixelMs, qPrintable(moment.toString(Qt::ISODate)));
    }
}

void TestEPGWindows::wheelZoomsAroundTheMouse()
{
    TfEPGPresenter presenter;
    presenter.Present({P(u"News 24"_s, u"1-1-2"_s, 10, 0, 60, u"Early"_s)});
    presenter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&presenter));
    TEPGLane *lane = presenter.Lines().first()->Panel1;
    TTimeAxis &axis = presenter.Axis();
    // A third across, not the middle, so zooming around the mouse differs from zooming around the
    // centre.
    const int x = lane->width() / 3;
    const QDateTime before = axis.MomentAt(x);
    const qint64 spanBefore = axis.SpanMs();
    // A positive angle of 120 is one notch up and zooms in.
    QWheelEvent in(QPointF(x, 10), lane->mapToGlobal(QPointF(x, 10)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(lane, &in);
    QVERIFY(axis.SpanMs() < spanBefore);
    // The moment under the mouse stays within one pixel's worth of where it was.
    QVERIFY(std::abs(axis.MomentAt(x).msecsTo(before)) <= axis.SpanMs() / axis.Width() + 1);
    // Shift with a notch down scrolls instead: the span stays and the view starts later.
    QWheelEvent scroll(QPointF(x, 10), lane->mapToGlobal(QPointF(x, 10)), QPoint(), QPoint(0, -120),
                       Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    const qint64 span = axis.SpanMs();
    const QDateTime from = axis.From();
    QApplication::sendEvent(lane, &scroll);
    QCOMPARE(axis.SpanMs(), span);
    QVERIFY(axis.From() > from);
}

void TestEPGWindows::positionBarBlocks()
{
    TMyTrackBar bar(Qt::Horizontal);
    bar.resize(420, 32);
    // Blocks are given as from, to and text in the bar's value units: Early covers 0-250 and Late
    // 250-1000.
    bar.setRange(0, 1000);
    bar.SetBlocks({{0, 250, u"Early"_s}, {250, 1000, u"Late"_s}});
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // x = 52 of 420 lies inside the first quarter and x = 315 inside the rest.
    QCOMPARE(bar.BlockTextAt(QPoint(bar.width() / 8, 20)), u"Early"_s);
    QCOMPARE(bar.BlockTextAt(QPoint(bar.width() * 3 / 4, 20)), u"Late"_s);
    // SetBlocks replaces the earlier blocks, so where no block lies the text is empty.
    bar.SetBlocks({{400, 500, u"Only"_s}});
    QCOMPARE(bar.BlockTextAt(QPoint(bar.width() / 8, 20)), QString());
}

void TestEPGWindows::rulerLabelsAreWhole_data()
{
    QTest::addColumn<int>("width");
    // A window's width less the name column and 40 pixels.
    QTest::newRow("1600") << 1600 - TfrEPGLine::kNameWidth - 40;
    QTest::newRow("1024") << 1024 - TfrEPGLine::kNameWidth - 40;
}

// The ruler shows whole labels only: one the right edge would cut is not drawn. The view
// is moved a minute at a time so that labels come to the edge at every offset.
void TestEPGWindows::rulerLabelsAreWhole()
{
    QFETCH(int, width);
    TTimelineView view;
    // The ruler draws from the view's axis, so both are given the same width and the ruler's right
    // edge is the axis end.
    TEPGRuler ruler(view);
    ruler.resize(width, ruler.height());
    view.Axis.SetWidth(width);
    const QDateTime from(QDate(2026, 12, 13), QTime(2, 0));
    // Thirty one-minute steps move every label through each offset against the right edge.
    for (int minute = 0; minute < 30; ++minute) {
        view.Axis.SetView(from.addSecs(minute * 60), 4LL * 3600 * 1000);
        const QImage shot = ruler.grab().toImage();
        // The top-left pixel serves as the background the last column must keep.
        const QRgb background = shot.pixel(0, 0);
        // The last column above the ticks: nothing of a label reaches it.
        for (int y = 0; y < shot.height() - 6; ++y)
            QVERIFY2(shot.pixel(shot.width() - 1, y) == background,
                     qPrintable(u"cut at minute %1, row %2"_s.arg(minute).arg(y)));
    }
}

QTEST_MAIN(TestEPGWindows)
#include "tst_epgwindows.moc"
