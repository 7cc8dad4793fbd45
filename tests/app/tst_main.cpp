// The main window started for real: configuration, SQLite database, login, channels,
// access levels, the About list, the mode button, key preview, and what closing writes.
#include "Common.h"
#include "TestDb.h"
#include "UAbout.h"
#include "UDMCommon.h"
#include "ULogin.h"
#include "ULoginCore.h"
#include "UApplication.h"
#include "UChannelBox.h"
#include "UDateEntry.h"
#include "MainSession.h"
#include "WindowProbe.h"
#include "UMain.h"
#include "UPlayerSession.h"
#include "UPersonsShotPage.h"
#include "uPersonDefine.h"
#include "TestFiles.h"
#include "UVideoPanel.h"
#include "UMessages.h"
#include "UMpvPlayer.h"
#include "UMyTrackBar.h"
#include "URegistry.h"
#include "UStyleMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimeEdit>
#include <QClipboard>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// One viewer session: the windows of the program entry over a temporary configuration.
struct TSession : TMainSession {
    TSession(const QString &configPath, const QStringList &args)
        : TMainSession(configPath, args.size() > 1 ? args.at(1) : QString(), args)
    {
    }
};

// Reads the Extract dialog's pages and options while a command shows it, then closes it
// with Escape.
struct TExtractProbe {
    bool Seen = false, Local = false, Server = false, HiRes = false;
    QTimer Poll;
    TExtractProbe()
    {
        QObject::connect(&Poll, &QTimer::timeout, &Poll, [this] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != u"fConvertDialog"_s)
                return;
            Poll.stop();
            auto *pages = dialog->findChild<QTabWidget *>(u"PageControl1"_s);
            Local = pages->isTabVisible(pages->indexOf(dialog->findChild<QWidget *>(u"tsLocal"_s)));
            Server = pages->isTabVisible(pages->indexOf(dialog->findChild<QWidget *>(u"tsServer"_s)));
            HiRes = dialog->findChild<QCheckBox *>(u"cbHiRes"_s)->isVisibleTo(dialog);
            Seen = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        Poll.start(20);
    }
};
} // namespace

