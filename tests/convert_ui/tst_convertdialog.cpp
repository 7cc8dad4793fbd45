// The Extract dialog without its modal show: rights, the filled fields and proposed
// names, what OK queues on a real converter queue, and texts shown whole in every look.
#include "DateFunc.h"
#include "TestLooks.h"
#include "UConvertDialog.h"
#include "ULoudnessRangePanel.h"
#include "UConverterQueue.h"
#include "UFormatOptions.h"
#include "UMessages.h"
#include "URegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <cmath>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Each test slot gets a new store, queue and dialog from init() and loses them in cleanup(). Slots
// that need another look or a reopened dialog replace FDialog themselves.
class TestConvertDialog : public QObject {
    Q_OBJECT

private:
    // Temporary folder named by TESSALY_TEST_TMP, emptied once per run. It holds the config folder
    // and every output file the tests create or check.
    QDir FDir;
    // Every text handed to the TMessages handler, in order. It is cleared in init(), so each slot
    // compares only its own warnings.
    QStringList FMessages;
    std::unique_ptr<TUserStore> FStore;
    std::unique_ptr<TConverterQueue> FQueue;
    // Built over references to *FStore and *FQueue, so it must go first. cleanup() resets it
    // before them, and members are destroyed in reverse order of declaration, which gives the same
    // order.
    std::unique_ptr<TfConvertDialog> FDialog;

    // Valid only between init() and cleanup(), since it dereferences FDialog without a check.
    TfConvertDialog &Dialog() { return *FDialog; }

private slots:
    void initTestCase()
    {
        FDir.setPath(qEnvironmentVariable("TESSALY_TEST_TMP"));
        // Removed and then recreated, so files from an earlier run, such as an output that would
        // already exist, cannot change results.
        FDir.removeRecursively();
        QVERIFY(FDir.mkpath(u"."_s));
        // Set before any store is made, so configuration kept under the standard XDG location is
        // written inside FDir.
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        // The handler ignores the message kind and only records the text, which the slots then
        // compare exactly.
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
    }

    void init()
    {
        FMessages.clear();
        // Shamsi mode is global and queuedJob switches it on. Resetting it here keeps the other
        // slots on Gregorian dates such as 2024/03/01.
        SetShamsiMode(false);
        FStore = std::make_unique<TUserStore>(u"TessalyViewer"_s, u"convert"_s);
        FQueue = std::make_unique<TConverterQueue>();
        // Created last because it takes the store and the queue just made.
        FDialog = std::make_unique<TfConvertDialog>(*FStore, *FQueue);
    }

    void cleanup()
    {
        FDialog.reset();
        FQueue.reset();
        FStore.reset();
    }

