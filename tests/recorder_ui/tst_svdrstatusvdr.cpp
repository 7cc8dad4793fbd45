// The "Status" window and the Extract dialog's Server page against a real VDR (the vdr
// fixture): listing, creating from the dialog, switching, deleting, and a channel the
// recorder does not know. A second connection reads LSTT to compare the list with what
// the recorder holds. The cases build on each other, in order, on channel 9.
#include "DateFunc.h"
#include "UConvertDialog.h"
#include "UConverterQueue.h"
#include "UMessages.h"
#include "URegistry.h"
#include "USVDRPClient.h"
#include "uSVDRStatus.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {
// Every timer the cases create lives on this channel. ChannelName is the name the recorder is
// expected to give it, checked in the window title and as the timers' file name.
const QString Channel = u"9"_s;
const QString ChannelName = u"Sport"_s;
// Column indexes in the window's list. Sat is the first day column, so Mon sits two to its right,
// and Sun, checked as ColSat + 1, sits right beside it.
constexpr int ColStatus = 2, ColDate = 3, ColSat = 4, ColMon = 6, ColID = 11;
} // namespace

// Qt runs the slots in declaration order on one shared window, dialog and recorder. Each case
// starts from the timers the cases above left behind: none, then one one-time timer, then a weekly
// timer added to it, and so on.
class TestSvdrStatusVdr : public QObject {
    Q_OBJECT

private:
    // The directory named by TESSALY_TEST_TMP, wiped at the start; the config home points into it.
    QDir FDir;
    QStringList FMessages;
    QString FUrl;
    QString FHost;
    int FPort = 0;
    // A second SVDRP connection, used only to read and change the recorder's timers apart from the
    // window.
    TSvdrpClient FProbe;
    // Filled by the probe's reply signal; Ask clears it before each command.
    QList<TSvdrpReply> FProbeReplies;
    std::unique_ptr<TfmSVDRStatus> FStatus;
    std::unique_ptr<TUserStore> FStore;
    std::unique_ptr<TConverterQueue> FQueue;
    std::unique_ptr<TfConvertDialog> FDialog;
    // The day of the one-time timers, forty days ahead.
    QDate FDay;

    // One command on the probe connection, all lines of its reply.
    QList<TSvdrpReply> Ask(const QString &command)
    {
        // Clearing first means the wait below sees only the replies to this command.
        FProbeReplies.clear();
        // A failed send gives an empty list, which the callers here treat as a reply without code
        // 250.
        if (!FProbe.Send(command))
            return {};
        // Waits up to five seconds for the line marked Last. On a timeout, whatever lines have
        // arrived are returned.
        SvdrpWaitUntil([this] { return !FProbeReplies.isEmpty() && FProbeReplies.last().Last; }, 5000);
        return FProbeReplies;
    }

    // The recorder's timers on the test channel.
    QList<TSvdrpTimer> RecorderTimers()
    {
        QList<TSvdrpTimer> timers;
        // Keeps only the code-250 lines that parse as timers on the test channel, so timers on
        // other channels are ignored.
        for (const TSvdrpReply &r : Ask(SvdrpListTimers()))
            if (const std::optional<TSvdrpTimer> t = r.Code == 250 ? ParseTimerLine(r.Text) : std::nullopt)
                if (t->Channel == Channel)
                    timers.append(*t);
        return timers;
    }

    // True once the window has no command in flight; false after five seconds.
    bool WaitIdle() { return SvdrpWaitUntil([this] { return !FStatus->IsBusy(); }, 5000); }

    QTreeWidgetItem *Row(int id) const
    {
        // A linear search on the ID column's text; returns null when no row shows that ID.
        for (int i = 0; i < FStatus->lv->topLevelItemCount(); ++i)
            if (FStatus->lv->topLevelItem(i)->text(ColID) == QString::number(id))
                return FStatus->lv->topLevelItem(i);
        return nullptr;
    }

    // Every timer of the channel has its row with its id, times and status, and no more.
    void CompareWithRecorder()
    {
        const QList<TSvdrpTimer> timers = RecorderTimers();
        // The counts must match exactly, so a row left over from a deleted timer fails here.
        QCOMPARE(FStatus->lv->topLevelItemCount(), timers.size());
        for (const TSvdrpTimer &t : timers) {
            const QTreeWidgetItem *row = Row(t.Id);
            QVERIFY2(row, qPrintable(u"no row for timer %1"_s.arg(t.Id)));
            // The recorder's "2155" must read "21:55": the first two digits, a colon, then the
            // rest.
            QCOMPARE(row->text(0), t.Start.left(2) + u':' + t.Start.mid(2));
            QCOMPARE(row->text(1), t.Stop.left(2) + u':' + t.Stop.mid(2));
            // Here only flags of zero count as inactive; any other value must read "Active".
            QCOMPARE(row->text(ColStatus), t.Flags == 0 ? u"UnActive"_s : u"Active"_s);
        }
    }

