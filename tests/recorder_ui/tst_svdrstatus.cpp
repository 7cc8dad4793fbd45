// The "Status" window's rows from timer reply lines, without a recorder: columns, status
// words, dates in both calendars, weekday masks from Saturday, the two buttons, and
// columns that show their texts whole in every look.
#include "DateFunc.h"
#include "TestLooks.h"
#include "UMessages.h"
#include "uSVDRStatus.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Each slot runs on a fresh window from init, whose channel is "7". SetShamsiMode is reset in both
// init and cleanup, so a case that switches to solar hijri cannot leave the next case in that
// calendar.
class TestSvdrStatus : public QObject {
    Q_OBJECT

private:
    // Owned here and reset in cleanup, so every case starts with an empty list and no current
    // channel name.
    std::unique_ptr<TfmSVDRStatus> FWindow;

    // Column texts of a row, "Start" first.
    static QStringList RowTexts(const QTreeWidgetItem *row)
    {
        // Collects every column the row reports, including the hidden last one, so the data rows
        // list all thirteen texts.
        QStringList texts;
        for (int i = 0; i < row->columnCount(); ++i)
            texts << row->text(i);
        return texts;
    }

private slots:
    void init()
    {
        SetShamsiMode(false);
        FWindow = std::make_unique<TfmSVDRStatus>();
        FWindow->SetChannelID(u"7"_s);
    }

    void cleanup()
    {
        FWindow.reset();
        SetShamsiMode(false);
    }

