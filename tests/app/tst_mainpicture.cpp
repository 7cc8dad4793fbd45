// What the main picture plays has one owner: after a picture-in-picture swap every command
// that acts on "the main picture" acts on the other session (snapshots, stream menus, the
// logo), and the window ends the program when it closes. Driven as an operator drives it:
// keys where the keyboard sends them, double clicks on the panels, results read from the
// files written and the texts shown.
#include "MainSession.h"
#include "UHealthDayView.h"
#include "UHealthDayWindow.h"
#include "ULoudnessDayView.h"
#include "ULoudnessReadout.h"
#include "WindowProbe.h"
#include "TestDb.h"
#include "TestFiles.h"
#include "UMessages.h"
#include "UVideoPanel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
constexpr int kWaitMs = 30000; // the machine may be busy

bool RunFFmpeg(const QStringList &args)
{
    QProcess p;
    p.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The mean colour of a picture, away from the red clock at its bottom.
QColor MeanColour(const QImage &image)
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height() * 2 / 3; y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}
bool IsBlue(const QColor &c) { return c.blue() > 150 && c.red() < 80; }
bool IsGreen(const QColor &c) { return c.green() > 100 && c.red() < 80 && c.blue() < 80; }

QWidget *ShownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Yesterday from 09:58 to 10:02, "News 24" in ten-second chunks with a tone, under root.
bool MakeYesterday(const QString &root)
{
    const QDate day = QDate::currentDate().addDays(-1);
    const QString run = root + u"/news24/"_s + day.toString(u"yyyyMMdd"_s) + u"/run"_s;
    if (!QDir().mkpath(run))
        return false;
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(run);
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, u"240"_s, u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s, u"-g"_s, u"25"_s, u"-f"_s, u"segment"_s,
                                u"-segment_time"_s, u"10"_s, u"-segment_format"_s, u"mpegts"_s,
                                u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    const QDateTime start(day, QTime(9, 58, 0));
    for (int k = 1; k <= 24; ++k)
        if (!SetLastWrite(run + u"/%1.mpg"_s.arg(k, 5, 10, QChar(u'0')), start.addSecs(10 * k)))
            return false;
    return SetLastWrite(run, start.addSecs(240));
}

QStringList Snapshots(const QString &folder)
{
    return QDir(folder).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name);
}
} // namespace

class TestMainPicture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FDb;
    QString FConfig;
    QStringList FMessages;
    QString FImages;

    // The colour of the channel logo on the tool bar.
    QColor Logo(TMainSession &s) const
    {
        const QPixmap logo = s.Find<QLabel>(u"imgTV"_s)->pixmap();
        return logo.isNull() ? QColor() : MeanColour(logo.toImage());
    }

