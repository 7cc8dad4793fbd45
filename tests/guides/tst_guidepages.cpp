// The EPG and PPG pages and the editor dialogs over a real SQLite file, with a host that
// records what the pages ask of the main window: change detection, the description box,
// past rows and "Record EPG", playing a row, editing through the dialog, the keyword
// picker and Escape.
#include "DateFunc.h"
#include "TestDb.h"
#include "TestLooks.h"
#include "UDMCommon.h"
#include "UGuidePage.h"
#include "UKeyWords.h"
#include "UMessages.h"
#include "UMetadata.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QScopeGuard>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct TPlayCall {
    QString Channel, Entry;
    QDateTime Start, End;
    bool Switch = false;
};

class TFakeHost : public TGuideHost {
public:
    explicit TFakeHost(TDMCommon &dm) : FDM(dm) {}
    TDMCommon &GuideDM() override { return FDM; }
    QString ChannelBoxText() override { return Box; }
    QString ChannelValue(const QString &channel, const QString &field) override
    {
        if (field == u"EPGID"_s)
            return Codes.value(channel);
        return field == u"Url"_s ? u"http://127.0.0.1:1/"_s + channel : QString();
    }
    QString ChannelOfGuideCode(const QString &epgId) override { return Codes.key(epgId); }
    void PlayProgramme(const QString &channel, const QString &entryText, const QDateTime &start,
                       const QDateTime &end, bool switchChannel) override
    {
        Plays.append({channel, entryText, start, end, switchChannel});
    }
    void RecordProgramme(const QString &channel, const QString &url, const QDateTime &when,
                         int seconds) override
    {
        Records << u"%1|%2|%3|%4"_s.arg(channel, url, when.toString(u"yyyy/MM/dd HH:mm:ss"_s)).arg(seconds);
    }
    QString CurrentTimeText() override { return u"2026/12/13\n07:15:00"_s; }
    QString MarkOutText() override { return u"01:30:05"_s; }
    int UserID() override { return 1; }
    QDateTime Now_() override { return Now; }

    TDMCommon &FDM;
    QString Box = u"News 24"_s;
    QHash<QString, QString> Codes{{u"Channel One"_s, u"1-1-1"_s}, {u"News 24"_s, u"1-1-2"_s}};
    QList<TPlayCall> Plays;
    QStringList Records;
    QDateTime Now = QDateTime(QDate(2026, 12, 13), QTime(12, 0));
};

// Runs `answer` on the next modal dialog of type T that shows up.
template <typename T>
void WhenShown(std::function<void(T *)> answer)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                answer(dialog);
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace

class TestGuidePages : public QObject {
    Q_OBJECT
private:
    QString FFile;
    TDMCommon FDM;
    QStringList FMessages;

    QVariant Scalar(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = FDM.Query({sql, binds});
        return q.next() ? q.value(0) : QVariant();
    }

    // Waits until what was typed is searched and its first rows are in.
    static bool Settled(TGuidePage &page)
    {
        return QTest::qWaitFor([&page] { return !page.Busy(); }, 10000);
    }