class TestMain : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FDb;
    QString FConfig;
    QStringList FMessages;

    QStringList LogRows()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(FDb);
        db.open();
        QStringList rows;
        {
            QSqlQuery q(u"select UserID, Computer, CName, Action from T_Log order by 1"_s, db);
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(u'|');
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"check"_s);
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        FDb = FDir.filePath(u"demo.db"_s);
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(FDb, true, &error), qPrintable(error));
        FConfig = FDir.filePath(u"TConfig.ini"_s);
        QFile ini(FConfig);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nProvider Name=sqlite\nDBServer=" + FDb.toUtf8() + "\nSnapshotPath="
                  + FDir.filePath(u"snaps"_s).toUtf8() + "\n");
        ini.close();
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
    }

    void startsLogsInAndWritesTheSessionOnClose()
    {
        {
            TUserStore seed(u"TessalyViewer"_s, u"demo"_s);
            seed.WriteString(u"DefaultTV"_s, u"News 24"_s);
            seed.Flush();
        }
        FMessages.clear();
        TSession s(FConfig, {u"TessalyViewer"_s, u"demo"_s, u"demo"_s});
        AnswerLogin(s.Login, 1);
        QVERIFY(s.Main.init());
        QVERIFY(FMessages.isEmpty());
        QCOMPARE(s.Login.UserID, 1);
        QVERIFY(s.Main.windowTitle().startsWith(u"Varnholt Viewer Version "_s));
        QVERIFY(QFileInfo(FDir.filePath(u"snaps"_s)).isDir());

        // The user's channels, sorted, the stored one selected.
        auto *cbTV = s.Find<QComboBox>(u"cbTV"_s);
        QStringList names;
        for (int i = 0; i < cbTV->count(); ++i)
            names << cbTV->itemText(i);
        QCOMPARE(names, (QStringList{u"Channel One"_s, u"News 24"_s, u"Radio Tessaly"_s}));
        QCOMPARE(cbTV->currentText(), u"News 24"_s);
        QCOMPARE(cbTV->currentData().toInt(), 2);

        // Access levels EPG 2, PPG 1, Shot 2, seen in the commands they gate: EPG 2 shows
        // and edits, PPG 1 only shows.
        for (const QString &name : {u"acShowEPG"_s, u"acEditEPG"_s, u"acNewEPG"_s, u"acShowPPG"_s, u"acShowPersonsShot"_s})
            QVERIFY2(s.Action(name)->isEnabled(), qPrintable(name));
        for (const QString &name : {u"acEditPPG"_s, u"acNewPPG"_s}) {
            QVERIFY2(!s.Action(name)->isEnabled(), qPrintable(name));
            QVERIFY(s.Action(name)->toolTip() != u"Not available yet"_s);
        }
        // Every command of the table is built, except the two that have no command by
        // design: only they say they are not available.
        QStringList notAvailable;
        for (const QAction *a : s.Main.findChildren<QAction *>(Qt::FindDirectChildrenOnly))
            if (a->toolTip() == u"Not available yet"_s)
                notAvailable << a->objectName();
        QCOMPARE(notAvailable, (QStringList{u"acCompareEPGs"_s, u"acDefinePersons"_s}));
        // The picture-in-picture waits for a main picture.
        QVERIFY(!s.Action(u"acPlayPIP"_s)->isEnabled());
        QCOMPARE(s.Action(u"acPlayPIP"_s)->toolTip(), u"Picture in picture"_s);

        QCOMPARE(s.Find<QSlider>(u"tbspeed"_s)->minimum(), -5);
        QCOMPARE(s.Find<QSlider>(u"tbspeed"_s)->maximum(), 7);

        // The date-time entry starts at the corrected now.
        auto *medate = s.Find<QLineEdit>(u"medate"_s);
        QCOMPARE(medate->text().size(), 19);
        QCOMPARE(medate->text().left(10), QDate::currentDate().toString(u"yyyy/MM/dd"_s));

        s.Main.show();
        s.Main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.Main));
        QTRY_VERIFY(QApplication::focusWidget());
        // Shown with a stored channel, the window starts that channel live.
        QTRY_COMPARE(LabelText(s, u"LTVCaption"_s), u"News 24\nLive"_s);

        // "Export to Excel" only while the EPG page shows (EPG level 2 here); the timeline
        // for any EPG level.
        QTRY_VERIFY(s.Action(u"acShowInTimeLine"_s)->isEnabled());
        QVERIFY(!s.Action(u"acExport2Excel"_s)->isEnabled());
        Press(QKeySequence(u"Alt+E"_s));
        QVERIFY(s.Find(u"tsEPG"_s)->isVisible());
        QTRY_VERIFY(s.Action(u"acExport2Excel"_s)->isEnabled());
        QVERIFY(Activate(s));
        Press(QKeySequence(u"Alt+H"_s));
        QVERIFY(!s.Find(u"pc"_s)->isVisible());
        QTRY_VERIFY(!s.Action(u"acExport2Excel"_s)->isEnabled());

        // "Rec" without an archive says so and stays live.
        FMessages.clear();
        QVERIFY(Activate(s));
        Press(QKeySequence(u"Alt+R"_s));
        QCOMPARE(FMessages.size(), 1);
        QVERIFY2(FMessages.first().startsWith(u"Directory does not exist!\r\n"_s), qPrintable(FMessages.first()));
        QCOMPARE(s.Action(u"acLive"_s)->isChecked(), true);
        QCOMPARE(ModeShown(s), u"Live"_s);
        QCOMPARE(LabelText(s, u"LTVCaption"_s), u"News 24\nLive"_s);

        // The window sees its shortcuts before the focused edit does.
        QTRY_VERIFY(s.Action(u"ac10SecForward"_s)->isEnabled()); // something is playing
        QTest::mouseClick(medate, Qt::LeftButton, {}, medate->rect().center());
        QCOMPARE(QApplication::focusWidget(), medate);
        QSignalSpy back(s.Action(u"ac10SecondBackward"_s), &QAction::triggered);
        QSignalSpy forward(s.Action(u"ac10SecForward"_s), &QAction::triggered);
        Press(QKeySequence(u"Ctrl+,"_s));
        Press(QKeySequence(u"Ctrl+."_s));
        QCOMPARE(back.count(), 1);
        QCOMPARE(forward.count(), 1);

        // The channel's rights, as Extract shows them: News 24 may be recorded here and in
        // high resolution, not on the server.
        {
            TExtractProbe extract;
            QVERIFY(Activate(s));
            Press(QKeySequence(u"Ctrl+1"_s));
            QTRY_VERIFY(extract.Seen);
            QVERIFY(extract.Local);
            QVERIFY(!extract.Server);
            QVERIFY(extract.HiRes);
        }

        s.Main.close();
        TUserStore after(u"TessalyViewer"_s, u"demo"_s);
        QCOMPARE(after.ReadString(u"DefaultTV"_s, QString()), u"News 24"_s);
        QCOMPARE(after.ReadInteger(u"fmain.SoundLevel.Position"_s, -1), 100);
        // The side panel's designed width, or what its pages need to show their columns whole.
        QVERIFY(after.ReadInteger(u"pc.Width"_s, -1) >= 327);
        QCOMPARE(after.ReadInteger(u"PVW.Width"_s, -1), 200);
        QVERIFY(after.ValueExists(u"fmain.Top"_s));
        QCOMPARE(after.ReadInteger(u"fmain.WindowState"_s, -1), 0);
        QCOMPARE(after.ReadString(u"ActivePage"_s, u"x"_s), QString());
        QCOMPARE(after.ReadString(u"fConvertDialog.meDuration.EditText"_s, QString()), u"001:00"_s);
        QCOMPARE(after.ReadBool(u"AlwaysOnTop"_s, true), false);
        QCOMPARE(after.ReadString(u"UserName"_s, QString()), u"demo"_s);
        QVERIFY(after.ReadBytes(u"PassWord"_s, {}) != "demo"); // never in the clear
        const QString me = ComputerName();
        QCOMPARE(LogRows(), (QStringList{u"1|"_s + me + u"||Login"_s, u"1|"_s + me + u"|News 24|Live"_s,
                                         u"1|"_s + me + u"||LogOut"_s}));
    }

    // F1 lists the window's commands with the convert ones under one heading.
    void aboutListsTheConvertActionsUnderOneHeading()
    {
        TSession s(FConfig, {u"TessalyViewer"_s});
        QVERIFY(s.Start());
        int actions = 0;
        for (const QAction *a : s.Main.findChildren<QAction *>(Qt::FindDirectChildrenOnly))
            actions += a->objectName().startsWith(u"ac"_s);
        QStringList rows;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &s.About, [&] {
            if (!s.About.isVisible())
                return;
            poll.stop();
            QTableWidget *vle = s.About.vle();
            for (int r = 0; r < vle->rowCount(); ++r)
                rows << vle->item(r, 0)->text() + u'|' + vle->item(r, 1)->text();
            QTest::keyClick(&s.About, Qt::Key_Escape);
        });
        poll.start(20);
        Press(QKeySequence(u"F1"_s));
        QVERIFY(!s.About.isVisible());
        QCOMPARE(rows.size(), actions + 2);
        QCOMPARE(rows.at(0), u"Convert|"_s);
        QCOMPARE(rows.at(1), u"      Extract Video|Ctrl+1"_s);
        QVERIFY(rows.at(5).endsWith(u"|Ctrl+5"_s));
        QVERIFY(rows.at(6).startsWith(u"|"_s)); // the actions without a category
        QCOMPARE(rows.at(7), u"      Show Converter Form|Ctrl+Alt+E"_s);
        QCOMPARE(rows.filter(QRegularExpression(u"^Convert\\|"_s)).size(), 1);
        s.Main.close();
    }

    void wrongCommandLineLoginCostsATry()
    {
        const int before = LogRows().size();
        FMessages.clear();
        TSession s(FConfig, {u"TessalyViewer"_s, u"demo"_s, u"' or '1'='1"_s});
        // Two more wrong tries end the session.
        AnswerLogin(s.Login, 2, u"demo"_s, u"wrong"_s);
        QVERIFY(!s.Main.init());
        QCOMPARE(FMessages, QStringList(3, u"UserName or Password is incorrect!."_s));
        QCOMPARE(LogRows().size(), before);
        s.Main.close(); // nothing is written for a session that never started
        QCOMPARE(LogRows().size(), before);
    }

    void otherUserSeesOwnChannelsAndLevels()
    {
        TSession s(FConfig, {u"TessalyViewer"_s});
        AnswerLogin(s.Login, 1, u"operator"_s, u"operator"_s);
        QVERIFY(s.Main.init());
        auto *cbTV = s.Find<QComboBox>(u"cbTV"_s);
        QCOMPARE(cbTV->count(), 2);
        QCOMPARE(cbTV->currentIndex(), -1); // nothing stored for this store
        // EPG 1: the guide shows but cannot be edited; PPG 0 and Shot 0: nothing.
        QVERIFY(s.Action(u"acShowEPG"_s)->isEnabled());
        QVERIFY(s.Action(u"acShowInTimeLine"_s)->isEnabled());
        for (const QString &name : {u"acEditEPG"_s, u"acNewEPG"_s, u"acShowPPG"_s, u"acShowPersonsShot"_s,
                                    u"acAssignePerson"_s})
            QVERIFY2(!s.Action(name)->isEnabled(), qPrintable(name));
        s.Main.close();
    }

    // An error inside a command is shown, and the program goes on in the state it was in.
    void aBadMomentIsShownAndChangesNothing()
    {
        TSession s(FConfig, {u"TessalyViewer"_s});
        QVERIFY(s.Start());
        QVERIFY(ChooseChannel(s, u"News 24"_s));
        const QString caption = LabelText(s, u"LTVCaption"_s);
        FMessages.clear();
        TypeMoment(s, u"2026/12/12 10:00:0"_s); // one digit short
        QVERIFY(s.Find<QLineEdit>(u"medate"_s)->text().startsWith(u"2026/12/12 10:00:0"_s));
        Press(QKeySequence(Qt::Key_Return));
        QCOMPARE(FMessages.size(), 1);
        QVERIFY2(FMessages.first().contains(u"is not a valid date and time"_s), qPrintable(FMessages.first()));
        QVERIFY(s.Main.isVisible());
        QVERIFY(s.Action(u"acLive"_s)->isChecked());
        QCOMPARE(ModeShown(s), u"Live"_s);
        QCOMPARE(LabelText(s, u"LTVCaption"_s), caption);
        s.Main.close();
    }

    // The stored volume and mute reach the player; Ctrl+C copies the selected text of a
    // field, and the played source's address only without a selection.
    void theStoredMuteAndCopyStayWithTheOperator()
    {
        {
            TUserStore seed(u"TessalyViewer"_s, u"mute"_s);
            seed.WriteBool(u"cbMuteAudio"_s, true);
            seed.WriteInteger(u"fmain.SoundLevel.Position"_s, 40);
            seed.Flush();
        }
        TSession s(FConfig, {u"TessalyViewer"_s, u"mute"_s});
        QVERIFY(s.Start());
        // The bar shows what the player was given.
        QTRY_VERIFY(s.Find<QCheckBox>(u"cbMuteAudio"_s)->isChecked());
        QTRY_COMPARE(LabelText(s, u"lVolume"_s), u"40"_s);
        QCOMPARE(s.Find<QSlider>(u"SoundLevel"_s)->value(), 40);

        QVERIFY(ChooseChannel(s, u"Radio Tessaly"_s));
        Press(QKeySequence(u"Alt+L"_s));
        QTRY_VERIFY(s.Action(u"acCopyLink2ClipBrd"_s)->isEnabled());
        // The player kept the stored values when it started playing.
        QVERIFY(s.Find<QCheckBox>(u"cbMuteAudio"_s)->isChecked());
        QCOMPARE(LabelText(s, u"lVolume"_s), u"40"_s);
        QCOMPARE(CopiedLink(s), u"http://127.0.0.1:18080/3"_s);

        QSignalSpy copyLink(s.Action(u"acCopyLink2ClipBrd"_s), &QAction::triggered);
        auto *medate = s.Find<QLineEdit>(u"medate"_s);
        QTest::mouseClick(medate, Qt::LeftButton, {}, medate->rect().center());
        Press(QKeySequence::SelectAll);
        QVERIFY(medate->hasSelectedText());
        QGuiApplication::clipboard()->clear();
        Press(QKeySequence(u"Ctrl+C"_s));
        QCOMPARE(copyLink.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), medate->text());
        s.Main.close();
    }

    void autoLoginPressesOkByItself()
    {
        {
            TUserStore seed(u"TessalyViewer"_s, u"auto"_s);
            seed.WriteString(u"UserName"_s, u"O'Neil"_s);
            seed.WriteBytes(u"PassWord"_s, ScramblePassword("o'neil pass"));
            seed.WriteBool(u"AutoLogin"_s, true);
            seed.Flush();
        }
        TSession s(FConfig, {u"TessalyViewer"_s, u"auto"_s});
        QCOMPARE(s.Login.EUserName->text(), u"O'Neil"_s);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(s.Main.init()); // nobody presses OK
        QVERIFY(timer.elapsed() >= 2500);
        QCOMPARE(s.Login.UserID, 3);
        QVERIFY(s.Action(u"acEditEPG"_s)->isEnabled()); // EPG level stored as -2
        s.Main.close();
    }

    // The Persons Shot page in the window: the day's hits of the channel, a double click
    // plays the hit's moment, and an assignment writes its rows.
    void personsShotPagePlaysAHitAndLabelsIt()
    {
        const QString db = FDir.filePath(u"faces.db"_s);
        const QString archive = FDir.filePath(u"archive"_s);
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(db, true, &error, archive), qPrintable(error));
        // Chunks of 3 s around hit 1 (12:01:10 to 12:01:17): chunk k ends 12:01:06 + 3k.
        const QDateTime start(QDate(2026, 12, 13), QTime(12, 1, 6));
        const QString run = archive + u"/news24/20261213/run-1201"_s;
        QVERIFY(QDir().mkpath(run));
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(run);
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                    u"-t"_s, u"12"_s, u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s, u"-f"_s, u"segment"_s,
                                    u"-segment_time"_s, u"3"_s, u"-segment_format"_s, u"mpegts"_s,
                                    u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        for (int k = 1; k <= 4; ++k)
            QVERIFY(SetLastWrite(run + u"/%1.mpg"_s.arg(k, 5, 10, QChar(u'0')), start.addSecs(3 * k)));
        QVERIFY(SetLastWrite(run, start.addSecs(12)));
        const QString config = FDir.filePath(u"faces.ini"_s);
        QFile ini(config);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nProvider Name=sqlite\nDBServer=" + db.toUtf8() + "\nSnapshotPath="
                  + FDir.filePath(u"snaps"_s).toUtf8() + "\n[SnapShots]\nLocal=D:\\FaceRec\nNetwork="
                  + FDir.path().toUtf8() + "\n");
        ini.close();

        FMessages.clear();
        TSession s(config, {u"TessalyViewer"_s, u"faces"_s});
        QVERIFY(s.Start());
        QVERIFY(ChooseChannel(s, u"News 24"_s));
        TypeMoment(s, u"2026/12/13 08:00:00"_s);
        Press(QKeySequence(u"Alt+S"_s));
        QVERIFY(s.Find(u"PersonsShotPage"_s)->isVisible());
        auto *grid = s.Find<QTableView>(u"dbgPersonsShots"_s);
        QCOMPARE(grid->model()->rowCount(), 3);
        // The newest hit is the current one.
        QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toInt(), 3);
        QTRY_VERIFY(s.Action(u"acAssignePerson"_s)->isEnabled());

        const QRect cell = grid->visualRect(grid->model()->index(2, 0)); // hit 1
        QCOMPARE(grid->model()->index(2, 0).data().toInt(), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(ModeShown(s), u"Rec"_s);
        QVERIFY(s.Action(u"acRecord"_s)->isChecked());
        QCOMPARE(s.Find<QComboBox>(u"cbTV"_s)->currentText(), u"News 24"_s);
        QCOMPARE(s.Find<QLineEdit>(u"medate"_s)->text(), u"2026/12/13 12:01:10"_s);
        // The picture is in the chunk of the hit's start; Copy link gives the chunk read
        // last, of the same run.
        QTRY_COMPARE(LabelText(s, u"LTVCaption"_s), u"00002.mpg\nRecord"_s);
        QVERIFY(CopiedLink(s).startsWith(run + u"/0000"_s));
        QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join(u'\n')));

        // Assign hit 1 to a person, from midnight of today.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        auto *poll = new QTimer(&s.Main);
        connect(poll, &QTimer::timeout, &s.Main, [poll] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != u"fPersonDefine"_s)
                return;
            poll->stop();
            auto *name = dialog->findChild<QLineEdit *>(u"eName"_s);
            QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
            Type(u"Ali"_s);
            dialog->findChild<QTimeEdit *>(u"dtpTime"_s)->setTime(QTime(0, 0));
            QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            QTRY_VERIFY(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        poll->start(20);
        s.Action(u"acAssignePerson"_s)->trigger(); // the grid's context menu item
        s.Main.close();

        QSqlDatabase check = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"faces"_s);
        check.setDatabaseName(db);
        QVERIFY(check.open());
        {
            QSqlQuery label(u"select imageID, personID, condition from LabeledFaces"_s, check);
            QVERIFY(label.next());
            QCOMPARE(label.value(0).toInt(), 1);
            QCOMPARE(label.value(1).toInt(), 3);
            QCOMPARE(label.value(2).toString(), u"dateTime>'"_s + QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u"'"_s);
            QVERIFY(!label.next());
            QSqlQuery hit(u"select isLabeled, personId, recognitionScore, PersonName from FaceRecognitionHistory where ID=1"_s, check);
            QVERIFY(hit.next());
            QCOMPARE(hit.value(0).toInt(), 1);
            QCOMPARE(hit.value(1).toInt(), 3);
            QCOMPARE(hit.value(2).toDouble(), 1.0);
            QCOMPARE(hit.value(3).toString(), u"Ali Rezaei"_s);
        }
        check.close();
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"faces"_s);
    }

    void noDatabaseEndsStartUpQuietly()
    {
        FMessages.clear();
        const QString empty = FDir.filePath(u"empty.ini"_s);
        TSession s(empty, {u"TessalyViewer"_s});
        QVERIFY(!s.Main.init());
        QVERIFY(FMessages.isEmpty());
        QVERIFY(!s.Login.isVisible());
    }
};

// The program's own application object: errors in handlers become message boxes.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMain test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main.moc"