private slots:
    void cleanupTestCase()
    {
        for (const QString &name : {u"News 24.png"_s, u"Channel One.png"_s})
            QFile::remove(FImages + u'/' + name);
        QDir().rmdir(FImages);
    }

    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        qputenv("XDG_STATE_HOME", FDir.filePath(u"state"_s).toUtf8());
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
        FDb = FDir.filePath(u"demo.db"_s);
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(FDb, true, &error), qPrintable(error));
        // Two "live" channels that are files: a green one with two sound tracks, a blue
        // one with one.
        const QString green = FDir.filePath(u"green.ts"_s);
        QVERIFY(RunFFmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=0x00a000:size=160x120:rate=25:duration=120"_s,
                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=120"_s,
                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=880:duration=120"_s,
                           u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s,
                           u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s, u"-f"_s, u"mpegts"_s, green}));
        const QString blue = FDir.filePath(u"blue.ts"_s);
        QVERIFY(RunFFmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=blue:size=160x120:rate=25:duration=120"_s,
                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=120"_s,
                           u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s, u"-f"_s, u"mpegts"_s, blue}));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setup"_s);
            db.setDatabaseName(FDb);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(u"update channels set Url=? where Name=?"_s));
            for (const auto &[url, name] : {std::pair{green, u"News 24"_s}, std::pair{blue, u"Channel One"_s}}) {
                q.addBindValue(url);
                q.addBindValue(name);
                QVERIFY(q.exec());
            }
        }
        QSqlDatabase::removeDatabase(u"setup"_s);
        // The channels' logos beside the program, in the channels' colours.
        FImages = QDir(QCoreApplication::applicationDirPath()).filePath(u"Images"_s);
        QVERIFY(QDir().mkpath(FImages));
        for (const auto &[name, colour] : {std::pair{u"News 24"_s, QColor(0, 160, 0)}, std::pair{u"Channel One"_s, QColor(Qt::blue)}}) {
            QImage logo(30, 22, QImage::Format_RGB32);
            logo.fill(colour);
            QVERIFY(logo.save(FImages + u'/' + name + u".png"_s));
        }
        FConfig = FDir.filePath(u"TConfig.ini"_s);
        QFile ini(FConfig);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nProvider Name=sqlite\nDBServer=" + FDb.toUtf8() + "\nSnapshotPath="
                  + FDir.filePath(u"snaps"_s).toUtf8() + "\n");
    }

    // Ctrl+S saves the picture that fills the area, under the name asked then, before and
    // after a swap and after swapping back; the stream menus list the main picture's
    // streams.
    void commandsFollowTheMainPictureAcrossSwaps()
    {
        {
            TUserStore seed(u"TessalyViewer"_s, u"swap"_s);
            seed.WriteString(u"DefaultTV"_s, u"News 24"_s); // starts live at once
            seed.Flush();
        }
        TMainSession s(FConfig, u"swap"_s, {u"TessalyViewer"_s, u"swap"_s});
        QVERIFY(s.Start());
        auto *pgm1 = s.Find<TVideoPanel>(u"PGM1"_s);
        auto *pgm2 = s.Find<TVideoPanel>(u"PGM2"_s);
        QTRY_VERIFY_WITH_TIMEOUT(IsGreen(MeanColour(pgm1->frame())), kWaitMs);
        QMenu *audio = s.Find<QMenu>(u"miAudio"_s);
        QTRY_COMPARE_WITH_TIMEOUT(audio->actions().size(), 2, kWaitMs);
        QVERIFY(audio->isEnabled());

        // The blue channel in the picture-in-picture.
        auto *cbTV = s.Find<QComboBox>(u"cbTV"_s);
        QVERIFY(cbTV->findText(u"Channel One"_s) >= 0);
        cbTV->setCurrentIndex(cbTV->findText(u"Channel One"_s));
        QTRY_VERIFY(s.Action(u"acPlayPIP"_s)->isEnabled());
        Press(QKeySequence(u"Alt+I"_s));
        QTRY_VERIFY_WITH_TIMEOUT(pgm2->isVisible() && IsBlue(MeanColour(pgm2->frame())), kWaitMs);

        const QString snaps = FDir.filePath(u"snaps"_s);
        const int before = Snapshots(snaps).size();
        Press(QKeySequence(u"Ctrl+S"_s));
        QTRY_COMPARE_WITH_TIMEOUT(Snapshots(snaps).size(), before + 1, kWaitMs);
        QVERIFY(IsGreen(MeanColour(QImage(snaps + u'/' + Snapshots(snaps).last()))));

        // Swapped: the blue picture fills the area.
        QTest::mouseDClick(pgm2, Qt::LeftButton, {}, pgm2->rect().center());
        QWidget *area = pgm1->parentWidget();
        QTRY_COMPARE_WITH_TIMEOUT(pgm2->geometry(), area->rect(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(audio->actions().size(), 1, kWaitMs); // one sound track: no choice
        QVERIFY(!audio->isEnabled());
        // The loudness beside the meters is the new main picture's (the PIP plays silent).
        auto *loudness = s.Find<TLoudnessReadout>(u"LoudnessReadout"_s);
        QTRY_VERIFY_WITH_TIMEOUT(loudness->ShortTermText() != u"--"_s, kWaitMs);
        QTRY_COMPARE(cbTV->currentText(), u"Channel One"_s);
        QVERIFY(IsBlue(Logo(s)));
        QTest::qWait(50); // a new name: the automatic names count milliseconds
        Press(QKeySequence(u"Ctrl+S"_s));
        QTRY_COMPARE_WITH_TIMEOUT(Snapshots(snaps).size(), before + 2, kWaitMs);
        const QString afterSwap = Snapshots(snaps).last();
        QVERIFY2(IsBlue(MeanColour(QImage(snaps + u'/' + afterSwap))), qPrintable(afterSwap));

        // Back again: the green one, under the new name; nothing older comes back.
        QTest::mouseDClick(pgm1, Qt::LeftButton, {}, pgm1->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(pgm1->geometry(), area->rect(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(audio->actions().size(), 2, kWaitMs);
        QTRY_COMPARE(cbTV->currentText(), u"News 24"_s);
        QVERIFY(IsGreen(Logo(s)));
        QTest::qWait(50);
        Press(QKeySequence(u"Ctrl+S"_s));
        QTRY_COMPARE_WITH_TIMEOUT(Snapshots(snaps).size(), before + 3, kWaitMs);
        const QString third = Snapshots(snaps).last();
        QVERIFY(third != afterSwap);
        QVERIFY(IsGreen(MeanColour(QImage(snaps + u'/' + third))));
        QTest::qWait(500);
        QCOMPARE(Snapshots(snaps).size(), before + 3);
        QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join(u'\n')));
        s.Main.close();
    }

    // A key whose press went to a dialog is released in the window: the window's controls
    // never see that release (the Enter that closed a dialog is nobody's key here).
    void aReleaseBelongsToTheWidgetThatSawThePress()
    {
        TMainSession s(FConfig, u"keys"_s, {u"TessalyViewer"_s, u"keys"_s});
        QVERIFY(s.Start());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(focus->window() == &s.Main);
        int releases = 0;
        struct TSpy : QObject {
            int &Count;
            explicit TSpy(int &count) : Count(count) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                Count += e->type() == QEvent::KeyRelease;
                return false;
            }
        } spy(releases);
        focus->installEventFilter(&spy);
        // A dialog takes the press; the release reaches the window, where the focus is back.
        QDialog dialog(&s.Main);
        auto *name = new QLineEdit(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        dialog.close();
        s.Main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.Main));
        QCOMPARE(QApplication::focusWidget(), focus);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(releases, 0);
        // Pressed and released here: seen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(releases, 1);
        s.Main.close();
    }

    // No stored channel: the panel says what to do instead of staying black.
    void aFirstStartSaysWhatToDo()
    {
        TMainSession s(FConfig, u"first"_s, {u"TessalyViewer"_s, u"first"_s});
        QVERIFY(s.Start());
        auto *hint = s.Find<QLabel>(u"lStartHint"_s);
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(hint->text().startsWith(u"Choose a channel"_s));
        QCOMPARE(hint->parentWidget(), s.Find<QWidget>(u"PGM1"_s));
        // Once something plays it goes.
        auto *cbTV = s.Find<QComboBox>(u"cbTV"_s);
        cbTV->setCurrentIndex(cbTV->findText(u"News 24"_s));
        Press(QKeySequence(u"Alt+L"_s));
        QTRY_VERIFY(!hint->isVisible());
        s.Main.close();
    }

    // Closing the main window closes the program's other windows too (the converter), so
    // that the program ends.
    // The day at a glance and the loudness of the day: a click plays that channel at that
    // moment in the main picture; the loudness figures beside the meters read "--" then.
    void theDayWindowsPlayWhereTheyAreClicked()
    {
        QVERIFY(MakeYesterday(FDir.filePath(u"archive"_s)));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"day"_s);
            db.setDatabaseName(FDb);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(u"update channels set Record=? where Name='News 24'"_s));
            q.addBindValue(FDir.filePath(u"archive/news24/#Date"_s));
            QVERIFY(q.exec());
        }
        QSqlDatabase::removeDatabase(u"day"_s);
        const QDate yesterday = QDate::currentDate().addDays(-1);
        TMainSession s(FConfig, u"day"_s, {u"TessalyViewer"_s, u"day"_s});
        QVERIFY(s.Start());
        QCOMPARE(s.Find<TLoudnessReadout>(u"LoudnessReadout"_s)->IntegratedText(), u"--"_s);

        Press(QKeySequence(u"Ctrl+Shift+H"_s));
        auto *health = qobject_cast<THealthDayWindow *>(ShownWindow(u"fHealthDay"_s));
        QVERIFY(health);
        health->findChild<QDateEdit *>()->setDate(yesterday);
        QTRY_VERIFY_WITH_TIMEOUT(health->Complete(), kWaitMs);
        THealthDayView *view = health->View();
        int row = -1;
        for (int i = 0; i < view->Rows().size(); ++i)
            if (view->Rows().at(i).Channel == u"News 24"_s)
                row = i;
        QVERIFY(row >= 0);
        const int y = THealthDayView::RowTop(row) + THealthDayView::TitleHeight + THealthDayView::BarHeight / 2;
        const QDateTime aim(yesterday, QTime(10, 0, 0));
        int x = THealthDayView::NameWidth;
        while (x < view->width() && view->MomentAt({x, y}) < aim)
            ++x;
        QTest::mouseClick(view, Qt::LeftButton, {}, {x, y});
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(ClockShown(s).secsTo(aim)) < 120, kWaitMs);
        QCOMPARE(s.Find<QComboBox>(u"cbTV"_s)->currentText(), u"News 24"_s);
        health->close();
        s.Main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.Main));

        // The loudness of the day of the channel now chosen: a click at 09:59 plays there.
        Press(QKeySequence(u"Ctrl+Shift+L"_s));
        QWidget *loudness = ShownWindow(u"fLoudnessDay"_s);
        QVERIFY(loudness);
        auto *plot = loudness->findChild<TLoudnessDayView *>();
        QTRY_VERIFY_WITH_TIMEOUT(!plot->Measuring(), kWaitMs);
        const QDateTime earlier(yesterday, QTime(9, 59, 0));
        int px = 0;
        while (px < plot->width() && (!plot->MomentAt(px).isValid() || plot->MomentAt(px) < earlier))
            ++px;
        QTest::mouseClick(plot, Qt::LeftButton, {}, {px, plot->height() / 2});
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(ClockShown(s).secsTo(earlier)) < 100, kWaitMs);
        QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join(u'\n')));
        s.Main.close();
    }

    void closingTheMainWindowEndsTheProgram()
    {
        TMainSession s(FConfig, u"close"_s, {u"TessalyViewer"_s, u"close"_s});
        QVERIFY(s.Start());
        Press(QKeySequence(u"Ctrl+Alt+E"_s));
        QWidget *converter = nullptr;
        QTRY_VERIFY((converter = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == u"FConverter"_s && w->isVisible())
                    return w;
            return static_cast<QWidget *>(nullptr);
        }()) != nullptr);
        s.Main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.Main));
        Press(QKeySequence(u"Alt+F4"_s));
        QTRY_VERIFY(!s.Main.isVisible());
        QVERIFY(!converter->isVisible());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }
};

QTEST_MAIN(TestMainPicture)
#include "tst_mainpicture.moc"