    void layout()
    {
        TfmSVDRStatus &w = *FWindow;
        QCOMPARE(w.windowTitle(), u"Status"_s);
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(w.minimumWidth(), 440);
        const QStringList captions = {u"Start"_s, u"End"_s, u"Status"_s, u"Date"_s, u"Sat"_s,
                                      u"Sun"_s,   u"Mon"_s, u"Tue"_s,    u"Wed"_s,  u"Thu"_s,
                                      u"Fri"_s,   u"ID"_s,  u"Str"_s};
        // The least widths; texts may ask for more.
        const QList<int> widths = {40, 40, 55, 70, 34, 34, 34, 34, 34, 34, 34, 30};
        QCOMPARE(w.lv->columnCount(), captions.size());
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(w.lv->headerItem()->text(i), captions[i]);
        // The widths list has twelve entries, so column 12, the hidden one checked next, is not
        // measured.
        for (int i = 0; i < widths.size(); ++i)
            QCOMPARE_GE(w.lv->columnWidth(i), widths[i]);
        QVERIFY(w.lv->isColumnHidden(12));
        // These are the Space and Delete keys that the live recorder tests press on the list.
        QCOMPARE(w.acactiveUnactive->shortcut(), QKeySequence(Qt::Key_Space));
        QCOMPARE(w.acDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    }

    void addStatus_data()
    {
        // Each row feeds one reply line to AddStatus, then gives the whole expected row and the
        // two buttons' state once that row is selected.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("shamsi");
        QTest::addColumn<QStringList>("row"); // every column; empty list: no row
        QTest::addColumn<QString>("caption"); // of sbActiveDeacive once the row is selected
        QTest::addColumn<bool>("deletable");
        const QString no = u" "_s;
        const QString yes = u"Yes"_s;
        // Traced: ID 1, flags 1 shown as "Active", channel 7 as the window's, "2200" shown as
        // "22:00", and the full mask shown as "Daily" with "Yes" in all seven day columns. An
        // active timer offers "UnActive" and cannot be deleted.
        QTest::newRow("daily")
            << u"250-1 1:7:MTWTFSS:2200:2300:99:99:News:"_s << false
            << QStringList{u"22:00"_s, u"23:00"_s, u"Active"_s, u"Daily"_s, yes, yes, yes, yes, yes, yes, yes,
                           u"1"_s, u"1:7:MTWTFSS:2200:2300:99:99:News:"_s}
            << u"UnActive"_s << false;
        // The mask's last two letters land in the Sat and Sun columns, the first two day columns.
        // The mask is read Monday first while the columns start on Saturday. Flags 0 show
        // "UnActive", the button offers "Active", and Delete is enabled.
        QTest::newRow("weekend only, inactive")
            << u"250 2 0:7:-----SS:0630:0700:50:99:Morning:"_s << false
            << QStringList{u"06:30"_s, u"07:00"_s, u"UnActive"_s, u"Weekly"_s, yes, yes, no, no, no, no, no,
                           u"2"_s, u"2 0:7:-----SS:0630:0700:50:99:Morning:"_s}
            << u"Active"_s << true;
        // Flags 9 show "Running" and the toggle offers "Stop". M-W-F-- puts "Yes" under Mon, Wed
        // and Fri, which are the third, fifth and seventh day columns.
        QTest::newRow("mon wed fri, recording")
            << u"250-3 9:7:M-W-F--:1800:1830:99:99:News:"_s << false
            << QStringList{u"18:00"_s, u"18:30"_s, u"Running"_s, u"Weekly"_s, no, no, yes, no, yes, no, yes,
                           u"3"_s, u"9:7:M-W-F--:1800:1830:99:99:News:"_s}
            << u"Stop"_s << false;
        // A date in the day field leaves every day column empty rather than " ", and the Date
        // column writes the day with slashes.
        QTest::newRow("one time, gregorian")
            << u"250 4 1:7:2025-03-21:0900:0945:99:99:News:"_s << false
            << QStringList{u"09:00"_s, u"09:45"_s, u"Active"_s, u"2025/03/21"_s, {}, {}, {}, {}, {}, {}, {},
                           u"4"_s, u"4 1:7:2025-03-21:0900:0945:99:99:News:"_s}
            << u"UnActive"_s << false;
        // The same timer in solar hijri mode: the date is converted and written with backslashes,
        // and flags 0 make the timer inactive and deletable.
        QTest::newRow("one time, solar hijri")
            << u"250-4 0:7:2025-03-21:0900:0945:99:99:News:"_s << true
            << QStringList{u"09:00"_s, u"09:45"_s, u"UnActive"_s, u"1404\\01\\01"_s, {}, {}, {}, {}, {}, {}, {},
                           u"4"_s, u"0:7:2025-03-21:0900:0945:99:99:News:"_s}
            << u"Active"_s << true;
        // Flags 5 match none of the states above, so the Status column stays empty, the toggle
        // shows the combined caption, and Delete stays enabled.
        QTest::newRow("unknown flags leave the status")
            << u"250-5 5:7:MTWTFSS:2200:2300:99:99:News:"_s << false
            << QStringList{u"22:00"_s, u"23:00"_s, {}, u"Daily"_s, yes, yes, yes, yes, yes, yes, yes,
                           u"5"_s, u"5:7:MTWTFSS:2200:2300:99:99:News:"_s}
            << u"Active/UnActive"_s << true;
        // Channel 9 is not the window's 7, so no row is made and CurrentTV stays empty.
        QTest::newRow("other channel") << u"250-6 1:9:MTWTFSS:2200:2300:99:99:Sport:"_s << false
                                       << QStringList() << QString() << true;
        // A channel written in its long form does not match the plain "7" either.
        QTest::newRow("channel id echo") << u"250 7 1:T-8468-2-1007:MTWTFSS:2200:2300:99:99:News:"_s
                                         << false << QStringList() << QString() << true;
        // A line that is not a timer listing adds nothing.
        QTest::newRow("not a timer") << u"550 No timers defined"_s << false << QStringList()
                                     << QString() << true;
    }

    void addStatus()
    {
        QFETCH(QString, line);
        QFETCH(bool, shamsi);
        QFETCH(QStringList, row);
        QFETCH(QString, caption);
        QFETCH(bool, deletable);
        SetShamsiMode(shamsi);
        TfmSVDRStatus &w = *FWindow;
        w.AddStatus(line);
        // An empty expected row means AddStatus ignored the line: it made no row and took no
        // channel name from it.
        if (row.isEmpty()) {
            QCOMPARE(w.lv->topLevelItemCount(), 0);
            QVERIFY(w.CurrentTV.isEmpty());
            return;
        }
        QCOMPARE(w.lv->topLevelItemCount(), 1);
        QTreeWidgetItem *item = w.lv->topLevelItem(0);
        QCOMPARE(RowTexts(item), row);
        // CurrentTV is the colon-separated field with index 7, after channel, day, start, stop,
        // priority and lifetime; for every row here it is "News".
        QCOMPARE(w.CurrentTV, line.section(u':', 7, 7));
        // The button captions follow the current item, so the row is selected before they are
        // read.
        w.lv->setCurrentItem(item);
        QCOMPARE(w.sbActiveDeacive->text(), caption);
        QCOMPARE(w.spDelete->isEnabled(), deletable);
    }

    void updatesRowInPlaceSortedByStart()
    {
        TfmSVDRStatus &w = *FWindow;
        w.AddStatus(u"250-4 1:7:MTWTFSS:2200:2300:99:99:Late:"_s);
        w.AddStatus(u"250 2 1:7:-----SS:0630:0700:99:99:Early:"_s);
        QCOMPARE(w.lv->topLevelItemCount(), 2);
        // "Early" starts at 06:30 and "Late" at 22:00, so Early sorts to row 0 even though it was
        // added second. CurrentTV follows whichever line was added last.
        QCOMPARE(w.lv->topLevelItem(0)->text(11), u"2"_s);
        QCOMPARE(w.CurrentTV, u"Early"_s);
        // The same timer again, now inactive on Saturdays only: the row changes, no new row.
        w.AddStatus(u"250 4 0:7:-----S-:2300:2330:99:99:Late:"_s);
        QCOMPARE(w.lv->topLevelItemCount(), 2);
        // At 23:00 the updated timer still starts after 06:30, so it stays at row 1. mid(0, 12)
        // leaves out the hidden last column.
        QTreeWidgetItem *late = w.lv->topLevelItem(1);
        // "-----S-" sets only the sixth letter, which shows as "Yes" in the Sat column and " " in
        // every other day column.
        QCOMPARE(RowTexts(late).mid(0, 12),
                 (QStringList{u"23:00"_s, u"23:30"_s, u"UnActive"_s, u"Weekly"_s, u"Yes"_s, u" "_s, u" "_s,
                              u" "_s, u" "_s, u" "_s, u" "_s, u"4"_s}));
        // Clear empties both the list and the message line Edit1.
        w.Clear();
        QCOMPARE(w.lv->topLevelItemCount(), 0);
        QVERIFY(w.Edit1->text().isEmpty());
    }

    void showForLiveMediaOnly()
    {
        TfmSVDRStatus &w = *FWindow;
        w.AddStatus(u"250 1 0:7:MTWTFSS:2200:2300:99:99:News:"_s);
        // A pipe-separated list of files is not live media, so ShowFor returns false and the
        // window stays hidden.
        QVERIFY(!w.ShowFor(u"/archive/a.mpg|/archive/b.mpg|"_s));
        QVERIFY(!w.isVisible());
        // Shows what was last listed; sends nothing.
        QVERIFY(w.ShowFor(u"http://127.0.0.1:18080/7"_s));
        QVERIFY(w.isVisible());
        // IsBusy staying false shows that no command was queued; the row from the earlier
        // AddStatus is still there.
        QVERIFY(!w.IsBusy());
        QCOMPARE(w.lv->topLevelItemCount(), 1);
    }

    // Refresh says why it lists nothing: no live channel yet, or a recorder out of reach.
    void refreshSaysWhyNot()
    {
        TfmSVDRStatus &w = *FWindow;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.bbRefresh, Qt::LeftButton, {}, w.bbRefresh->rect().center());
        // Before any live URL is given, Refresh has no recorder to connect to and says so in
        // Edit1.
        QCOMPARE(w.Edit1->text(), u"No recorder to ask: play a channel live first."_s);

        // A port nothing listens on: the recorder of the live URL 1000 above it.
        QTcpServer probe;
        // Listening and then closing at once gives a local port number that nothing listens on
        // now.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int closed = probe.serverPort();
        probe.close();
        // The URL carries closed + 1000. The window subtracts 1000, so the message must name the
        // closed port itself.
        QVERIFY(w.ShowFor(u"http://127.0.0.1:%1/7"_s.arg(closed + 1000)));
        QTest::mouseClick(w.bbRefresh, Qt::LeftButton, {}, w.bbRefresh->rect().center());
        // QTRY_VERIFY polls because the connect failure arrives later from the socket.
        QTRY_VERIFY(w.Edit1->text().startsWith(u"The recorder 127.0.0.1:%1 is not reached: "_s.arg(closed)));
    }

