// The converter window and its job frames on a real queue: frame texts through a job's
// states, "Edit settings", drops, the stored values, and edge snapping.
#include "UConfig.h"
#include "UConverter.h"
#include "UConverterQueue.h"
#include "TestLooks.h"
#include "ULog.h"
#include "URegistry.h"
#include "ufrConverter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The ffmpeg processes this test process started (from /proc: parent id and program name).
static QList<pid_t> FFmpegChildren()
{
    // Scans every numeric entry under /proc and keeps those whose program name is exactly ffmpeg
    // and whose parent is this process. A grandchild is not found.
    QList<pid_t> found;
    // The parent id is read as text from the stat line, so this pid is compared as text too.
    const QByteArray self = QByteArray::number(getpid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        // toInt gives 0 for names such as "self", and a process may be gone before its file opens;
        // both cases are skipped.
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so split after its ")".
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Example: "812 (ffmpeg) S 640 ..." leaves "S", "640", ... after ") ", so item 1 is the
        // parent id.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "ffmpeg" && rest.size() > 1 && rest.at(1) == self)
            found.append(entry.toInt());
    }
    return found;
}

// Clicks the button of the next modal question, as the operator would, and keeps its text.
static void AnswerNextQuestion(QMessageBox::StandardButton answer, QString *text)
{
    // Queued with a zero delay, so it runs inside the event loop of the question opened by the
    // caller's next call. The text pointer must stay valid until then.
    QTimer::singleShot(0, qApp, [answer, text] {
        // Polls until a message box is the active modal widget.
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        *text = box->text();
        QAbstractButton *button = box->button(answer);
        // A real click on the button closes the box with that answer.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    });
}

// Each slot builds its own store, queue and window on the stack, each store under its own name, so
// slots do not share stored values.
class TestConverterWindow : public QObject {
    Q_OBJECT

private:
    // Temporary folder from TESSALY_TEST_TMP. It is also the current folder and holds inputs,
    // outputs, jobs and the config folder.
    QDir FDir;

    // Copy-only job parameters on FDir/in.ts, without a job file. SelDur is -1 unless given.
    TConverterParams Params(const QString &output, double selDur = -1)
    {
        TConverterParams p;
        p.InputFileName = FDir.filePath(u"in.ts"_s);
        p.OutPutFileName = output;
        p.Format = u"-acodec copy -vcodec copy -f mpegts "_s;
        p.SelDur = selDur;
        return p;
    }

private slots:
    void initTestCase()
    {
        FDir.setPath(qEnvironmentVariable("TESSALY_TEST_TMP"));
        FDir.removeRecursively();
        QVERIFY(FDir.mkpath(u"jobs"_s));
        // Made current so relative paths resolve inside FDir, such as the default jobs folder
        // checked in storedValues.
        QVERIFY(QDir::setCurrent(FDir.path()));
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
    }

    void frameFollowsJob()
    {
        TUserStore store(u"TessalyViewer"_s, u"frames"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);

        // Arguments: input, no chunk list, start -1, 300 s, format, output. Adding a job shows the
        // window.
        TConverterJob *plain = window.AddJob(FDir.filePath(u"in.ts"_s), {}, -1, 300, u"-f mp3"_s,
                                             u"/out/a.mp3"_s, false, true);
        QVERIFY(window.isVisible());
        TfrConverter *frame = window.FrameOf(plain);
        QVERIFY(frame);
        // A new frame starts collapsed.
        QCOMPARE(frame->height(), TfrConverter::CollapsedHeight);
        QCOMPARE(frame->lTitle->text(), u"/out/a.mp3"_s);
        QVERIFY(frame->lTitle->toolTip().startsWith(u"InputFileName : "_s));
        QCOMPARE(frame->sbpercent->text(), u"Wait"_s);
        // The bar counts milliseconds, so 300 s gives 300000.
        QCOMPARE(frame->ProgressBar->maximum(), 300000);

        // "Edit settings" moves the end of the job.
        QVERIFY(frame->ApplyDurationText(u"010:00"_s));
        QCOMPARE(plain->MaxMs(), 600000);
        QCOMPARE(frame->ProgressBar->maximum(), 600000);
        QVERIFY(!frame->ApplyDurationText(u"ab:cd"_s));
        QCOMPARE(plain->MaxMs(), 600000);

        // Each click toggles between the two heights; the log shows only when expanded.
        frame->Detail1Click();
        QCOMPARE(frame->height(), TfrConverter::ExpandedHeight);
        QVERIFY(frame->Memo1->isVisibleTo(frame));
        frame->Detail1Click();
        QCOMPARE(frame->height(), TfrConverter::CollapsedHeight);

        // A job file that has gone fails at once: the title names input and output, the
        // log says why, the state button ends on "Fail!".
        TConverterParams fromFile = Params(u"/out/b.ts"_s);
        fromFile.JobFileName = FDir.filePath(u"jobs/gone.ini"_s);
        // Two jobs at a time, so the job-file job can start beside the first.
        queue.SetParallel(2);
        // Added on the queue directly; the window still gets a frame for it, after the first one.
        TConverterJob *failing = queue.AddJob(fromFile, true);
        TfrConverter *failFrame = window.FrameOf(failing);
        QVERIFY(failFrame);
        QCOMPARE(window.Frames(), (QList<TfrConverter *>{frame, failFrame}));
        // A job from a job file is titled "input ; output", not by its output alone.
        QCOMPARE(failFrame->lTitle->text(), fromFile.InputFileName + u" ; /out/b.ts"_s);
        QElapsedTimer clock;
        clock.start();
        // The window's timer is driven by hand every 100 ms until the job shows as failed, for up
        // to 20 s.
        while (failing->Status() != JobFailedShown && clock.elapsed() < 20000) {
            window.TimerTimer();
            QTest::qWait(100);
        }
        QCOMPARE(failFrame->sbpercent->text(), u"Fail!"_s);
        QVERIFY(failFrame->Memo1->toPlainText().contains(u"Job is deleted!"_s));

        // "Delete completed" keeps failed jobs; with delete-finished on, a stopped job's
        // frame goes at the tick that shows its end.
        window.SpeedButton1Click();
        QCOMPARE(window.Frames().size(), 2);
        window.cbDeleteCompleted->setChecked(true);
        plain->Stop();
        // The same clock runs on, so both waits together stay under 40 s.
        while (window.Frames().size() > 1 && clock.elapsed() < 40000) {
            window.TimerTimer();
            QTest::qWait(100);
        }
        QCOMPARE(window.Frames(), QList<TfrConverter *>{failFrame});
    }

    void dropsUseWatchDefinitions()
    {
        const QString watched = FDir.filePath(u"watch"_s);
        QVERIFY(QDir().mkpath(watched + u"/Sub"_s));
        QFile ini(FDir.filePath(u"TConfig.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // One job definition: *.ts under the watched folder becomes .mp4 under "out".
        ini.write(u"[Jobs]\nCount=1\n[Job1]\nJobPath=%1/*.ts\nTargetPath1=%2\nTargetFileType1=.mp4\nFormat1=-f mp4\n"_s
                      .arg(watched, FDir.filePath(u"out"_s))
                      .toUtf8());
        ini.close();
        TConfigFile config;
        QVERIFY(config.Open(ini.fileName()));

        TUserStore store(u"TessalyViewer"_s, u"drops"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);
        window.Init(config, nullptr);
        // The file in a subfolder keeps that subfolder under the target, giving out/Sub/a.mp4.
        // b.txt matches no pattern and adds nothing.
        window.DropFiles({watched + u"/Sub/a.ts"_s, watched + u"/Sub/b.txt"_s});
        QCOMPARE(window.Frames().size(), 1);
        QCOMPARE(window.Frames().constFirst()->lTitle->text(), FDir.filePath(u"out/Sub/a.mp4"_s));
        window.Deinit();
    }

    void storedValues()
    {
        // One empty config, used by both windows.
        TConfigFile config;
        {
            TUserStore store(u"TessalyViewer"_s, u"stored"_s);
            TConverterQueue queue;
            TFConverter window(store, queue);
            window.Init(config, nullptr);
            // Defaults with nothing stored: one job at a time, on top, and a jobs folder inside
            // the current folder.
            QCOMPARE(window.ParallelProcess->value(), 1);
            QVERIFY(window.cbOnTop->isChecked());
            QCOMPARE(queue.JobsFolder(), QDir(QDir::currentPath()).filePath(u"jobs"_s));
            // Each control acts at once: the queue and the window flags change before anything is
            // stored.
            window.ParallelProcess->setValue(3);
            window.cbDeleteCompleted->setChecked(true);
            window.cbOnTop->setChecked(false);
            window.cbCloseWhenNoJobs->setChecked(true);
            QCOMPARE(queue.Parallel(), 3);
            QVERIFY(queue.DeleteFinished());
            QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            window.Deinit();
            // Deinit and then Flush write the values out before the block destroys the window,
            // queue and store.
            store.Flush();
        }
        TUserStore store(u"TessalyViewer"_s, u"stored"_s);
        // Each default passed is the opposite of the expected value, so a key that was never
        // written fails.
        QCOMPARE(store.ReadInteger(u"ParallelProcess"_s, 0), 3);
        QCOMPARE(store.ReadBool(u"cbDeleteCompleted"_s, false), true);
        QCOMPARE(store.ReadBool(u"cbOnTop"_s, true), false);
        QCOMPARE(store.ReadBool(u"cbCloseWhenNoJobs"_s, false), true);
        TConverterQueue queue;
        // A second window on the same store reads the values back and hands them to its new queue.
        TFConverter again(store, queue);
        again.Init(config, nullptr);
        QCOMPARE(again.ParallelProcess->value(), 3);
        QCOMPARE(queue.Parallel(), 3);
        QVERIFY(queue.DeleteFinished());
        QVERIFY(!again.cbOnTop->isChecked());
        QVERIFY(again.cbCloseWhenNoJobs->isChecked());
        again.Deinit();
    }

    void barShowsWholeInEveryLook_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const auto &[name, sheet] : Looks())
            QTest::newRow(qPrintable(name)) << sheet;
    }

    // At its narrowest, in every look: each control of the bottom bar gets the width its
    // text asks for, every tick box says what it does, and the end ones keep off the edges.
    void barShowsWholeInEveryLook()
    {
        QFETCH(QString, sheet);
        ApplyLook(sheet);
        // Puts the default look back even when a check fails.
        const auto restore = qScopeGuard([] { ApplyLook(QString()); });
        TUserStore store(u"TessalyViewer"_s, u"bar"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A width of 1 asks for the narrowest the window allows, so any control that needs more
        // room is squeezed.
        window.resize(1, window.height());
        QCoreApplication::processEvents();
        SaveShot(&window);
        // The two tick boxes mark the bottom bar. Every direct child reaching down to that row or
        // lower is checked.
        const QRect bar = window.cbOnTop->geometry().united(window.cbDeleteCompleted->geometry());
        for (QWidget *w : window.findChildren<QWidget *>()) {
            if (w->parentWidget() != &window || !w->isVisible() || w->geometry().bottom() < bar.top())
                continue;
            const QString name = w->objectName() + u' ' + w->property("text").toString();
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name));
            // geometry().right() is x + width - 1, so right() <= width - 5 leaves at least 4 px at
            // the right, as at the left.
            QVERIFY2(w->geometry().left() >= 4 && w->geometry().right() <= window.width() - 5, qPrintable(name));
            // A tick box says what it does, by its caption or (the one beside "Delete
            // completed", which has none) by its tool tip.
            if (auto *box = qobject_cast<QCheckBox *>(w))
                QVERIFY2(!box->text().isEmpty() || !box->toolTip().isEmpty(), qPrintable(name));
        }
    }

    void snapping_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("expected");
        const QRect main(400, 300, 600, 400); // right edge 1000, bottom 700
        QTest::newRow("free") << QRect(100, 100, 200, 100) << main << QPoint(100, 100);
        // Rows: 9 and 5 px from the screen's left and top snap to 0. A right edge at 1911 snaps to
        // 1920 (x 1720). A right edge at 395 meets main's left at 400, and a top at 705 meets its
        // bottom at 700. 1004 and 296 meet main's right at 1000 and top at 300. At 100 px nothing
        // snaps, and an empty main rect leaves only the screen edges, which (195, 705) is far
        // from.
        QTest::newRow("screen left and top") << QRect(9, 5, 200, 100) << main << QPoint(0, 0);
        QTest::newRow("screen right") << QRect(1711, 110, 200, 100) << main << QPoint(1720, 110);
        QTest::newRow("against main's left and below") << QRect(195, 705, 200, 100) << main << QPoint(200, 700);
        QTest::newRow("beside main's right, aligned tops") << QRect(1004, 296, 200, 100) << main << QPoint(1000, 300);
        QTest::newRow("no main window") << QRect(195, 705, 200, 100) << QRect() << QPoint(195, 705);
    }

    void snapping()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, main);
        QFETCH(QPoint, expected);
        // The screen is fixed at 1920x1080 from the origin.
        QCOMPARE(SnapWindowPosition(window, QRect(0, 0, 1920, 1080), main), expected);
    }

    // Closing the program with a conversion running: the operator is asked; on "Yes" the
    // encoder is stopped and nothing is left under the output's name (nor beside it).
    void closeWithRunningJob()
    {
        const QString input = FDir.filePath(u"long.ts"_s);
        QProcess make;
        // A 20 s test pattern at 160x120, written as MPEG-2 in MPEG-TS.
        make.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s,
                                 u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25:duration=20"_s,
                                 u"-c:v"_s, u"mpeg2video"_s, u"-f"_s, u"mpegts"_s, input});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        QFile in(input);
        QVERIFY(in.open(QIODevice::ReadWrite));
        QVERIFY(in.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        in.close();

        const QString logDir = FDir.filePath(u"closing_log"_s);
        // The program's log goes to logDir until the guard removes it.
        InstallLog(u"TessalyViewer"_s, false, logDir);
        const auto unlog = qScopeGuard([] { RemoveLog(); });
        TUserStore store(u"TessalyViewer"_s, u"closing"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);
        QWidget mainWindow;
        QCOMPARE(window.QueryClose(&mainWindow), true); // nothing runs: no question

        const QString outDir = FDir.filePath(u"closing"_s);
        QVERIFY(QDir().mkpath(outDir));
        // Real-time pace: the job runs for the input's 20 s.
        TConverterJob *job = window.AddJob(input, {}, -1, -1, u"-vcodec libx264 -vf realtime -an"_s,
                                           outDir + u"/closejob.mp4"_s, false, true);
        // One tick starts the job; progress shows that the encoder works, and it must be the only
        // ffmpeg child.
        queue.Tick();
        QTRY_VERIFY_WITH_TIMEOUT(job->ProgressMs() > 0, 15000);
        QCOMPARE(FFmpegChildren().size(), 1);

        QString asked;
        // The answer is set up before QueryClose opens the question.
        AnswerNextQuestion(QMessageBox::No, &asked);
        QCOMPARE(window.QueryClose(&mainWindow), false);
        QVERIFY2(asked.contains(u"Stop them and close?"_s), qPrintable(asked));
        // "No" keeps the program open and the job running.
        QVERIFY(job->IsRunning());

        AnswerNextQuestion(QMessageBox::Yes, &asked);
        QCOMPARE(window.QueryClose(&mainWindow), true);
        // After Shutdown, no ffmpeg child is left, and no output or other file, hidden ones
        // included, remains in the output folder.
        window.Shutdown();
        QVERIFY(!window.isVisible());
        QVERIFY(FFmpegChildren().isEmpty());
        QVERIFY(!QFileInfo::exists(outDir + u"/closejob.mp4"_s));
        QCOMPARE(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Its log says how it ended before the program goes, and so does the program's log.
        QVERIFY2(job->Log().last().startsWith(u"Failed at "_s), qPrintable(job->Log().join(u'\n')));
        QFile log(logDir + u"/tessaly.log"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(u"tessaly.convert: closejob.mp4: Stopped as the program ends; the unfinished output is removed\n"_s),
                 qPrintable(logged));
        QVERIFY2(logged.contains(u"tessaly.convert: closejob.mp4: Failed at "_s), qPrintable(logged));
    }

    // What the window's jobs end with reaches the program's log, as `tessaly jobs` logs it.
    void jobEndsReachTheLog()
    {
        // A 2 s input, so the job below that starts at 5 s has nothing to take.
        const QString input = FDir.filePath(u"short.ts"_s);
        QProcess make;
        make.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s,
                                 u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25:duration=2"_s,
                                 u"-c:v"_s, u"mpeg2video"_s, u"-f"_s, u"mpegts"_s, input});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        QFile in(input);
        QVERIFY(in.open(QIODevice::ReadWrite));
        QVERIFY(in.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        in.close();
        const QString logDir = FDir.filePath(u"done_log"_s);
        InstallLog(u"TessalyViewer"_s, false, logDir);
        const auto unlog = qScopeGuard([] { RemoveLog(); });
        TUserStore store(u"TessalyViewer"_s, u"logged"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);
        TConverterJob *done = window.AddJob(input, {}, -1, -1, u"-c copy -f mpegts"_s,
                                            FDir.filePath(u"logged/done.ts"_s), false, true);
        // Start 5 s for 60 s lies past the 2 s input, so this job ends with "Output is not
        // valid!".
        TConverterJob *failed = window.AddJob(input, {}, 5, 60, u"-c copy -f mpegts"_s,
                                              FDir.filePath(u"logged/failed.ts"_s), false, true);
        // Both jobs run at once.
        queue.SetParallel(2);
        QElapsedTimer clock;
        clock.start();
        while ((done->Status() < JobCompletedShown || failed->Status() < JobCompletedShown) && clock.elapsed() < 30000) {
            window.TimerTimer();
            QTest::qWait(100);
        }
        QCOMPARE(window.FrameOf(done)->sbpercent->text(), u"Done"_s);
        QCOMPARE(window.FrameOf(failed)->sbpercent->text(), u"Fail!"_s);
        QFile log(logDir + u"/tessaly.log"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(u" TessalyViewer [info] tessaly.convert: done.ts: Completed at "_s), qPrintable(logged));
        QVERIFY2(logged.contains(u" TessalyViewer [info] tessaly.convert: failed.ts: Output is not valid!"_s), qPrintable(logged));
        QVERIFY2(!logged.contains(u"Frame="_s), qPrintable(logged));
    }

    // The converter on screen does not keep the program alive once the main window closes.
    void mainWindowCloseEndsProgram()
    {
        TUserStore store(u"TessalyViewer"_s, u"quit"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);
        QWidget mainWindow;
        mainWindow.show();
        window.ShowWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer::singleShot(0, &mainWindow, &QWidget::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(TestConverterWindow)
#include "tst_converterwindow.moc"