    void Select(int id)
    {
        QTreeWidgetItem *row = Row(id);
        QVERIFY(row);
        // Sets the row the actions work on. The window is activated and the list focused so that
        // the Space and Delete key clicks reach the list.
        FStatus->lv->setCurrentItem(row);
        FStatus->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FStatus.get()));
        FStatus->lv->setFocus();
    }

private slots:
    void initTestCase()
    {
        FDir.setPath(qEnvironmentVariable("TESSALY_TEST_TMP"));
        FDir.removeRecursively();
        QVERIFY(FDir.mkpath(u"."_s));
        // Set before TUserStore is built, so its settings land in the temporary directory.
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        // Collects every message the code under test raises. init clears the list, and the cases
        // compare it exactly.
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
        SetShamsiMode(false);

        QFile file(qEnvironmentVariable("TESSALY_VDR_ENV"));
        QVERIFY2(file.open(QIODevice::ReadOnly), "the vdr fixture wrote no env file");
        // Each prefix, "TESSALY_VDR_HOST=" and "TESSALY_VDR_PORT=", is 17 characters long, so
        // mid(17) is the value after it.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("TESSALY_VDR_HOST="))
                FHost = QString::fromUtf8(line.mid(17));
            else if (line.startsWith("TESSALY_VDR_PORT="))
                FPort = line.mid(17).toInt();
        }
        // A port of zero means the fixture's file has no port line.
        QVERIFY(FPort > 0);
        // The live stream sits 1000 ports above the recorder's SVDRP port.
        FUrl = u"http://%1:%2/%3"_s.arg(FHost).arg(FPort + 1000).arg(Channel);

        connect(&FProbe, &TSvdrpClient::reply, this, [this](const TSvdrpReply &r) { FProbeReplies << r; });
        bool greeted = false;
        connect(&FProbe, &TSvdrpClient::greeting, this, [&greeted] { greeted = true; });
        FProbe.Connect(FHost, FPort);
        // The probe is usable only after the greeting, so this wait comes before any Ask.
        QVERIFY(SvdrpWaitUntil([&greeted] { return greeted; }, 5000));
        // Timers left on the channel from an earlier run are deleted, each with a 250 reply, so
        // the first case finds the list empty.
        for (const TSvdrpTimer &t : RecorderTimers())
            QCOMPARE(Ask(SvdrpDeleteTimer(t.Id)).value(0).Code, 250);

        FStatus = std::make_unique<TfmSVDRStatus>();
        FStore = std::make_unique<TUserStore>(u"TessalyViewer"_s, u"svdr"_s);
        FQueue = std::make_unique<TConverterQueue>();
        FDialog = std::make_unique<TfConvertDialog>(*FStore, *FQueue);
        // The dialog's Status button and Server page drive this window.
        FDialog->SetSvdrStatus(FStatus.get());
        // A future day: VDR drops one-time timers of the past on its own.
        FDay = QDate::currentDate().addDays(40);
    }

    void cleanupTestCase()
    {
        // The dialog goes first because it was given a pointer to the status window reset below.
        FDialog.reset();
        // Leftover timers are removed only while the probe is still connected.
        if (FProbe.IsConnected())
            for (const TSvdrpTimer &t : RecorderTimers())
                Ask(SvdrpDeleteTimer(t.Id));
        FStatus.reset();
    }

    void init() { FMessages.clear(); }

    void checkTimersListsNone()
    {
        FDialog->EMedia->setText(FUrl);
        // With a live URL in EMedia, the Status button connects and lists. The channel's name,
        // which comes back from the recorder, fills CurrentTV and the window title.
        FDialog->sbSVDRStatus->click();
        QVERIFY(WaitIdle());
        QVERIFY(FMessages.isEmpty());
        QCOMPARE(FStatus->CurrentTV, ChannelName);
        QCOMPARE(FStatus->windowTitle(), u"Status :"_s + ChannelName);
        QVERIFY(FStatus->isVisible());
        QCOMPARE(FStatus->lv->topLevelItemCount(), 0);
        CompareWithRecorder();
    }

    void checkTimersNeedsLiveMedia()
    {
        // A list of files instead of a URL gives exactly one message.
        FDialog->EMedia->setText(u"/archive/a.mpg|/archive/b.mpg|"_s);
        FDialog->sbSVDRStatus->click();
        QCOMPARE(FMessages, QStringList{u"Only on Live mode is acceptable!"_s});
    }

    void serverOkCreatesOneTimeTimer()
    {
        // Starts at 22:00 and runs 3600 seconds. With five-minute margins that becomes 2155 (22:00
        // minus 5) to 2305 (23:00 plus 5).
        QVERIFY(FDialog->Prepare(0, ChannelName, FUrl, QDateTime(FDay, QTime(22, 0)), -1, 3600, true,
                                 true, false));
        FDialog->pcServer->setCurrentIndex(0);
        FDialog->meMarginStart->setText(u"05"_s);
        FDialog->meMarginStop->setText(u"05"_s);
        FDialog->BitBtn1->click();
        QVERIFY(WaitIdle());
        // OK says what it made.
        QCOMPARE(FMessages, QStringList{u"Timer created: %1 %2, 2155 to 2305"_s.arg(ChannelName, FDay.toString(u"yyyy-MM-dd"_s))});

        const QList<TSvdrpTimer> timers = RecorderTimers();
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers[0].Day, FDay.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(timers[0].Start, u"2155"_s);
        QCOMPARE(timers[0].Stop, u"2305"_s);
        // Bit 1 of the flags marks the new timer active.
        QCOMPARE(timers[0].Flags & 1, 1);
        QCOMPARE(timers[0].Priority, 99);
        QCOMPARE(timers[0].Lifetime, 99);
        QCOMPARE(timers[0].File, ChannelName);
        CompareWithRecorder();
        // In Gregorian mode the one-time row shows its day with slashes.
        QCOMPARE(Row(timers[0].Id)->text(ColDate), FDay.toString(u"yyyy/MM/dd"_s));
        // The next slot: from the old end to midnight less the stop margin.
        QCOMPARE(FDialog->meAutoStart->text(), u"23:00"_s);
        QCOMPARE(FDialog->meAutoEnd->text(), u"23:54"_s);
    }

    // "Server Timers" on a window that never reached the recorder: Refresh reaches it on
    // its own (the live URL's host, its port minus 1000) and lists the channel's timers.
    void serverTimersRefreshReachesRecorder()
    {
        TfmSVDRStatus fresh;
        QVERIFY(fresh.ShowFor(FUrl));
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QCOMPARE(fresh.lv->topLevelItemCount(), 0);
        QTest::mouseClick(fresh.bbRefresh, Qt::LeftButton, {}, fresh.bbRefresh->rect().center());
        // Read after the click; it is non-zero because the case above created a timer.
        const int timers = RecorderTimers().size();
        QVERIFY(timers > 0);
        // Waits for both conditions: the window is idle and its row count equals the recorder's.
        QVERIFY(SvdrpWaitUntil([&] { return !fresh.IsBusy() && fresh.lv->topLevelItemCount() == timers; }, 5000));
        QCOMPARE(fresh.windowTitle(), u"Status :"_s + ChannelName);
        QVERIFY(FMessages.isEmpty());
    }

    void serverOkCreatesWeeklyTimer()
    {
        // Page 2 makes weekly timers. Checking cbWeek items 0 and 2 comes out as Saturday and
        // Monday in the mask "M----S-" that the message shows.
        FDialog->pcServer->setCurrentIndex(2);
        for (int i = 0; i < FDialog->cbWeek->count(); ++i)
            FDialog->cbWeek->item(i)->setCheckState(i == 0 || i == 2 ? Qt::Checked : Qt::Unchecked);
        FDialog->meAutoStart->setText(u"06:00"_s);
        FDialog->meAutoEnd->setText(u"06:30"_s);
        FDialog->BitBtn1->click();
        QVERIFY(WaitIdle());
        // 06:00 and 06:30, with the five-minute margins still set from the case above, become 0555
        // and 0635.
        QCOMPARE(FMessages, QStringList{u"Timer created: %1 M----S-, 0555 to 0635"_s.arg(ChannelName)});

        const QList<TSvdrpTimer> timers = RecorderTimers();
        QCOMPARE(timers.size(), 2);
        const auto weekly = std::find_if(timers.begin(), timers.end(),
                                         [](const TSvdrpTimer &t) { return t.Day == u"M----S-"_s; });
        QVERIFY(weekly != timers.end());
        CompareWithRecorder();
        const QTreeWidgetItem *row = Row(weekly->Id);
        QCOMPARE(row->text(ColDate), u"Weekly"_s);
        QCOMPARE(row->text(ColSat), u"Yes"_s);
        QCOMPARE(row->text(ColMon), u"Yes"_s);
        // Only Sat and Mon say "Yes"; Sun, beside Sat, stays " ".
        QCOMPARE(row->text(ColSat + 1), u" "_s);
    }

    void spaceTogglesAndDeleteRemovesInactive()
    {
        const QList<TSvdrpTimer> before = RecorderTimers();
        QCOMPARE(before.size(), 2);
        // The first timer on the recorder's list, still active since it was created.
        const int id = before[0].Id;
        Select(id);
        // An active timer's toggle offers "UnActive", and Delete is disabled.
        QCOMPARE(FStatus->sbActiveDeacive->text(), u"UnActive"_s);
        QVERIFY(!FStatus->spDelete->isEnabled());

        // An active timer is not deleted.
        QTest::keyClick(FStatus->lv, Qt::Key_Delete);
        QVERIFY(WaitIdle());
        QCOMPARE(RecorderTimers().size(), 2);

        // Each Space switches the timer on the recorder, and the window reloads its row. Three
        // presses leave it inactive, so the Delete after them goes through.
        QTest::keyClick(FStatus->lv, Qt::Key_Space);
        QVERIFY(WaitIdle());
        CompareWithRecorder();
        QCOMPARE(Row(id)->text(ColStatus), u"UnActive"_s);
        QCOMPARE(FStatus->sbActiveDeacive->text(), u"Active"_s);
        QVERIFY(FStatus->spDelete->isEnabled());

        QTest::keyClick(FStatus->lv, Qt::Key_Space);
        QVERIFY(WaitIdle());
        CompareWithRecorder();
        QCOMPARE(Row(id)->text(ColStatus), u"Active"_s);

        QTest::keyClick(FStatus->lv, Qt::Key_Space);
        QVERIFY(WaitIdle());
        QTest::keyClick(FStatus->lv, Qt::Key_Delete);
        QVERIFY(WaitIdle());
        const QList<TSvdrpTimer> after = RecorderTimers();
        QCOMPARE(after.size(), 1);
        QVERIFY(after[0].Id != id);
        CompareWithRecorder();
        QVERIFY(!Row(id));
        // After a delete, the message line reports it.
        QVERIFY(FStatus->Edit1->text().contains(u"deleted"_s));
    }

    void deleteKeepsTheOtherIds()
    {
        // Three more timers, then the middle one goes: the others keep their numbers, so
        // a later delete still hits the timer its row shows.
        QList<int> ids;
        // Created through the probe, so the window sees them only after RefreshList. Each reply
        // parses as the new timer, which gives its ID.
        for (const QString &hour : {u"01"_s, u"02"_s, u"03"_s}) {
            const QList<TSvdrpReply> r =
                Ask(SvdrpNewTimer(Channel, u"-----S-"_s, hour + u"00"_s, hour + u"30"_s, u"X"_s));
            QCOMPARE(r.value(0).Code, 250);
            ids << ParseTimerLine(r[0].Text)->Id;
        }
        // The middle timer is made inactive so that Delete is allowed on it.
        for (const TSvdrpTimer &t : RecorderTimers())
            if (t.Id == ids[1])
                QCOMPARE(Ask(SvdrpUpdateTimer(t, false)).value(0).Code, 250);
        FStatus->RefreshList();
        QVERIFY(WaitIdle());
        CompareWithRecorder();
        Select(ids[1]);
        QTest::keyClick(FStatus->lv, Qt::Key_Delete);
        QVERIFY(WaitIdle());
        CompareWithRecorder();
        QVERIFY(!Row(ids[1]));
        // The outer two IDs still find their rows, and CompareWithRecorder above has matched them
        // with the recorder's timers.
        QVERIFY(Row(ids[0]) && Row(ids[2]));
    }

    void closingTheDialogDisconnects()
    {
        // Still connected from the cases above.
        QVERIFY(FStatus->IsConnected());
        FDialog->reject();
        // Rejecting the dialog drops the status window's connection and clears its channel name.
        QVERIFY(SvdrpWaitUntil([this] { return !FStatus->IsConnected(); }, 2000));
        QVERIFY(FStatus->CurrentTV.isEmpty());
    }

    void unknownChannelCreatesNothing()
    {
        const int before = RecorderTimers().size();
        // Channel 5, on the same recorder.
        const QString url = u"http://%1:%2/5"_s.arg(FHost).arg(FPort + 1000);
        QVERIFY(FDialog->Prepare(0, u"Nowhere"_s, url, QDateTime(FDay, QTime(8, 0)), -1, 600, true,
                                 true, false));
        FDialog->pcServer->setCurrentIndex(1);
        FDialog->BitBtn1->click(); // waits the full five seconds for the channel
        QCOMPARE(FMessages, QStringList{u"nothing to create!"_s});
        // The recorder's 501 reply ends up in Edit1, no timer is created, and the start field
        // keeps its 08:00.
        QVERIFY(FStatus->Edit1->text().startsWith(u"501"_s));
        QCOMPARE(FDialog->meAutoStart->text(), u"08:00"_s); // no next slot
        QCOMPARE(RecorderTimers().size(), before);
        // Closes the dialog again, as Prepare opened it.
        FDialog->reject();
    }
};

QTEST_MAIN(TestSvdrStatusVdr)
#include "tst_svdrstatusvdr.moc"