    // Each row gives the media, the record, server and high-res rights passed to Prepare,
    // Prepare's expected return and which tabs show. Across the rows: with only the server right,
    // a chunk list refuses to open while a live URL opens on the server tab alone; the record
    // right opens the local tab.
    void rights_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("hiRes");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("localTab");
        QTest::addColumn<bool>("serverTab");
        // A chunk list is file paths, each closed by '|'.
        const QString chunks = u"/a/1.mpg|/a/2.mpg|"_s;
        const QString url = u"udp://239.0.0.1:1234"_s;
        QTest::newRow("no rights") << url << false << false << false << false << false << false;
        QTest::newRow("server only, chunk list") << chunks << false << true << false << false << false << false;
        QTest::newRow("server only, live") << url << false << true << false << true << false << true;
        QTest::newRow("record, chunk list") << chunks << true << true << false << true << true << false;
        QTest::newRow("record and server, live") << url << true << true << true << true << true << true;
    }

    void rights()
    {
        QFETCH(QString, media);
        QFETCH(bool, record);
        QFETCH(bool, server);
        QFETCH(bool, hiRes);
        QFETCH(bool, opens);
        QFETCH(bool, localTab);
        QFETCH(bool, serverTab);
        const QDateTime when(QDate(2024, 3, 1), QTime(10, 0));
        // Format 0, a selection start of -1 and 60 s. Prepare returns whether the dialog may open;
        // the rights are its last three arguments.
        QCOMPARE(Dialog().Prepare(0, u"News"_s, media, when, -1, 60, record, server, hiRes), opens);
        if (!opens) {
            // Compared whole, spelling included, so a refusal must show exactly this one text.
            QCOMPARE(FMessages, QStringList{u"You dont have permission to record This channel!"_s});
            return;
        }
        QVERIFY(FMessages.isEmpty());
        QTabWidget *pages = Dialog().PageControl1;
        QCOMPARE(pages->isTabVisible(pages->indexOf(Dialog().tsLocal)), localTab);
        QCOMPARE(pages->isTabVisible(pages->indexOf(Dialog().tsServer)), serverTab);
        // isVisibleTo is used because the dialog is never shown here, and plain isVisible would be
        // false for every child.
        QCOMPARE(Dialog().cbHiRes->isVisibleTo(&Dialog()), hiRes);
        QCOMPARE(Dialog().EMedia->text(), media);
        QCOMPARE(Dialog().windowTitle(), u"Extract News"_s);
        // Without the local tab, the server page must be the one left current.
        if (!localTab) {
            // OK with the server page active queues nothing.
            QCOMPARE(pages->currentWidget(), Dialog().tsServer);
            QCOMPARE(Dialog().Accept(), nullptr);
            QVERIFY(FQueue->Jobs().isEmpty());
        }
    }

    // Trace of the first row: a start of 754 s is 12 min 34 s, giving "012-34"; 300 s gives
    // "005-00"; format 1 ends in ".mpg"; the folder comes from the last file. A start of -1 uses
    // the time of "when" instead (14-05-09), and no last file puts the name in the home folder.
    // 6001 s is 100 min 1 s. A "/" in the channel becomes "_", and index 9 still ends in ".ts".
    void proposedName_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selDur");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("lastFile");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("duration");
        QTest::newRow("clip, Mpeg2") << u"News"_s << 754 << 300 << 1 << u"/clips/old.ts"_s
                                     << u"/clips/News_012-34_005-00.mpg"_s << u"005:00"_s;
        QTest::newRow("live, never saved") << u"TV1"_s << -1 << 300 << 0 << QString()
                                           << QDir::homePath() + u"/TV1_14-05-09_005-00.ts"_s << u"005:00"_s;
        QTest::newRow("slash in channel, mp3") << u"A/B"_s << 0 << 6001 << 5 << u"/x/y.mp4"_s
                                               << u"/x/A_B_000-00_100-01.mp3"_s << u"100:01"_s;
        QTest::newRow("out of range keeps format") << u"N"_s << 1 << 2 << 9 << u"/o/"_s
                                                   << u"/o/N_000-01_000-02.ts"_s << u"000:02"_s;
    }

    void proposedName()
    {
        QFETCH(QString, channel);
        QFETCH(int, selStart);
        QFETCH(int, selDur);
        QFETCH(int, format);
        QFETCH(QString, lastFile);
        QFETCH(QString, fileName);
        QFETCH(QString, duration);
        // Set before Prepare, since the proposed name takes its folder from this last file.
        Dialog().SetSdExtractFileName(lastFile);
        const QDateTime when(QDate(2024, 3, 1), QTime(14, 5, 9));
        QVERIFY(Dialog().Prepare(format, channel, u"/a/1.mpg|"_s, when, selStart, selDur, true, false, false));
        QCOMPARE(Dialog().lFileName->text(), fileName);
        QCOMPARE(Dialog().meDuration->text(), duration);
        // Gregorian here because init() turned Shamsi mode off.
        QCOMPARE(Dialog().mestarttime->text(), u"2024/03/01 14:05:09"_s);
    }

    // Format 3 (".mp4") enables bitrate and size. The mp3 button switches to index 5 and renames
    // to ".mp3"; it keeps the bitrate but puts the size box back to its first entry and disables
    // it. "As source" gives ".ts", disables the bitrate and unticks mp3.
    void formatButtons()
    {
        const QDateTime when(QDate(2024, 3, 1), QTime(9, 0));
        QVERIFY(Dialog().Prepare(3, u"N"_s, u"/a/1.mpg|"_s, when, 0, 10, true, false, false));
        QVERIFY(Dialog().eBitrate->isEnabled());
        QVERIFY(Dialog().cbSize->isEnabled());
        // A size other than the first, so the reset to entry 0 below is visible.
        Dialog().cbSize->setCurrentIndex(2);

        Dialog().sbmp3->click();
        QCOMPARE(Dialog().FormatIndex(), 5);
        QVERIFY(Dialog().lFileName->text().endsWith(u"N_000-00_000-10.mp3"_s));
        QVERIFY(Dialog().eBitrate->isEnabled());
        QVERIFY(!Dialog().cbSize->isEnabled());
        QCOMPARE(Dialog().cbSize->currentIndex(), 0);

        Dialog().sbAsSource->click();
        QVERIFY(Dialog().lFileName->text().endsWith(u".ts"_s));
        QVERIFY(!Dialog().eBitrate->isEnabled());
        QVERIFY(!Dialog().sbmp3->isChecked());
    }

    // For format 3 with start 0 and 10 s, the proposed name is N_000-00_000-10.mp4 in the last
    // file's folder. Creating that file first makes OK refuse with one message and queue nothing.
    void existingOutput()
    {
        const QString existing = FDir.filePath(u"N_000-00_000-10.mp4"_s);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Dialog().SetSdExtractFileName(FDir.filePath(u"last.ts"_s));
        // The current time does no harm here: with a start of 0, the name is built from the
        // selection, not from "when".
        QVERIFY(Dialog().Prepare(3, u"N"_s, u"/a/1.mpg|"_s, QDateTime::currentDateTime(), 0, 10, true, false, false));
        QCOMPARE(Dialog().lFileName->text(), existing);
        QCOMPARE(Dialog().Accept(), nullptr);
        QCOMPARE(FMessages, QStringList{existing + u" already Exist!"_s});
        QVERIFY(FQueue->Jobs().isEmpty());
    }

    // Each row says whether Shamsi dates are on, whether "High Res" was left ticked by an earlier
    // Prepare, and whether this Prepare grants the high-res right.
    void queuedJob_data()
    {
        QTest::addColumn<bool>("shamsi");
        QTest::addColumn<bool>("hiRes");      // ticked in an earlier use
        QTest::addColumn<bool>("hiResRight"); // of this use's operator
        QTest::newRow("gregorian") << false << false << true;
        QTest::newRow("solar hijri, high res") << true << true << true;
        QTest::newRow("high res left ticked, no right") << false << true << false;
    }

    void queuedJob()
    {
        QFETCH(bool, shamsi);
        QFETCH(bool, hiRes);
        QFETCH(bool, hiResRight);
        SetShamsiMode(shamsi);
        Dialog().SetSdExtractFileName(FDir.filePath(u"out/last.ts"_s));
        const QString media = u"/arc/a.mpg/1.mpg|/arc/2.mpg|"_s;
        const QDateTime when(QDate(2024, 3, 20), QTime(23, 59, 58));
        // The dialog keeps its boxes from one use to the next.
        QVERIFY(Dialog().Prepare(0, u"News"_s, media, when, 0, 60, true, false, true));
        Dialog().cbHiRes->setChecked(hiRes);
        // Start 754 s, 300 s, format 3. Only hiResRight decides whether the kept tick counts.
        QVERIFY(Dialog().Prepare(3, u"News"_s, media, when, 754, 300, true, false, hiResRight));
        QCOMPARE(Dialog().cbHiRes->isVisibleTo(&Dialog()), hiResRight);
        if (shamsi)
            QCOMPARE(Dialog().mestarttime->text(), u"1403/01/01 23:59:58"_s);
        Dialog().eBitrate->setText(u"1500"_s);
        Dialog().cbSize->setCurrentIndex(1);
        Dialog().cbmapping0->setChecked(true);
        Dialog().cbmapping2->setChecked(true);
        // "010:05" is 10 min 5 s, so the job's SelDur becomes 605 instead of the 300 given to
        // Prepare.
        Dialog().meDuration->setText(u"010:05"_s);

        TConverterJob *job = Dialog().Accept();
        QVERIFY(job);
        QCOMPARE(FQueue->Jobs(), QList<TConverterJob *>{job});
        const TConverterParams &p = job->Params();
        // A hidden "High Res" never changes the job.
        QCOMPARE(p.InputFileName, hiRes && hiResRight ? u"/arc/a.mp4/1.mp4|/arc/2.mp4|"_s : media);
        // The name still reads 005-00: editing the duration after Prepare does not rename the
        // output.
        QCOMPARE(p.OutPutFileName, FDir.filePath(u"out/News_012-34_005-00.mp4"_s));
        // Compared exactly, double spaces too. It holds x264 video and mp3 audio for format 3;
        // size entry 1, which halves each side and rounds down to an even number; a bitrate of
        // 1500 in kbit/s; and one -map per ticked mapping box (0 and 2).
        QCOMPARE(p.Format, u"-vcodec libx264 -acodec mp3  -vf scale=w=trunc(iw/4)*2:h=trunc(ih/4)*2  -b:v 1500k -map 0:0  -map 0:2 "_s);
        QCOMPARE(p.When, when);
        // Seconds as doubles: 754 from Prepare and 605 from the edited duration.
        QCOMPARE(p.SelStart, 754.0);
        QCOMPARE(p.SelDur, 605.0);
        QVERIFY(!p.DeleteJobFile);
        QVERIFY(p.JobFileName.isEmpty());
        // Nothing ticks the queue, so the job is still waiting.
        QCOMPARE(job->StateText(), u"Wait"_s);
    }

    // The marks' loudness shows as the dialog opens: two chunks of a stereo 1 kHz tone at
    // -23 dBFS (-23 LUFS), the range across their joint.
    void loudnessOfTheMarks()
    {
        // Two 6 s chunks in MPEG-TS with mp2 audio. The selection from 3 s for 6 s takes the
        // second half of the first chunk and the first half of the second.
        QStringList chunks;
        for (int k = 1; k <= 2; ++k) {
            chunks << FDir.filePath(u"tone%1.ts"_s.arg(k));
            QProcess ffmpeg;
            ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                        u"aevalsrc=0.0708*sin(2*PI*1000*t)|0.0708*sin(2*PI*1000*t):s=48000:d=6"_s,
                                        u"-c:a"_s, u"mp2"_s, u"-b:a"_s, u"256k"_s, u"-f"_s, u"mpegts"_s, chunks.last()});
            // Needs ffmpeg on the PATH; each chunk gets up to 60 s to be written.
            QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        }
        // Joined with '|' and closed by one more, as every chunk list here is.
        QVERIFY(Dialog().Prepare(3, u"News"_s, chunks.join(u'|') + u'|', QDateTime::currentDateTime(), 3, 6, true,
                                 false, false));
        auto *panel = Dialog().findChild<TLoudnessRangePanel *>(u"LoudnessRange"_s);
        QVERIFY(panel);
        // The result arrives after Prepare returns, so the test polls for up to 30 s until the
        // text carries a LUFS value.
        QTRY_VERIFY_WITH_TIMEOUT(panel->ResultText().contains(u"LUFS"_s), 30000);
        // Integrated loudness must be within 0.5 LU of -23; the panel's text is printed on
        // failure.
        QVERIFY2(std::abs(panel->Result().Integrated + 23.0) < 0.5, qPrintable(panel->ResultText()));
    }

    void badStartTime()
    {
        QVERIFY(Dialog().Prepare(0, u"N"_s, u"/a/1.mpg|"_s, QDateTime::currentDateTime(), 0, 10, true, false, false));
        // A path that does not exist, so the refusal below can only come from the start time.
        Dialog().lFileName->setText(FDir.filePath(u"never.ts"_s));
        // Hour 25 and minute 61 cannot be read as a time. OK must then return no job and show
        // exactly one message.
        Dialog().mestarttime->setText(u"2024/03/01 25:61:00"_s);
        QCOMPARE(Dialog().Accept(), nullptr);
        QCOMPARE(FMessages.size(), 1);
        QVERIFY(FQueue->Jobs().isEmpty());
    }

    // One row per look, named after the look and holding its style sheet.
    void textsShowWholeInEveryLook_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const auto &look : Looks())
            QTest::newRow(qPrintable(look.first)) << look.second;
    }

    void textsShowWholeInEveryLook()
    {
        QFETCH(QString, sheet);
        ApplyLook(sheet);
        // Puts the default look back even when a check fails and returns early.
        auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
        // Rebuilt after the look is applied, so its sizes come from the new style sheet.
        FDialog = std::make_unique<TfConvertDialog>(*FStore, *FQueue);
        QVERIFY(Dialog().Prepare(3, u"News"_s, u"/a/1.mpg|"_s, QDateTime::currentDateTime(), 0, 10,
                                 true, false, true));
        Dialog().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Dialog()));
        SaveShot(&Dialog());

        // Each size shows whole: one more letter after it still changes the picture.
        QComboBox *size = Dialog().cbSize;
        // A clipped text would hide an added letter. If the grab with one more "W" equals the one
        // without it, the entry is cut off. The original text is put back before the check.
        for (int i = 0; i < size->count(); ++i) {
            const QString text = size->itemText(i);
            size->setCurrentIndex(i);
            const QImage shown = size->grab().toImage();
            size->setItemText(i, text + u'W');
            const QImage longer = size->grab().toImage();
            size->setItemText(i, text);
            QVERIFY2(shown != longer, qPrintable(text));
        }
        // The captions and check boxes get the room their texts ask for.
        for (QWidget *w : Dialog().tsLocal->findChildren<QWidget *>()) {
            // Only unnamed labels count as captions; named ones, such as the destination label,
            // hold values and are left out here.
            const bool caption = qobject_cast<QLabel *>(w) && w->objectName().isEmpty();
            if ((caption || qobject_cast<QCheckBox *>(w)) && w->isVisible())
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->property("text").toString()));
        }

        // A long destination leaves the dialog as wide as it was and ends clear of "---".
        const int width = Dialog().width();
        QLabel *destination = Dialog().lFileName;
        destination->setText(u"/srv/archive/exports/2026/December/Channel One Evening News_012-34_005-00.mpg"_s);
        // Lets the layout react to the new text before the width is read.
        QCoreApplication::processEvents();
        QCOMPARE(Dialog().width(), width);
        const QImage label = destination->grab().toImage();
        // Any pixel whose contrast against this background is above 1.5 counts as ink.
        const QColor background = InkOf(label, label.rect()).Background;
        int last = -1;
        // Every column is scanned, so last ends as the rightmost column holding ink. A label with
        // no ink leaves -1 and fails below.
        for (int x = 0; x < label.width(); ++x)
            for (int y = 0; y < label.height(); ++y)
                if (Contrast(label.pixelColor(x, y), background) > 1.5)
                    last = x;
        QVERIFY(last > 0);
        // Both points are mapped into dialog coordinates. The text must end at least 10 px left of
        // BitBtn3's left edge.
        const int gap = Dialog().BitBtn3->mapTo(&Dialog(), QPoint()).x() - destination->mapTo(&Dialog(), QPoint(last, 0)).x();
        QVERIFY2(gap >= 10, qPrintable(u"%1 px before the button"_s.arg(gap)));
    }

    void weekDaysTickWhereClicked_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const auto &look : Looks())
            QTest::newRow(qPrintable(look.first)) << look.second;
    }

    // Two clicks on the boxes of two days, both places read off the screen before the
    // first click, tick exactly those two days: the list does not move under the mouse.
    void weekDaysTickWhereClicked()
    {
        QFETCH(QString, sheet);
        ApplyLook(sheet);
        auto cleanupLook = qScopeGuard([] { ApplyLook(QString()); });
        FDialog = std::make_unique<TfConvertDialog>(*FStore, *FQueue);
        // A live URL with only the server right opens on the server tab alone, with a selection
        // start of -1 and 600 s.
        QVERIFY(Dialog().Prepare(0, u"News"_s, u"http://127.0.0.1:18080/7"_s, QDateTime::currentDateTime(),
                                 -1, 600, false, true, false));
        Dialog().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Dialog()));
        // Clicks the deepest widget under the point, as the mouse would, so whatever is really
        // drawn there gets the click. It fails if nothing is there.
        auto clickAt = [this](const QPoint &inDialog) {
            QWidget *target = Dialog().childAt(inDialog);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&Dialog(), inDialog));
        };
        auto clickTab = [&](QTabWidget *tabs, int index) {
            // The centre of the tab's rectangle on its bar, mapped into the dialog.
            clickAt(tabs->tabBar()->mapTo(&Dialog(), tabs->tabBar()->tabRect(index).center()));
        };
        clickTab(Dialog().PageControl1, Dialog().PageControl1->indexOf(Dialog().tsServer));
        // The third page of pcServer, where the week list must show, as checked next.
        clickTab(Dialog().pcServer, 2);
        QListWidget *week = Dialog().findChild<QListWidget *>(u"cbWeek"_s);
        QVERIFY(week && week->isVisible());
        // A short wait so the list is laid out before positions are read.
        QTest::qWait(50);

        // Where each box is drawn: at the left of its item, as the style places it.
        auto boxOf = [&](int item) {
            const QRect r = week->visualItemRect(week->item(item));
            // The style's focus-frame margin plus one, then half the indicator width, gives the
            // centre of the box on the item's middle row.
            const int margin = week->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, week) + 1;
            const int box = week->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, week);
            return week->viewport()->mapTo(&Dialog(), QPoint(r.left() + margin + box / 2, r.center().y()));
        };
        // Both points are read now, before any click; if the first click moved the list, the
        // second would land on another day. Item 0 is Saturday and item 2 is Monday.
        const QPoint saturday = boxOf(0);
        const QPoint monday = boxOf(2);
        clickAt(saturday);
        QTest::qWait(50);
        clickAt(monday);
        QStringList ticked;
        for (int i = 0; i < week->count(); ++i)
            if (week->item(i)->checkState() == Qt::Checked)
                ticked << week->item(i)->text();
        QCOMPARE(ticked, (QStringList{u"Saturday"_s, u"Monday"_s}));
        // A click on a day's name ticks it as well, and a second one takes it off.
        const QRect friday = week->visualItemRect(week->item(6));
        clickAt(week->viewport()->mapTo(&Dialog(), friday.center()));
        QCOMPARE(week->item(6)->checkState(), Qt::Checked);
        clickAt(week->viewport()->mapTo(&Dialog(), friday.center()));
        QCOMPARE(week->item(6)->checkState(), Qt::Unchecked);
    }

    // Changes two fields, closes with reject, then opens a new dialog on the same store.
    void storedValues()
    {
        Dialog().eBitrate->setText(u"900"_s);
        Dialog().meDuration->setText(u"012:34"_s);
        Dialog().reject(); // closing stores, whatever the result
        // The new dialog is built before the old one is freed, but reject() has already stored the
        // values.
        FDialog = std::make_unique<TfConvertDialog>(*FStore, *FQueue);
        QCOMPARE(Dialog().eBitrate->text(), u"900"_s);
        QCOMPARE(Dialog().DurationText(), u"012:34"_s);
        // 12 min 34 s is 754 seconds.
        QCOMPARE(Dialog().DurationSeconds(), 754);
    }
};

QTEST_MAIN(TestConvertDialog)
#include "tst_convertdialog.moc"