    void portNotANumberConnectsNothing()
    {
        QStringList messages;
        // The handler is installed for this one call and removed again, so later cases get the
        // default handling.
        TMessages::SetHandler([&messages](TMessages::TKind, const QString &text) { messages << text; });
        FWindow->InitSVDRPSocket(u"http://127.0.0.1:live/7"_s);
        TMessages::SetHandler(nullptr);
        // "live" fails integer conversion. That message is the only outcome: no connection is made
        // and no connect is in progress.
        QCOMPARE(messages, QStringList{u"'live' is not a valid integer value"_s});
        QVERIFY(!FWindow->IsConnected());
        QVERIFY(!FWindow->Client().IsConnecting());
    }

    void okAndEscapeHide()
    {
        TfmSVDRStatus &w = *FWindow;
        w.show();
        w.activateWindow();
        // The window must be active and the list focused for the Escape key to reach it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.lv->setFocus();
        QTest::keyClick(w.lv, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        w.show();
        // OK hides the window just as Escape did.
        w.bbOk->click();
        QVERIFY(!w.isVisible());
    }

    void textsShowWholeInEveryLook_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("shamsi");
        // Looks() yields pairs of a name, used in the row tag, and a style sheet. Each look runs
        // once per calendar because the Date column's text differs between the two.
        for (const auto &look : Looks()) {
            QTest::addRow("%s, gregorian", qPrintable(look.first)) << look.second << false;
            QTest::addRow("%s, solar hijri", qPrintable(look.first)) << look.second << true;
        }
    }

