// The main window for real, playing a programme from the EPG grid: the demo archive's
// chunks (the wall-clock time burnt into every picture) for a minute of yesterday, a
// guide row inside it, a double click on the row; the picture shows the programme's
// start, the channel box follows, the marks hold the programme.
#include "DateFunc.h"
#include "TestDb.h"
#include "UAbout.h"
#include "UChannelBox.h"
#include "UDMCommon.h"
#include "UDateEntry.h"
#include "UGuidePage.h"
#include "ULogin.h"
#include "MainSession.h"
#include "WindowProbe.h"
#include "UMain.h"
#include "UMainGuides.h"
#include "UMessages.h"
#include "UMpvPlayer.h"
#include "UPlayerSession.h"
#include "URegistry.h"
#include "UStyleMenu.h"
#include "UVideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
struct TSession : TMainSession {
    explicit TSession(const QString &configPath) : TMainSession(configPath, QString(), {}) {}
};

QString Source(const QString &relative) { return TestDb::SourcePath(relative); }

// The clock strip of a picture, scaled to the demo signal's size: 1 where the text is.
// The engine draws the 16:9 picture centred in the panel, with bars around it.
QByteArray Strip(const QImage &frame, int y, int h)
{
    const double scale = std::min(frame.width() / 480.0, frame.height() / 270.0);
    const QSize video(qRound(480 * scale), qRound(270 * scale));
    const QRect area(QPoint((frame.width() - video.width()) / 2, (frame.height() - video.height()) / 2), video);
    const QImage scaled = frame.copy(area).convertToFormat(QImage::Format_RGB32)
                              .scaled(480, 270, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bits;
    for (int row = y; row < y + h; ++row)
        for (int x = 0; x < 480; ++x)
            bits.append(qGray(scaled.pixel(x, row)) > 110 ? 1 : 0);
    return bits;
}

int Distance(const QByteArray &a, const QByteArray &b)
{
    int d = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        d += a.at(i) != b.at(i);
    return d + int(std::abs(a.size() - b.size()));
}
} // namespace

