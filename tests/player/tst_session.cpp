// The player session on real chunk files with the real engine: a moment in a chunk, the
// run followed across chunk boundaries without a reopen, the live edge, bad chunks, and
// the speed, volume, mark and step commands.
#include "DateFunc.h"
#include "TestFiles.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UMpvPlayer.h"
#include "UMyTrackBar.h"
#include "UPlayerSession.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// One continuous recording cut into 3-second chunks of about 1 MB (padded bit rate), as a
// recorder writes them.
bool MakeChunks(const QString &folder, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s,
                                u"-b:v"_s, u"3000k"_s, u"-minrate"_s, u"3000k"_s, u"-maxrate"_s, u"3000k"_s,
                                u"-bufsize"_s, u"1000k"_s, u"-c:a"_s, u"mp2"_s, u"-f"_s, u"segment"_s,
                                u"-segment_time"_s, u"3"_s, u"-segment_format"_s, u"mpegts"_s,
                                u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

class TTestLog : public TLogSink {
public:
    QStringList Rows;
    void Log(const QString &cname, const QString &action) override { Rows << cname + u'|' + action; }
};

// The session with a transport bar and a picture panel, as a window holds them.
struct TRig {
    explicit TRig(const QString &recordTemplate = QString())
        : Directory(recordTemplate, u"News 24"_s)
        , Locator(Directory)
    {
        PGM1->resize(160, 120);
        TMpvPlayer::TOptions options;
        options.AudioOutput = u"null"_s;
        auto player = std::make_unique<TMpvPlayer>(options);
        Player = player.get();
        Session = std::make_unique<TPlayerSession>(std::move(player), Locator,
                                                   [] { return QDateTime::currentDateTime(); }, Log);
        Bar->resize(400, 80);
        Bar->Bind(Session.get());
        BindVideoPanel(*Session, *PGM1);
        QObject::connect(Session.get(), &TPlayerSession::message, Session.get(),
                         [this](const QString &text) { Messages << text; });
    }
    TFolderDirectory Directory;
    TArchiveLocator Locator;
    TTestLog Log;
    QStringList Messages;
    QWidget Window;
    TVideoPanel *PGM1 = new TVideoPanel(&Window);
    TTransportBar *Bar = new TTransportBar(&Window);
    std::unique_ptr<TPlayerSession> Session;
    TMpvPlayer *Player = nullptr;
    double Seconds() const { return Player->CurrentTimeUs() / 1e6; }
};
} // namespace