    static int RowOf(TGuidePage &page, const QString &title)
    {
        for (int r = 0; r < page.Model()->rowCount(); ++r)
            if (page.Model()->Field(r, u"Title"_s).toString() == title)
                return r;
        return -1;
    }

private slots:
    void initTestCase()
    {
        QString folder = qEnvironmentVariable("TESSALY_TEST_TMP");
        if (folder.isEmpty())
            folder = QDir::temp().filePath(u"tst_guidepages"_s);
        QDir().mkpath(folder);
        FFile = QDir(folder).filePath(u"pages.sqlite"_s);
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(FFile, true, &error), qPrintable(error));
        QVERIFY(FDM.Init(TestDb::SqliteSettings(FFile)));
        // A Persian title, and two rows either side of "now" (12:00).
        FDM.ExecSql({u"insert into T_EPG (BID,TID,CID,EDate,ETime,EDuration,CName,Title,Description,UserID) values (1,1,2,'2026/12/13','11:59:00','001:00','News 24',?,'Persian',0)"_s,
                     {u"\u0627\u062E\u0628\u0627\u0631 \u0646\u06CC\u0645\u0631\u0648\u0632"_s}});
        FDM.ExecSql({u"insert into T_EPG (BID,TID,CID,EDate,ETime,EDuration,CName,Title,Description,UserID) values (1,1,2,'2026/12/13','12:01:00','001:00','News 24','One Minute Ahead','Soon',0)"_s, {}});
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
    }

    // The same filter twice sends one statement; both boxes unchecked with nothing typed
    // send the statement without a Where clause.
    void unchangedFilterDoesNotQueryAgain()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        page.ResetForShow(QString(), QString());
        QCOMPARE(page.StatementsSent(), 1);
        page.eChannel->setText(u"News"_s);
        QVERIFY(Settled(page));
        QCOMPARE(page.StatementsSent(), 2);
        page.eChannel->setText(u"News"_s); // no change signal, no statement
        QVERIFY(Settled(page));
        page.eChannel->setText(u"New"_s);
        QVERIFY(Settled(page));
        page.eChannel->setText(u"News"_s);
        QVERIFY(Settled(page));
        QCOMPARE(page.StatementsSent(), 4);
        page.eFilter->setText(u"x"_s);
        QVERIFY(Settled(page));
        page.sbClear->click();
        QCOMPARE(page.StatementsSent(), 6);
        page.sbShowAll->click();
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        QVERIFY(!page.dateFrom->isEnabled());
        QVERIFY(!page.CurrentStatement().Sql.contains(u"Where"_s));
        QVERIFY(page.Model()->rowCount() >= 14);
        const int sent = page.StatementsSent();
        page.dateFrom->setDate(page.dateFrom->date().addDays(-1)); // disabled: same clause
        QCOMPARE(page.StatementsSent(), sent);
        // A channel typed with -HD finds the channel without it.
        page.eChannel->setText(u"Sport-hd"_s);
        QVERIFY(Settled(page));
        QVERIFY(page.Model()->rowCount() > 0);
        for (int r = 0; r < page.Model()->rowCount(); ++r)
            QCOMPARE(page.Model()->Field(r, u"CName"_s).toString(), u"Sport HD"_s);
    }

    void descriptionDirectionAndText()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        const int latin = RowOf(page, u"World Report"_s);
        const int persian = RowOf(page, u"\u0627\u062E\u0628\u0627\u0631 \u0646\u06CC\u0645\u0631\u0648\u0632"_s);
        QVERIFY(latin >= 0 && persian >= 0);
        page.grid->setCurrentIndex(page.Model()->index(persian, 0));
        QCOMPARE(page.mDesc->layoutDirection(), Qt::RightToLeft);
        page.grid->setCurrentIndex(page.Model()->index(latin, 0));
        QCOMPARE(page.mDesc->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(page.mDesc->toPlainText(),
                 u"Correspondents from abroad.\n\u06A9\u0644\u06CC\u062F\u0648\u0627\u0698\u0647 : \n"_s);
        // "Filter" puts the title in the search box.
        page.N11Click();
        QCOMPARE(page.eFilter->text(), u"World Report"_s);
        QVERIFY(Settled(page));
        QCOMPARE(page.Model()->rowCount(), 1);
    }

    // One minute behind now: greyed and no recording; one minute ahead: normal, and
    // "Record EPG" orders the programme's own channel for its length plus a second.
    void pastRowsAndRecordEPG()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        const int behind = RowOf(page, u"\u0627\u062E\u0628\u0627\u0631 \u0646\u06CC\u0645\u0631\u0648\u0632"_s);
        const int ahead = RowOf(page, u"One Minute Ahead"_s);
        QVERIFY(page.Model()->data(page.Model()->index(behind, 2), TGuideModel::PastRole).toBool());
        QVERIFY(!page.Model()->data(page.Model()->index(ahead, 2), TGuideModel::PastRole).toBool());
        page.grid->setCurrentIndex(page.Model()->index(behind, 0));
        QVERIFY(!page.CurrentRowInFuture());
        page.acRecordEPGExecute();
        QVERIFY(host.Records.isEmpty());
        page.grid->setCurrentIndex(page.Model()->index(ahead, 0));
        QVERIFY(page.CurrentRowInFuture());
        page.acRecordEPGExecute();
        QCOMPARE(host.Records, QStringList{u"News 24|http://127.0.0.1:1/News 24|2026/12/13 12:01:00|61"_s});
    }

    // A double click plays the row's own channel from its start to its end; a row whose
    // guide code is no channel of the user says so.
    void playFromTheGrid()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        page.resize(600, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        page.eFilter->setText(u"Evening Film"_s);
        QVERIFY(Settled(page));
        QCOMPARE(page.Model()->rowCount(), 1);
        page.grid->setCurrentIndex(page.Model()->index(0, 0));
        emit page.grid->doubleClicked(page.Model()->index(0, 0));
        // Not playing: 1-1-1 is Channel One, which the fake host knows.
        QCOMPARE(host.Plays.size(), 1);
        const TPlayCall call = host.Plays.first();
        QCOMPARE(call.Channel, u"Channel One"_s);
        QCOMPARE(call.Entry, u"2026/12/13 20:00:00"_s);
        QCOMPARE(call.Start, QDateTime(QDate(2026, 12, 13), QTime(20, 0)));
        QCOMPARE(call.End, QDateTime(QDate(2026, 12, 13), QTime(21, 35, 30)));
        QCOMPARE(page.CurrentEPG, u"Channel One"_s);
        page.eFilter->setText(u"Classical Hour"_s); // Radio Tessaly: 1-1-3, not the user's
        QVERIFY(Settled(page));
        FMessages.clear();
        QTest::keyClick(page.grid, Qt::Key_Return);
        QCOMPARE(FMessages, QStringList{u"EPGID not defined!"_s});
        QCOMPARE(host.Plays.size(), 1);
        // The PPG plays the selected channel at its Shamsi date.
        TPPGPage ppg(host);
        ppg.ResetForShow(QString(), QString());
        ppg.cbDateFrom->click();
        ppg.cbDateTo->click();
        ppg.eFilter->setText(u"Northern Tea"_s);
        QVERIFY(Settled(ppg));
        QCOMPARE(ppg.Model()->rowCount(), 1);
        ppg.grid->setCurrentIndex(ppg.Model()->index(0, 0));
        QTest::keyClick(ppg.grid, Qt::Key_Enter);
        QCOMPARE(host.Plays.size(), 2);
        QCOMPARE(host.Plays.last().Channel, u"News 24"_s);
        QCOMPARE(host.Plays.last().Entry, u"2026/12/13 18:30:00"_s);
        QCOMPARE(host.Plays.last().End, QDateTime(QDate(2026, 12, 13), QTime(19, 15)));
        QVERIFY(ppg.mDesc->toPlainText().contains(u"A-1002"_s));
    }

    // Keys typed in a row into the search box send one statement, once typing pauses; while
    // a statement waits on the database (another program holds it), the window goes on
    // taking keys, and only the rows of the last text typed are shown.
    void searchWaitsForAPauseAndNeverBlocks()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        page.resize(600, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QTRY_VERIFY(page.Model()->rowCount() >= 14);
        FMessages.clear();
        const int sent = page.StatementsSent();
        page.eFilter->setFocus(Qt::MouseFocusReason);
        for (const char key : {'E', 'v', 'e', 'n'})
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(page.eFilter->text(), u"Even"_s);
        QCOMPARE(page.StatementsSent(), sent);
        QTRY_COMPARE(page.Model()->rowCount(), 1);
        QCOMPARE(page.StatementsSent(), sent + 1);
        QCOMPARE(page.Model()->Field(0, u"Title"_s).toString(), u"Evening Film"_s);

        // Another program writes to the database and holds it meanwhile.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other program"_s);
        other.setDatabaseName(FFile);
        QVERIFY(other.open());
        const auto close = qScopeGuard([&other] {
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"other program"_s);
        });
        QSqlQuery hold(other);
        QVERIFY2(hold.exec(u"begin exclusive"_s), qPrintable(hold.lastError().text()));
        QTest::keyClick(QApplication::focusWidget(), 'x');
        QTRY_COMPARE(page.StatementsSent(), sent + 2);
        // The statement waits; the window does not.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(page.eFilter->text(), u"Even"_s);
        QTest::keyClick(QApplication::focusWidget(), 'i');
        QCOMPARE(page.eFilter->text(), u"Eveni"_s);
        QTRY_COMPARE(page.StatementsSent(), sent + 3);
        QVERIFY(page.Busy());
        QVERIFY(hold.exec(u"rollback"_s));
        QVERIFY(Settled(page));
        QCOMPARE(page.Model()->rowCount(), 1);
        QCOMPARE(page.Model()->Field(0, u"Title"_s).toString(), u"Evening Film"_s);
        QCOMPARE(FMessages, QStringList());
    }

    // The page in a side panel beside the picture, as the main window holds it: dates, times,
    // lengths and channel names are whole in their cells and headers, at a narrow or a wide
    // panel, and no column lies outside the grid (the right-to-left grid would hide the
    // leftmost ones, the dates and channels).
    void columnsShowWholeTexts_data()
    {
        QTest::addColumn<bool>("epg");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("panel");
        for (const bool epg : {true, false}) {
            const char *kind = epg ? "EPG" : "PPG";
            for (const QSize window : {QSize(1600, 1000), QSize(1024, 700)}) {
                for (const int panel : {327, window.width() / 2}) {
                    QTest::addRow("%s %dx%d panel %d", kind, window.width(), window.height(), panel)
                        << epg << window << panel;
                }
            }
        }
    }
    void columnsShowWholeTexts()
    {
        QFETCH(bool, epg);
        QFETCH(QSize, window);
        QFETCH(int, panel);
        TFakeHost host(FDM);
        QWidget main;
        auto *layout = new QHBoxLayout(&main);
        auto *split = new QSplitter(&main);
        layout->addWidget(split);
        split->addWidget(new QWidget(split)); // the picture
        auto *side = new QTabWidget(split);
        side->tabBar()->hide();
        TGuidePage *page = epg ? static_cast<TGuidePage *>(new TEPGPage(host, side))
                               : new TPPGPage(host, side);
        side->addTab(page, u"Guide"_s);
        split->addWidget(side);
        main.resize(window);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        split->setSizes({window.width() - panel, panel});
        page->ResetForShow(QString(), QString());
        page->cbDateFrom->click();
        page->cbDateTo->click();
        QVERIFY(Settled(*page));
        QVERIFY(page->Model()->rowCount() >= 3);
        QCoreApplication::processEvents();

        QTableView *grid = page->grid;
        QHeaderView *header = grid->horizontalHeader();
        const QFontMetrics cells = grid->fontMetrics();
        const QFontMetrics captions = header->fontMetrics();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QSet<QString> stretched = epg ? QSet<QString>{u"Title"_s}
                                            : QSet<QString>{u"Title"_s, u"PPG"_s};
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        for (int c = 0; c < page->Model()->columnCount(); ++c) {
            const QString field = page->Model()->index(0, c).data(TGuideModel::FieldRole).toString();
            const QString caption = page->Model()->headerData(c, Qt::Horizontal).toString();
            const int left = grid->columnViewportPosition(c);
            QVERIFY2(left >= 0 && left + grid->columnWidth(c) <= grid->viewport()->width(),
                     qPrintable(u"%1 lies outside the grid"_s.arg(caption)));
            QVERIFY2(captions.horizontalAdvance(caption) + 2 * margin <= grid->columnWidth(c),
                     qPrintable(u"header %1 cut: %2"_s.arg(caption).arg(grid->columnWidth(c))));
            if (stretched.contains(field))
                continue;
            for (int r = 0; r < page->Model()->rowCount(); ++r) {
                const QModelIndex cell = page->Model()->index(r, c);
                const QString text = cell.data().toString();
                // The cell is written 3 pixels in, in the space the cell has.
                QVERIFY2(cells.horizontalAdvance(text) + 3 <= grid->visualRect(cell).width(),
                         qPrintable(u"%1 \"%2\" cut in %3 px"_s.arg(caption, text)
                                        .arg(grid->visualRect(cell).width())));
            }
        }
    }

    // In every look, on the drawn pixels: the selected row's text stands at 4.5:1 or more on
    // its background; a past programme's greyed text stays readable (4.5:1 on the rows'
    // background) and still stands apart from a current programme's text (3:1, what the
    // guidelines ask of a cue that is not text: 4.5:1 both ways cannot be had short of
    // pure black on pure white); a checked format button stands apart from the others
    // (4.5:1 between their backgrounds) and its caption is readable.
    void stylesKeepTheCues_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const auto &[name, sheet] : Looks())
            QTest::newRow(qPrintable(name)) << sheet;
    }
    void stylesKeepTheCues()
    {
        QFETCH(QString, sheet);
        ApplyLook(sheet);
        const auto restore = qScopeGuard([] { ApplyLook(QString()); });
        TFakeHost host(FDM);
        TEPGPage page(host);
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        const int past = RowOf(page, u"\u0627\u062E\u0628\u0627\u0631 \u0646\u06CC\u0645\u0631\u0648\u0632"_s);
        const int current = RowOf(page, u"One Minute Ahead"_s);
        const int selected = RowOf(page, u"Evening Film"_s);
        QVERIFY(past >= 0 && current >= 0 && selected >= 0);
        page.grid->setCurrentIndex(page.Model()->index(selected, 0));
        for (int row : {past, current, selected})
            page.grid->scrollTo(page.Model()->index(row, 0));
        QCoreApplication::processEvents();
        const QImage shot = page.grid->viewport()->grab().toImage();
        auto rowInk = [&](int row) {
            const QModelIndex first = page.Model()->index(row, 0);
            const QModelIndex last = page.Model()->index(row, page.Model()->columnCount() - 1);
            const QRect area = page.grid->visualRect(first).united(page.grid->visualRect(last));
            return InkOf(shot, area.adjusted(1, 1, -1, -1).intersected(shot.rect()));
        };
        const TInk pastInk = rowInk(past), currentInk = rowInk(current), selectedInk = rowInk(selected);
        SaveShot(page.grid);
        auto report = [](const char *what, double ratio) {
            return qPrintable(u"%1 at %2:1"_s.arg(QString::fromLatin1(what)).arg(ratio, 0, 'f', 2));
        };
        const double selection = Contrast(selectedInk.Text, selectedInk.Background);
        QVERIFY2(selection >= 4.5, report("selected row", selection));
        const double readable = Contrast(currentInk.Text, currentInk.Background);
        QVERIFY2(readable >= 4.5, report("current row", readable));
        const double pastReadable = Contrast(pastInk.Text, currentInk.Background);
        QVERIFY2(pastReadable >= 4.5, report("past row on the rows' background", pastReadable));
        const double greyed = Contrast(pastInk.Text, currentInk.Text);
        QVERIFY2(greyed >= 3.0, report("past row against a current row", greyed));

        // The Extract dialog's format buttons: checkable tool buttons, one of them down.
        QWidget formats;
        formats.setObjectName(u"gpFormat"_s);
        auto *layout = new QHBoxLayout(&formats);
        auto *down = new QToolButton(&formats);
        auto *up = new QToolButton(&formats);
        auto *pushDown = new QPushButton(u"Server"_s, &formats);
        auto *pushUp = new QPushButton(u"Local"_s, &formats);
        down->setText(u"Mpeg2\n.mpg"_s);
        up->setText(u"libx264\n.mp4"_s);
        for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{down, up, pushDown, pushUp}) {
            b->setCheckable(true);
            b->setMinimumSize(90, 40);
            layout->addWidget(b);
        }
        down->setChecked(true);
        pushDown->setChecked(true);
        formats.show();
        QVERIFY(QTest::qWaitForWindowExposed(&formats));
        for (const auto &[checked, other] : {std::pair<QAbstractButton *, QAbstractButton *>{down, up},
                                             {pushDown, pushUp}}) {
            const QImage on = checked->grab().toImage(), off = other->grab().toImage();
            const TInk onInk = InkOf(on, on.rect().adjusted(3, 3, -3, -3));
            const TInk offInk = InkOf(off, off.rect().adjusted(3, 3, -3, -3));
            const double apart = Contrast(onInk.Background, offInk.Background);
            QVERIFY2(apart >= 4.5, report("checked against unchecked button", apart));
            const double caption = Contrast(onInk.Text, onInk.Background);
            QVERIFY2(caption >= 4.5, report("checked button's caption", caption));
        }
    }

    // The Enter that closes the editor goes down in the dialog and comes up on the grid,
    // which has the focus again by then: that key-up plays nothing. An Enter pressed and
    // released on the grid plays the row.
    void enterClosingADialogDoesNotPlay()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        TfMetadata editor(FDM);
        page.SetEditor(&editor);
        page.resize(600, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        page.eFilter->setText(u"Evening Film"_s);
        QVERIFY(Settled(page));
        QCOMPARE(page.Model()->rowCount(), 1);
        page.grid->setCurrentIndex(page.Model()->index(0, 0));
        page.grid->setFocus(Qt::MouseFocusReason);
        FMessages.clear();

        bool closed = false;
        WhenShown<TfMetadata>([&closed](TfMetadata *d) {
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == d);
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
            closed = !d->isVisible();
        });
        page.acEditEPGExecute();
        QVERIFY(closed);
        QVERIFY(Settled(page)); // the grid reads the row again after the edit
        QCOMPARE(page.CurrentRowIndex(), 0);
        // The window system gives the keyboard back to the window under the dialog.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(page.grid));
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(host.Plays.size(), 0);
        QCOMPARE(FMessages, QStringList());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(host.Plays.size(), 1);
        QCOMPARE(host.Plays.first().Channel, u"Channel One"_s);
    }

    // Edit through the dialog: the new text is stored over the old one, the grid shows
    // " *"; Escape leaves the row alone; the keyword picker pre-checks by substring.
    void editorThroughTheDialog()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        TfMetadata editor(FDM);
        page.SetEditor(&editor);
        page.ResetForShow(QString(), QString());
        page.cbDateFrom->click();
        page.cbDateTo->click();
        QVERIFY(Settled(page));
        page.eFilter->setText(u"World Report"_s);
        QVERIFY(Settled(page));
        page.grid->setCurrentIndex(page.Model()->index(0, 0));
        const int id = page.CurrentRow().value(u"ID"_s).toInt();

        WhenShown<TfMetadata>([](TfMetadata *d) {
            QTest::keyClick(d, Qt::Key_Escape);
        });
        page.acEditEPGExecute();
        QCOMPARE(Scalar(u"select UserID from T_EPG where ID=?"_s, {id}).toInt(), 0);

        bool checkedNews = false;
        WhenShown<TfMetadata>([&checkedNews](TfMetadata *d) {
            QCOMPARE(d->windowTitle(), u"EPG"_s);
            QVERIFY(!d->EPPG->isVisible());
            QCOMPARE(d->lUser->text(), u"EPG"_s);
            QCOMPARE(d->medate->text(), u"2026/12/13"_s);
            QCOMPARE(d->meDuration->text(), u"045:00"_s);
            d->Memo1->setPlainText(u"Reports from three continents."_s);
            WhenShown<TfKeyWords>([&checkedNews](TfKeyWords *k) {
                for (int i = 0; i < k->cbKeyWords->count(); ++i)
                    if (k->cbKeyWords->item(i)->text() == u"Interview"_s)
                        k->cbKeyWords->item(i)->setCheckState(Qt::Checked);
                checkedNews = k->cbKeyWords->item(0)->checkState() == Qt::Checked;
                k->btnOk->click();
            });
            d->sbKeyWordsClick();
            QVERIFY(d->mKeyWords->toPlainText().contains(u"Interview"_s));
            d->BitBtn1->click();
        });
        // Keywords that hold "Newsroom": the vocabulary's "News" comes pre-checked.
        FDM.ExecSql({u"update T_EPG set KeyWords=? where ID=?"_s, {u"Newsroom\r\n"_s, id}});
        page.Refresh();
        QVERIFY(Settled(page));
        page.acEditEPGExecute();
        QVERIFY(Settled(page));
        QVERIFY(checkedNews);
        QCOMPARE(Scalar(u"select Description from T_EPG where ID=?"_s, {id}).toString(),
                 u"Reports from three continents."_s + u"\r\n*****  Older Revision  *****\r\n"_s
                     + u"Correspondents from abroad."_s);
        QCOMPARE(Scalar(u"select KeyWords from T_EPG where ID=?"_s, {id}).toString(),
                 u"News\r\nInterview\r\n"_s);
        QCOMPARE(Scalar(u"select UserID from T_EPG where ID=?"_s, {id}).toInt(), 1);
        QCOMPARE(page.Model()->data(page.Model()->index(page.CurrentRowIndex(), 0)).toString(),
                 u"World Report *"_s);
        QCOMPARE(page.mDesc->toPlainText().left(30), u"Reports from three continents."_s);
    }

    // "New EPG" takes the current time and the mark-out; a bad date keeps the dialog open
    // with what was typed.
    void newRowAndBadDate()
    {
        TFakeHost host(FDM);
        TEPGPage page(host);
        TfMetadata editor(FDM);
        page.SetEditor(&editor);
        FMessages.clear();
        WhenShown<TfMetadata>([this](TfMetadata *d) {
            QCOMPARE(d->medate->text(), u"2026/12/13"_s);
            QCOMPARE(d->mefrom->text(), u"07:15:00"_s);
            QCOMPARE(d->meDuration->text(), u"090:05"_s);
            QCOMPARE(d->lUser->text(), QString());
            d->ETitle->setText(u"Special: O'Neil"_s);
            d->medate->setText(u"1402/12/30"_s);
            d->BitBtn1->click();
            QVERIFY(d->isVisible()); // not a Shamsi date: still open
            QCOMPARE(FMessages.size(), 1);
            d->medate->setText(u"1405/09/22"_s);
            d->BitBtn1->click();
        });
        SetShamsiMode(true); // the date is typed in the Shamsi calendar
        page.NewEPG1Click();
        SetShamsiMode(false);
        QCOMPARE(Scalar(u"select EDate from T_EPG where Title=?"_s, {u"Special: O'Neil"_s}).toString(),
                 u"2026/12/13"_s);
        QCOMPARE(Scalar(u"select CName from T_EPG where Title=?"_s, {u"Special: O'Neil"_s}).toString(),
                 u"News 24"_s);
        QCOMPARE(Scalar(u"select EDuration from T_EPG where Title=?"_s, {u"Special: O'Neil"_s}).toString(),
                 u"090:05"_s);
    }
};

QTEST_MAIN(TestGuidePages)
#include "tst_guidepages.moc"
