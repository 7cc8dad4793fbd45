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
// Presses OK on the login dialog each time it is shown, up to `times` times.
void AnswerLogin(TfmLogin &login, int times, const QString &user = {}, const QString &password = {})
{
    auto *poll = new QTimer(&login);
    auto left = std::make_shared<int>(times);
    QObject::connect(poll, &QTimer::timeout, &login, [&login, poll, left, user, password] {
        if (!login.isVisible() || *left <= 0)
            return;
        --*left;
        if (!user.isNull()) {
            login.EUserName->setText(user);
            login.EPassWord->setText(password);
        }
        login.btnOk->click();
        if (*left == 0)
            poll->stop();
    });
    poll->start(20);
}

// One viewer session: the windows of the program entry over a temporary configuration.
struct TSession : TMainSession {
    TSession(const QString &configPath, const QStringList &args)
        : TMainSession(configPath, args.size() > 1 ? args.at(1) : QString(), args)
    {
    }
};
// Logs in as the demo user and shows the window.
bool LogInAndShow(TSession &s)
{
    AnswerLogin(s.Login, 1, u"demo"_s, u"demo"_s);
    if (!s.Main.init())
        return false;
    s.Main.show();
    return QTest::qWaitForWindowExposed(&s.Main);
}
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
        QStringList names;
        for (int i = 0; i < s.Main.cbTV->count(); ++i)
            names << s.Main.cbTV->itemText(i);
        QCOMPARE(names, (QStringList{u"Channel One"_s, u"News 24"_s, u"Radio Tessaly"_s}));
        QCOMPARE(s.Main.cbTV->currentText(), u"News 24"_s);
        QCOMPARE(s.Main.cbTV->currentData().toInt(), 2);

        // Access levels: EPG 2, PPG 1, Shot 2.
        QCOMPARE(s.Main.EPGAccessLevel, 2);
        QCOMPARE(s.Main.PPGAccessLevel, 1);
        QCOMPARE(s.Main.ShotAccessLevel, 2);
        // The guide commands follow the levels: EPG 2 shows and edits, PPG 1 only shows.
        for (const QString &name : {u"acShowEPG"_s, u"acEditEPG"_s, u"acNewEPG"_s, u"acShowPPG"_s})
            QVERIFY2(s.Main.action(name)->isEnabled(), qPrintable(name));
        for (const QString &name : {u"acEditPPG"_s, u"acNewPPG"_s}) {
            QVERIFY2(!s.Main.action(name)->isEnabled(), qPrintable(name));
            QVERIFY(s.Main.action(name)->toolTip() != u"Not available yet"_s);
        }
        // Every command of the table is built, except the two that have no command by
        // design: only they say they are not available.
        QStringList notAvailable;
        for (const QAction *a : s.Main.actionList())
            if (a->toolTip() == u"Not available yet"_s)
                notAvailable << a->objectName();
        QCOMPARE(notAvailable, (QStringList{u"acCompareEPGs"_s, u"acDefinePersons"_s}));
        // The picture-in-picture waits for a main picture.
        QVERIFY(!s.Main.action(u"acPlayPIP"_s)->isEnabled());
        QCOMPARE(s.Main.action(u"acPlayPIP"_s)->toolTip(), u"Picture in picture"_s);

        // Channel rights of the selected channel.
        s.Main.ChannelID = 2;
        s.Main.LoadChannelRights();
        QCOMPARE(s.Main.AllowRecord, true);
        QCOMPARE(s.Main.AllowServerRecord, false);
        QCOMPARE(s.Main.AllowHiResRecord, true);

        QCOMPARE(s.Main.dbgEPG->columnWidth(0), 170);
        QCOMPARE(s.Main.dbgPPG->columnWidth(4), 60);
        QCOMPARE(s.Main.tbspeed->minimum(), -5);
        QCOMPARE(s.Main.tbspeed->maximum(), 7);

        // The date-time entry starts at the corrected now.
        QCOMPARE(s.Main.medate->text().size(), 19);
        QCOMPARE(s.Main.medate->text().left(10), QDate::currentDate().toString(u"yyyy/MM/dd"_s));

        s.Main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Main));

        // "Export to Excel" only while the EPG page shows (EPG level 2 here); the timeline
        // for any EPG level.
        QTRY_VERIFY(s.Main.action(u"acShowInTimeLine"_s)->isEnabled());
        QVERIFY(!s.Main.action(u"acExport2Excel"_s)->isEnabled());
        s.Main.pc->setCurrentWidget(s.Main.tsEPG);
        s.Main.pc->show();
        QTRY_VERIFY(s.Main.action(u"acExport2Excel"_s)->isEnabled());
        s.Main.pc->hide();
        QTRY_VERIFY(!s.Main.action(u"acExport2Excel"_s)->isEnabled());

        // "Rec" without an archive says so and stays live.
        FMessages.clear();
        s.Main.action(u"acRecord"_s)->trigger();
        QCOMPARE(FMessages.size(), 1);
        QVERIFY2(FMessages.first().startsWith(u"Directory does not exist!\r\n"_s), qPrintable(FMessages.first()));
        QCOMPARE(s.Main.action(u"acLive"_s)->isChecked(), true);
        QCOMPARE(s.Main.sbPG->text(), u"Live"_s);

        // The window sees its shortcuts before the focused edit does.
        QTRY_VERIFY(s.Main.action(u"ac10SecForward"_s)->isEnabled()); // something is playing
        s.Main.medate->setFocus();
        QSignalSpy back(s.Main.action(u"ac10SecondBackward"_s), &QAction::triggered);
        QSignalSpy forward(s.Main.action(u"ac10SecForward"_s), &QAction::triggered);
        QTest::keyClick(s.Main.medate, Qt::Key_Comma, Qt::ControlModifier);
        QTest::keyClick(s.Main.medate, Qt::Key_Period, Qt::ControlModifier);
        QCOMPARE(back.count(), 1);
        QCOMPARE(forward.count(), 1);

        s.Main.close();
        TUserStore after(u"TessalyViewer"_s, u"demo"_s);
        QCOMPARE(after.ReadString(u"DefaultTV"_s, QString()), u"News 24"_s);
        QCOMPARE(after.ReadInteger(u"fmain.SoundLevel.Position"_s, -1), 100);
        QCOMPARE(after.ReadInteger(u"pc.Width"_s, -1), 327);
        QCOMPARE(after.ReadInteger(u"PVW.Width"_s, -1), 200);
        QVERIFY(after.ValueExists(u"fmain.Top"_s));
        QCOMPARE(after.ReadInteger(u"fmain.WindowState"_s, -1), 0);
        QCOMPARE(after.ReadString(u"ActivePage"_s, u"x"_s), QString());
        QCOMPARE(after.ReadString(u"fConvertDialog.meDuration.EditText"_s, QString()), u"001:00"_s);
        QCOMPARE(after.ReadBool(u"AlwaysOnTop"_s, true), false);
        QCOMPARE(after.ReadString(u"UserName"_s, QString()), u"demo"_s);
        QVERIFY(after.ReadBytes(u"PassWord"_s, {}) != "demo"); // never in the clear
        // Shown with a stored channel, the window starts that channel live.
        const QString me = ComputerName();
        QCOMPARE(LogRows(), (QStringList{u"1|"_s + me + u"||Login"_s, u"1|"_s + me + u"|News 24|Live"_s,
                                         u"1|"_s + me + u"||LogOut"_s}));
    }

    void aboutListsTheConvertActionsUnderOneHeading()
    {
        TSession s(FConfig, {u"TessalyViewer"_s});
        s.About.DoActive(s.Main.actionList());
        QTableWidget *vle = s.About.vle();
        const int actions = s.Main.actionList().size();
        QCOMPARE(vle->rowCount(), actions + 2);
        QCOMPARE(vle->item(0, 0)->text(), u"Convert"_s);
        QCOMPARE(vle->item(1, 0)->text(), u"      Extract Video"_s);
        QCOMPARE(vle->item(1, 1)->text(), u"Ctrl+1"_s);
        QCOMPARE(vle->item(5, 1)->text(), u"Ctrl+5"_s);
        QCOMPARE(vle->item(6, 0)->text(), QString()); // the actions without a category
        QCOMPARE(vle->item(7, 0)->text(), u"      Show Converter Form"_s);
        QCOMPARE(vle->item(7, 1)->text(), u"Ctrl+Alt+E"_s);
        int headings = 0;
        for (int r = 0; r < vle->rowCount(); ++r)
            headings += vle->item(r, 0)->text() == u"Convert"_s;
        QCOMPARE(headings, 1);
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
        QCOMPARE(s.Main.cbTV->count(), 2);
        QCOMPARE(s.Main.cbTV->currentIndex(), -1); // nothing stored for this store
        QCOMPARE(s.Main.EPGAccessLevel, 1);
        QCOMPARE(s.Main.PPGAccessLevel, 0);
        QCOMPARE(s.Main.ShotAccessLevel, 0);
        QVERIFY(!s.Main.action(u"acShowPersonsShot"_s)->isEnabled());
        QVERIFY(!s.Main.action(u"acAssignePerson"_s)->isEnabled());
        s.Main.close();
    }

    void channelBoxNarrowsWhileTyping()
    {
        TSession s(FConfig, {u"TessalyViewer"_s});
        QVERIFY(LogInAndShow(s));
        // Typing over a selected channel narrows the box to what was typed.
        QVERIFY(s.Main.cbTV->SelectChannel(u"News 24"_s));
        s.Main.cbTV->lineEdit()->selectAll();
        QTest::keyClicks(s.Main.cbTV->lineEdit(), u"O"_s);
        QStringList names;
        for (int i = 0; i < s.Main.cbTV->count(); ++i)
            names << s.Main.cbTV->itemText(i);
        QCOMPARE(names, (QStringList{u"Channel One"_s, u"Radio Tessaly"_s}));
        QCOMPARE(s.Main.cbTV->currentText(), u"O"_s);
        QTest::keyClick(s.Main.cbTV->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(s.Main.cbTV->count(), 3);
        QCOMPARE(s.Main.cbTV->currentText(), QString());
        // A name the operator does not have gives nothing; a known one its column and ID.
        QCOMPARE(s.Main.GetChannelValue(u"Sports Extra"_s, u"Url"_s), QString());
        QCOMPARE(s.Main.GetChannelValue(u"Radio Tessaly"_s, u"Url"_s), u"http://127.0.0.1:18080/3"_s);
        QCOMPARE(s.Main.ChannelID, 3);
        s.Main.cbTV->hidePopup();
        s.Main.close();
    }

    // An error inside a command is shown, and the program goes on in the state it was in.
    void aBadMomentIsShownAndChangesNothing()
    {
        TSession s(FConfig, {u"TessalyViewer"_s});
        QVERIFY(LogInAndShow(s));
        QVERIFY(s.Main.cbTV->SelectChannel(u"News 24"_s));
        FMessages.clear();
        s.Main.medate->setFocus();
        s.Main.medate->setText(u"2026/12/12 10:00:0"_s); // one digit erased
        QTest::keyClick(s.Main.medate, Qt::Key_Return);
        QCOMPARE(FMessages.size(), 1);
        QVERIFY2(FMessages.first().contains(u"is not a valid date and time"_s), qPrintable(FMessages.first()));
        QVERIFY(s.Main.isVisible());
        QVERIFY(s.Main.action(u"acLive"_s)->isChecked());
        QCOMPARE(s.Main.sbPG->text(), u"Live"_s);
        QCOMPARE(s.Main.session()->Mode(), TSessionMode::Live);
        s.Main.close();
    }

    void theStoredMuteAndCopyStayWithTheOperator()
    {
        {
            TUserStore seed(u"TessalyViewer"_s, u"mute"_s);
            seed.WriteBool(u"cbMuteAudio"_s, true);
            seed.WriteInteger(u"fmain.SoundLevel.Position"_s, 40);
            seed.Flush();
        }
        TSession s(FConfig, {u"TessalyViewer"_s, u"mute"_s});
        AnswerLogin(s.Login, 1, u"demo"_s, u"demo"_s);
        QVERIFY(s.Main.init());
        QVERIFY(s.Main.cbMuteAudio->isChecked());
        QVERIFY(s.Main.session()->Muted());
        QCOMPARE(s.Main.session()->Volume(), 40);
        // Ctrl+C in a field with a selection copies; the window's Copy link does not take it.
        s.Main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Main));
        s.Main.action(u"acCopyLink2ClipBrd"_s)->setEnabled(true); // as if it were built
        QSignalSpy copyLink(s.Main.action(u"acCopyLink2ClipBrd"_s), &QAction::triggered);
        s.Main.medate->setFocus();
        s.Main.medate->selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(s.Main.medate, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copyLink.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), s.Main.medate->text());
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
        QCOMPARE(s.Main.EPGAccessLevel, 2); // stored as -2
        s.Main.close();
    }

    // The Persons Shot page in the window: the day's hits of the channel, a double click
    // plays the hit's moment through the session, and an assignment writes its rows.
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
        QVERIFY(LogInAndShow(s));
        QVERIFY(s.Main.cbTV->SelectChannel(u"News 24"_s));
        s.Main.medate->SetMoment(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
        s.Main.action(u"acShowPersonsShot"_s)->trigger();
        TPersonsShotPage *page = s.Main.PersonsShotPage;
        QVERIFY(page->isVisible());
        QCOMPARE(page->uniqPersonsShot()->rowCount(), 3);
        QCOMPARE(page->CurrentHit()->ID, 3);
        QTRY_VERIFY(s.Main.action(u"acAssignePerson"_s)->isEnabled());

        QTableView *grid = page->dbgPersonsShots;
        const QRect cell = grid->visualRect(page->uniqPersonsShot()->index(2, 0)); // hit 1
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(s.Main.session()->Mode(), TSessionMode::Archive);
        QCOMPARE(s.Main.session()->Channel(), u"News 24"_s);
        QCOMPARE(s.Main.session()->CurrentFile(), run + u"/00002.mpg"_s);
        QCOMPARE(s.Main.medate->text(), u"2026/12/13 12:01:10"_s);
        QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join(u'\n')));

        // Assign hit 1 to a person, from midnight of today.
        TfPersonDefine *dialog = page->fPersonDefine();
        auto *poll = new QTimer(dialog);
        connect(poll, &QTimer::timeout, dialog, [dialog, poll] {
            if (!dialog->isVisible())
                return;
            poll->stop();
            dialog->eName->setText(u"Ali"_s);
            dialog->dtpTime->setTime(QTime(0, 0));
            dialog->Buttons->button(QDialogButtonBox::Ok)->click();
        });
        poll->start(20);
        s.Main.action(u"acAssignePerson"_s)->trigger();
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