    void textsShowWholeInEveryLook()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, shamsi);
        ApplyLook(sheet);
        // The guard restores the default look even when a QVERIFY returns early, so a failing row
        // does not restyle the ones after it.
        auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
        SetShamsiMode(shamsi);
        TfmSVDRStatus w;
        w.SetChannelID(u"7"_s);
        // The four lines cover daily, weekend, one-time and Mon-Wed-Fri rows, with IDs of up to
        // three digits to widen the ID column.
        for (const QString &line : {u"250-1 0:7:MTWTFSS:2200:2300:99:99:News:"_s,
                                    u"250-2 1:7:-----SS:0630:0700:99:99:News:"_s,
                                    u"250-13 9:7:2025-12-28:0800:0945:99:99:News:"_s,
                                    u"250 104 9:7:M-W-F--:1800:1830:99:99:News:"_s})
            QVERIFY(w.AddStatus(line) > 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SaveShot(&w);
        const QFontMetrics metrics(w.lv->font());
        QHeaderView *header = w.lv->header();
        // The list is sorted by its first column, which shows the sort arrow beside its caption.
        QCOMPARE(header->sortIndicatorSection(), 0);
        // The first caption also carries the sort arrow, so its size hint is checked against the
        // column width on its own.
        QCOMPARE_LE(header->sectionSizeHint(0), w.lv->columnWidth(0));
        // A caption fits when its text plus one header margin on each side is no wider than its
        // column.
        const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < TfmSVDRStatus::SubItemCount; ++c) {
            const int width = w.lv->columnWidth(c);
            const QString caption = w.lv->headerItem()->text(c);
            QVERIFY2(header->fontMetrics().horizontalAdvance(caption) + 2 * headerMargin <= width,
                     qPrintable(caption));
            // As the list's own delegate measures its cells.
            QVERIFY2(static_cast<const QAbstractItemView *>(w.lv)->sizeHintForColumn(c) <= width, qPrintable(w.lv->headerItem()->text(c)));
            for (int r = 0; r < w.lv->topLevelItemCount(); ++r) {
                const QString text = w.lv->topLevelItem(r)->text(c);
                // Cell texts must be strictly narrower than their column.
                QVERIFY2(metrics.horizontalAdvance(text) < width, qPrintable(text));
            }
        }
        // The window shows every column side by side.
        QCOMPARE_GE(w.lv->viewport()->width(), w.lv->header()->length());
    }

    void nothingSelectedSendsNothing()
    {
        TfmSVDRStatus &w = *FWindow;
        w.AddStatus(u"250 1 0:7:MTWTFSS:2200:2300:99:99:News:"_s);
        // Not connected and nothing selected: the actions must neither crash nor queue.
        w.acactiveUnactive->trigger();
        w.acDelete->trigger();
        // With nothing selected, neither action queued a command, and the row below is left as it
        // was.
        QVERIFY(!w.IsBusy());
        QCOMPARE(w.lv->topLevelItemCount(), 1);
    }
};

QTEST_MAIN(TestSvdrStatus)
#include "tst_svdrstatus.moc"