class TestGuidePlay : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FConfig;
    QDateTime FStart; // the programme's start, inside the recorded minute

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        qputenv("XDG_STATE_HOME", FDir.filePath(u"state"_s).toUtf8());
        const QString db = FDir.filePath(u"demo.db"_s);
        const QString archive = FDir.filePath(u"archive"_s);
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(db, true, &error, archive), qPrintable(error));
        const QDate yesterday = QDate::currentDate().addDays(-1);
        const QDateTime from(yesterday, QTime(10, 0, 0));
        FStart = from.addSecs(21); // in the second 20-second chunk, which holds all of it
        // News 24 (1-1-2), a 15-second programme inside the recorded minute.
        {
            TDMCommon dm;
            QVERIFY(dm.Init(TestDb::SqliteSettings(db)));
            dm.ExecSql({u"insert into T_EPG (BID,TID,CID,EID,EDate,ETime,EDuration,CName,Title,Description,UserID) values (1,1,2,9,?,?,'000:15','News 24','Guide Play Test','From the grid',0)"_s,
                        {yesterday.toString(u"yyyy/MM/dd"_s), FStart.time().toString(u"HH:mm:ss"_s)}});
        }
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        make.start(u"python3"_s, {Source(u"demo/tools/make_archive.py"_s), u"--db"_s, db,
                                  u"--calendar"_s, u"gregorian"_s, u"--channel"_s, u"2"_s,
                                  u"--chunk-seconds"_s, u"20"_s, u"--jobs"_s, u"1"_s, u"--span"_s,
                                  from.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                  from.addSecs(60).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
        QVERIFY(make.waitForFinished(240000));
        QCOMPARE(make.exitCode(), 0);
        FConfig = FDir.filePath(u"TConfig.ini"_s);
        QFile ini(FConfig);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nProvider Name=sqlite\nDBServer=" + db.toUtf8() + "\nSnapshotPath="
                  + FDir.filePath(u"snaps"_s).toUtf8() + "\n");
        ini.close();
        TMessages::SetHandler([](TMessages::TKind, const QString &text) { qWarning() << "message:" << text; });
    }

    void playsTheProgrammeFromTheGrid()
    {
        TSession s(FConfig);
        QVERIFY(s.Start(u"demo"_s, u"demo"_s, QSize(1100, 700)));
        QVERIFY(ChooseChannel(s, u"Channel One"_s));

        // The EPG page, narrowed to the programme: its day, any channel, its title typed.
        Press(QKeySequence(u"Alt+E"_s));
        QVERIFY(s.Find(u"EPGPage"_s)->isVisible());
        s.Find<QDateEdit>(u"datefrom"_s)->setDate(FStart.date());
        auto *channel = s.Find<QLineEdit>(u"eChannel"_s);
        QTest::mouseClick(channel, Qt::LeftButton, {}, channel->rect().center());
        Press(QKeySequence::SelectAll);
        Press(QKeySequence(Qt::Key_Delete));
        QVERIFY(channel->text().isEmpty());
        auto *filter = s.Find<QLineEdit>(u"eEPGFilter"_s);
        QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
        Type(u"Guide Play Test"_s);
        auto *grid = s.Find<QTableView>(u"dbgEPG"_s);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        const QPoint row = grid->visualRect(grid->model()->index(0, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);

        QCOMPARE(s.Find<QComboBox>(u"cbTV"_s)->currentText(), u"News 24"_s);
        QCOMPARE(s.Find<QLineEdit>(u"medate"_s)->text(), FStart.toString(u"yyyy/MM/dd HH:mm:ss"_s));
        QCOMPARE(ModeShown(s), u"Rec"_s);
        // The clock runs past the start; then the picture is held (Ctrl+Space).
        QTRY_VERIFY_WITH_TIMEOUT(ClockShown(s) >= FStart.addMSecs(300), 30000);
        QVERIFY(Activate(s));
        Press(QKeySequence(u"Ctrl+Space"_s));
        // The marks hold the programme from the first moment: its start and 15 s. Where
        // the start lies in the stream: the held picture's wall clock less its play time
        // (a right click on the clock shows the play time).
        QTest::qWait(300); // the pause reaches the player
        const QDateTime wall = ClockShown(s);
        QVERIFY(wall.isValid());
        auto *clock = s.Find<QLabel>(u"LCurrent"_s);
        QTest::mouseClick(clock, Qt::RightButton, {}, clock->rect().center());
        const QString played = clock->text(); // HH:mm:ss.ff, ff in frames of 25
        const QTime playTime = QTime::fromString(played.left(8), u"HH:mm:ss"_s);
        QVERIFY2(playTime.isValid() && played.size() == 11, qPrintable(played));
        const QDateTime streamStart = wall.addMSecs(-(playTime.msecsSinceStartOfDay() + played.mid(9, 2).toInt() * 40));
        const QTime markIn = QTime::fromString(LabelText(s, u"Lstart"_s), u"HH:mm:ss"_s);
        QVERIFY2(markIn.isValid() && std::abs(markIn.msecsSinceStartOfDay() - streamStart.msecsTo(FStart)) <= 1000,
                 qPrintable(LabelText(s, u"Lstart"_s) + u" in a stream from "_s + streamStart.toString(u"HH:mm:ss.zzz"_s)));
        QCOMPARE(LabelText(s, u"lDuration"_s), u"00:00:15"_s);
        QTest::mouseClick(clock, Qt::RightButton, {}, clock->rect().center()); // the wall clock again
        // Extract offers the programme's length, not what the stream has loaded.
        QString offered;
        const auto extract = WhenModal(u"fConvertDialog"_s, [&offered](QWidget *dialog) {
            offered = dialog->findChild<QLineEdit *>(u"meDuration"_s)->text();
            Press(QKeySequence(Qt::Key_Escape));
        });
        QVERIFY(Activate(s));
        Press(QKeySequence(u"Ctrl+1"_s));
        QTRY_COMPARE(offered, u"000:15"_s);
        QImage frame;
        auto *panel = s.Find<TVideoPanel>(u"PGM1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!(frame = panel->frame()).isNull(), 10000);

        // Read the burnt-in clock: the nearest of the references around the start.
        QStringList texts;
        for (int sec = -2; sec <= 4; ++sec)
            texts << FStart.addSecs(sec).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        texts << FStart.addSecs(-300).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QProcess ref;
        ref.start(u"python3"_s, QStringList{Source(u"tests/app/clock_reference.py"_s),
                                            FDir.filePath(u"refs"_s)} + texts);
        QVERIFY(ref.waitForFinished(120000));
        QCOMPARE(ref.exitCode(), 0);
        const QStringList area = QString::fromLatin1(ref.readAllStandardOutput()).split(u' ');
        const QByteArray shown = Strip(frame, area.value(0).toInt(), area.value(1).toInt());
        QString best;
        int bestDistance = INT_MAX;
        for (const QString &text : std::as_const(texts)) {
            QFile file(FDir.filePath(u"refs/"_s + QString(text).replace(u':', u'-').replace(u' ', u'-') + u".strip"_s));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const int d = Distance(shown, file.readAll());
            if (d < bestDistance) {
                bestDistance = d;
                best = text;
            }
        }
        const QDateTime read = QDateTime::fromString(best, u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY2(FStart.secsTo(read) >= 0 && FStart.secsTo(read) <= 2,
                 qPrintable(u"the picture reads "_s + best + u", the programme starts "_s
                            + FStart.toString(u"HH:mm:ss"_s)));
        s.Main.close();
    }
};

QTEST_MAIN(TestGuidePlay)
#include "tst_guideplay.moc"