class TestSession : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FDay;     // the day folder, holding run folders
    QDateTime FStart; // wall-clock start of the recording
    QString Chunk(const QString &run, int n) const
    {
        return FDay + u'/' + run + u'/' + u"%1.mpg"_s.arg(n, 5, 10, QChar(u'0'));
    }
    // A run of three 3-second chunks; chunk k ends at FStart + 3k s.
    void MakeRun(const QString &run, int chunks)
    {
        QVERIFY(QDir().mkpath(FDay + u'/' + run));
        QVERIFY(MakeChunks(FDay + u'/' + run, chunks * 3));
        for (int k = 1; k <= chunks; ++k)
            SetLastWrite(Chunk(run, k), FStart.addSecs(3 * k));
        SetLastWrite(FDay + u'/' + run, FStart.addSecs(3 * chunks));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FStart = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
        FDay = FDir.filePath(u"news24/"_s + FStart.date().toString(u"yyyyMMdd"_s));
        MakeRun(u"run-a"_s, 3);
    }

    void playsTheMomentAndCrossesChunksWithoutReopening()
    {
        TRig rig(FDir.filePath(u"news24/#Date"_s));
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        QSignalSpy sources(rig.Session.get(), &TPlayerSession::sourceChanged);
        // 10:00:02 lies in the first chunk (ends 10:00:03): one second before its end.
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, FStart.addSecs(2)));
        QCOMPARE(rig.Session->CurrentFile(), Chunk(u"run-a"_s, 1));
        QVERIFY(opened.wait(10000));
        // Opened at the moment: no picture of the chunk's start first.
        QVERIFY2(rig.Seconds() >= 1.5, qPrintable(QString::number(rig.Seconds())));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 1.9, 5000);
        QVERIFY2(rig.Seconds() < 2.8, qPrintable(QString::number(rig.Seconds())));
        // The stream starts at the chunk's end less its duration (a cut chunk lasts a few
        // frames more or less than 3 s).
        QVERIFY2(std::abs(rig.Session->StreamStart().secsTo(FStart)) <= 1,
                 qPrintable(rig.Session->StreamStart().toString()));
        QCOMPARE(rig.Log.Rows, QStringList{u"News 24|"_s + FStart.date().toString(u"yyyy/MM/dd"_s) + u" 10:00:03"_s});
        QVERIFY(rig.Bar->LTVCaption->text().endsWith(u".mpg\nRecord"_s));

        // Playback runs on into the following chunks in the one joined stream, and the
        // clock reads the picture's time all the way.
        double last = rig.Seconds();
        double biggestJump = 0;
        QElapsedTimer timer;
        timer.start();
        while (rig.Seconds() < 7.5 && timer.elapsed() < 15000) {
            QTest::qWait(50);
            biggestJump = std::max(biggestJump, rig.Seconds() - last);
            last = rig.Seconds();
            const qint64 apart = rig.Session->WallClock().msecsTo(rig.Session->StreamStart().addMSecs(qint64(rig.Seconds() * 1000)));
            QVERIFY2(std::abs(apart) <= 40, qPrintable(QString::number(apart)));
        }
        QVERIFY2(rig.Seconds() >= 7.5, qPrintable(QString::number(rig.Seconds())));
        QVERIFY2(biggestJump < 0.5, qPrintable(QString::number(biggestJump)));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(rig.Session->Chunks(), (QStringList{Chunk(u"run-a"_s, 1), Chunk(u"run-a"_s, 2), Chunk(u"run-a"_s, 3)}));
        QCOMPARE(rig.Session->PictureChunk(), Chunk(u"run-a"_s, 3));
        QVERIFY2(rig.Bar->LCurrent->toolTip().contains(u" 10:00:0"_s), qPrintable(rig.Bar->LCurrent->toolTip()));
        QCOMPARE(rig.Log.Rows.size(), 1); // one open, one row
    }

    // A step whose target lies in a chunk the stream appended already seeks in the
    // stream: the clock and the picture agree afterwards.
    void stepIntoAnAppendedChunkKeepsClockAndPictureTogether()
    {
        TRig rig(FDir.filePath(u"news24/#Date"_s));
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, FStart.addMSecs(1500)));
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Session->Chunks().size() >= 2, 10000);
        rig.Session->TogglePause();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::Pause, 3000);
        const QDateTime before = rig.Session->WallClock();
        rig.Session->Step(50); // two seconds on: into the second chunk
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(rig.Session->WallClock().msecsTo(before.addSecs(2))) <= 40,
                                  qPrintable(rig.Session->WallClock().toString(u"HH:mm:ss.zzz"_s) + u" "_s
                                             + before.toString(u"HH:mm:ss.zzz"_s)), 5000);
        QCOMPARE(opened.count(), 1); // sought in the stream, not reopened
        QCOMPARE(rig.Session->PictureChunk(), Chunk(u"run-a"_s, 2));
        QCOMPARE(rig.Log.Rows.size(), 1);
    }

    void followsTheRecorderAtTheLiveEdge()
    {
        // The recorder has written two chunks and writes the third while we play.
        MakeRun(u"run-b"_s, 3);
        const QString third = Chunk(u"run-b"_s, 3);
        QVERIFY(QFile::rename(third, third + u".later"_s));
        TRig rig;
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        rig.Session->PlayFile(u"News 24"_s, Chunk(u"run-b"_s, 2));
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 2.0, 6000);
        QVERIFY(QFile::rename(third + u".later"_s, third));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 4.0, 10000);
        QCOMPARE(rig.Session->CurrentFile(), third);
        QCOMPARE(opened.count(), 1);
    }

    void badChunksNeitherCrashNorHang_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        QByteArray garbage(300000, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) ^ (i >> 3));
        QTest::newRow("garbage") << garbage << false;
        QFile chunk(FDay + u"/run-a/00002.mpg"_s);
        QVERIFY(chunk.open(QIODevice::ReadOnly));
        QTest::newRow("truncated mid-packet") << chunk.read(300001) << true;
    }
    void badChunksNeitherCrashNorHang()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        const QString path = FDir.filePath(u"bad/00001.mpg"_s);
        QDir().mkpath(FDir.filePath(u"bad"_s));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        TRig rig;
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        QSignalSpy failed(rig.Player, &TPlayer::openFailed);
        rig.Session->PlayFile(u"News 24"_s, path);
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() + failed.count() > 0, 15000);
        QCOMPARE(opened.count() > 0, opens);
        if (!opens)
            QVERIFY(!rig.PGM1->text().isEmpty());
        QVERIFY(!rig.Session->Loading());
        if (opens) // reading ends and nothing follows: the end state comes, no hang
            QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::End, 15000);
    }

    void missingChunkSaysSo()
    {
        TRig rig;
        QVERIFY(!rig.Session->PlayFile(u"News 24"_s, FDir.filePath(u"none/00009.mpg"_s)));
        QCOMPARE(rig.Messages, QStringList{FDir.filePath(u"none/00009.mpg"_s) + u"\r\nnot found!"_s});
        QVERIFY(rig.Session->CurrentFile().isEmpty());
        QVERIFY(rig.Log.Rows.isEmpty());
    }

    void speedVolumeMarksAndSteps()
    {
        TRig rig;
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        rig.Session->PlayFile(u"News 24"_s, Chunk(u"run-a"_s, 1));
        QVERIFY(opened.wait(10000));
        rig.Session->SetVolume(50);
        QCOMPARE(rig.Player->Volume(), 64);
        rig.Bar->cbMuteAudio->setChecked(true);
        QVERIFY(rig.Session->Muted());
        rig.Session->SetVolume(100);
        QCOMPARE(rig.Player->Volume(), 128);
        QCOMPARE(rig.Bar->cbMuteAudio->isChecked(), false); // changing the volume un-mutes
        for (auto [index, text] : {std::pair{-5, "0.04"}, {7, "16"}, {0, "1"}}) {
            rig.Bar->tbspeed->setValue(index);
            QCOMPARE(rig.Bar->lspeed->text(), QString::fromLatin1(text));
        }

        // One second forward: play time, not bytes.
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 0.3, 5000);
        rig.Session->TogglePause();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::Pause, 3000);
        const double before = rig.Seconds();
        rig.Session->Step(25);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(rig.Seconds() - (before + 1.0)) < 0.1, 5000);

        QVERIFY(rig.Session->SetMarkIn());
        QCOMPARE(rig.Bar->Lstart->text(), MSecToTimeStr(qint64(rig.Seconds() * 1000)));
        // A mark-out before the mark-in is refused, not turned into a length.
        rig.Session->Step(-13);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() < before + 0.6, 5000);
        QVERIFY(!rig.Session->SetMarkOut());
        QCOMPARE(rig.Messages.size(), 1);
        QVERIFY(rig.Messages.first().startsWith(u"Mark Out is before Mark In"_s));
        rig.Session->ClearMarks();
        QCOMPARE(rig.Bar->Lstart->text(), u"00:00:00"_s);
        QCOMPARE(rig.Bar->lEnd->text(), u"00:00:00"_s);
        QVERIFY(!rig.Bar->pMark->isVisibleTo(&rig.Window));
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
