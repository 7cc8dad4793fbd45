// The converter window and its job frames on a real queue: frame texts through a job's
// states, "Edit settings", drops, the stored values, and edge snapping.
#include "UConfig.h"
#include "UConverter.h"
#include "UConverterQueue.h"
#include "URegistry.h"
#include "ufrConverter.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestConverterWindow : public QObject {
    Q_OBJECT

private:
    QDir FDir;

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
        QVERIFY(QDir::setCurrent(FDir.path()));
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
    }

    void frameFollowsJob()
    {
        TUserStore store(u"TessalyViewer"_s, u"frames"_s);
        TConverterQueue queue;
        TFConverter window(store, queue);

        TConverterJob *plain = window.AddJob(FDir.filePath(u"in.ts"_s), {}, -1, 300, u"-f mp3"_s,
                                             u"/out/a.mp3"_s, false, true);
        QVERIFY(window.isVisible());
        TfrConverter *frame = window.FrameOf(plain);
        QVERIFY(frame);
        QCOMPARE(frame->height(), TfrConverter::CollapsedHeight);
        QCOMPARE(frame->lTitle->text(), u"/out/a.mp3"_s);
        QVERIFY(frame->lTitle->toolTip().startsWith(u"InputFileName : "_s));
        QCOMPARE(frame->sbpercent->text(), u"Wait"_s);
        QCOMPARE(frame->ProgressBar->maximum(), 300000);

        // "Edit settings" moves the end of the job.
        QVERIFY(frame->ApplyDurationText(u"010:00"_s));
        QCOMPARE(plain->MaxMs(), 600000);
        QCOMPARE(frame->ProgressBar->maximum(), 600000);
        QVERIFY(!frame->ApplyDurationText(u"ab:cd"_s));
        QCOMPARE(plain->MaxMs(), 600000);

        frame->Detail1Click();
        QCOMPARE(frame->height(), TfrConverter::ExpandedHeight);
        QVERIFY(frame->Memo1->isVisibleTo(frame));
        frame->Detail1Click();
        QCOMPARE(frame->height(), TfrConverter::CollapsedHeight);

        // A job file that has gone fails at once: the title names input and output, the
        // log says why, the state button ends on "Fail!".
        TConverterParams fromFile = Params(u"/out/b.ts"_s);
        fromFile.JobFileName = FDir.filePath(u"jobs/gone.ini"_s);
        queue.SetParallel(2);
        TConverterJob *failing = queue.AddJob(fromFile, true);
        TfrConverter *failFrame = window.FrameOf(failing);
        QVERIFY(failFrame);
        QCOMPARE(window.Frames(), (QList<TfrConverter *>{frame, failFrame}));
        QCOMPARE(failFrame->lTitle->text(), fromFile.InputFileName + u" ; /out/b.ts"_s);
        QElapsedTimer clock;
        clock.start();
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
        window.DropFiles({watched + u"/Sub/a.ts"_s, watched + u"/Sub/b.txt"_s});
        QCOMPARE(window.Frames().size(), 1);
        QCOMPARE(window.Frames().constFirst()->lTitle->text(), FDir.filePath(u"out/Sub/a.mp4"_s));
        window.Deinit();
    }

    void storedValues()
    {
        TConfigFile config;
        {
            TUserStore store(u"TessalyViewer"_s, u"stored"_s);
            TConverterQueue queue;
            TFConverter window(store, queue);
            window.Init(config, nullptr);
            QCOMPARE(window.ParallelProcess->value(), 1);
            QVERIFY(window.cbOnTop->isChecked());
            QCOMPARE(queue.JobsFolder(), QDir(QDir::currentPath()).filePath(u"jobs"_s));
            window.ParallelProcess->setValue(3);
            window.cbDeleteCompleted->setChecked(true);
            window.cbOnTop->setChecked(false);
            window.cbCloseWhenNoJobs->setChecked(true);
            QCOMPARE(queue.Parallel(), 3);
            QVERIFY(queue.DeleteFinished());
            QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            window.Deinit();
            store.Flush();
        }
        TUserStore store(u"TessalyViewer"_s, u"stored"_s);
        QCOMPARE(store.ReadInteger(u"ParallelProcess"_s, 0), 3);
        QCOMPARE(store.ReadBool(u"cbDeleteCompleted"_s, false), true);
        QCOMPARE(store.ReadBool(u"cbOnTop"_s, true), false);
        QCOMPARE(store.ReadBool(u"cbCloseWhenNoJobs"_s, false), true);
        TConverterQueue queue;
        TFConverter again(store, queue);
        again.Init(config, nullptr);
        QCOMPARE(again.ParallelProcess->value(), 3);
        QCOMPARE(queue.Parallel(), 3);
        QVERIFY(queue.DeleteFinished());
        QVERIFY(!again.cbOnTop->isChecked());
        QVERIFY(again.cbCloseWhenNoJobs->isChecked());
        again.Deinit();
    }

    void snapping_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("expected");
        const QRect main(400, 300, 600, 400); // right edge 1000, bottom 700
        QTest::newRow("free") << QRect(100, 100, 200, 100) << main << QPoint(100, 100);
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
        QCOMPARE(SnapWindowPosition(window, QRect(0, 0, 1920, 1080), main), expected);
    }
};

QTEST_MAIN(TestConverterWindow)
#include "tst_converterwindow.moc"
