// The player session on real chunk files with the real engine: a moment in a chunk, the
// run followed across chunk boundaries without a reopen, the live edge, bad chunks, and
// the speed, volume, mark and step commands.
#include "DateFunc.h"
#include "TestFiles.h"
#include "UArchive.h"
#include "UChunkAdapter.h"
#include "UMpvPlayer.h"
#include "UMyTrackBar.h"
#include "UPlayerSession.h"
#include "UVideoPanel.h"

#include <QCheckBox>
#include <QDir>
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
    // Runs ffmpeg on a generated test pattern and a sine tone, and lets its segment muxer cut the
    // result into numbered MPEG-TS files. At a constant 3000 kbit/s, one 3-second chunk holds
    // about 9000 kbit, or roughly 1.1 MB. A GOP of 12 frames at 25 fps puts a keyframe every 0.48
    // s, so each cut lands close to 3 s. The working directory is set so that the relative pattern
    // %05d.mpg writes 00001.mpg, 00002.mpg and so on into the folder.
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s,
                                u"-b:v"_s, u"3000k"_s, u"-minrate"_s, u"3000k"_s, u"-maxrate"_s, u"3000k"_s,
                                u"-bufsize"_s, u"1000k"_s, u"-c:a"_s, u"mp2"_s, u"-f"_s, u"segment"_s,
                                u"-segment_time"_s, u"3"_s, u"-segment_format"_s, u"mpegts"_s,
                                u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
    // Returns false if ffmpeg does not finish within 60 s, cannot be started, or exits with a
    // nonzero code.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Implements the session's host with fields the tests read afterwards. Shown messages, log rows
// and the caption are collected here, and time lookups go to the real FindFileInTime over Files
// and Template.
class TTestHost : public TSessionHost {
public:
    // Messages gathers both ShowMessage text and any message returned by FindFileInTime.
    QStringList Messages, LogRows;
    QString Caption;
    // The day list is kept across calls, so the archive's rules for reusing a loaded list apply to
    // the session too.
    TDayFileList Files;
    QString Template;
    QString ChannelText() const override { return u"News 24"_s; }
    QString GetChannelValue(const QString &, const QString &field) override
    {
        // Only the "Record" field answers, with Template. Every other field is empty.
        return field == u"Record"_s ? Template : QString();
    }
    void Log(const QString &cname, const QString &action) override { LogRows << cname + u'|' + action; }
    void LoadChannelRights() override {}
    QDateTime Now_() const override { return QDateTime::currentDateTime(); }
    // The session takes a chunk's end time from LocalFileEndTime. This is why MakeRun sets each
    // chunk's last-write time.
    QDateTime FileEnd(const QString &path) const override { return LocalFileEndTime(path); }
    bool FindFileInTime(const QString &timeText, QString &fileName, int &fileTime, bool showMessages) override
    {
        // Always searches with channel index 0 and the same channel name that ChannelText reports.
        const TFindResult r = ::FindFileInTime(Files, Template, timeText, 0, u"News 24"_s, showMessages);
        if (!r.Message.isEmpty())
            Messages << r.Message;
        fileName = r.FileName;
        fileTime = r.FileTime;
        return r.Found;
    }
    void ShowMessage(const QString &text) override { Messages << text; }
    void SetCaption(const QString &text) override { Caption = text; }
    void SetBusy(bool) override {}
};

// The session with its controls, as the main window holds it.
struct TRig {
    TTestHost Host;
    QWidget Window;
    // The panel size matches the 160x120 test pattern.
    TVideoPanel *PGM1 = new TVideoPanel(&Window);
    // The seven labels are created in the constructor and passed in TSessionView's label order.
    // The accessors below give them their roles.
    QLabel *Labels[7];
    TMyTrackBar *tbPosition = new TMyTrackBar(Qt::Horizontal, &Window);
    TMyTrackBar *tbspeed = new TMyTrackBar(Qt::Horizontal, &Window);
    TMyTrackBar *SoundLevel = new TMyTrackBar(Qt::Horizontal, &Window);
    QCheckBox *cbMuteAudio = new QCheckBox(&Window);
    QFrame *pMark = new QFrame(&Window);
    QLineEdit *medate = new QLineEdit(&Window);
    // Declared after Host and Window, so it is destroyed before them, while the host it was given
    // and the widgets it drives still exist.
    std::unique_ptr<TPlayerSession> Session;
    // This pointer does not own the player. Ownership passes to the session, so the pointer is
    // valid only while Session lives.
    TMpvPlayer *Player = nullptr;

    TRig()
    {
        for (QLabel *&label : Labels)
            label = new QLabel(&Window);
        PGM1->resize(160, 120);
        tbPosition->resize(400, 25);
        TMpvPlayer::TOptions options;
        options.AudioOutput = u"null"_s;
        auto player = std::make_unique<TMpvPlayer>(options);
        // The raw pointer is taken before std::move, because after the move the unique_ptr is
        // empty.
        Player = player.get();
        Session = std::make_unique<TPlayerSession>(
            Host,
            TSessionView{PGM1, Labels[0], Labels[1], Labels[2], Labels[3], Labels[4], Labels[5], Labels[6],
                         tbPosition, tbspeed, SoundLevel, cbMuteAudio, pMark, medate},
            std::move(player));
    }
    QLabel *LTVCaption() const { return Labels[0]; }
    QLabel *LCurrent() const { return Labels[1]; }
    QLabel *lDuration() const { return Labels[2]; }
    QLabel *Lstart() const { return Labels[3]; }
    QLabel *lEnd() const { return Labels[4]; }
    QLabel *lspeed() const { return Labels[5]; }
    // Converts microseconds to seconds, for example 2500000 µs to 2.5 s.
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
        // Pads the chunk number to five digits, the same way ffmpeg's %05d does: run "run-a" with
        // n = 3 gives FDay/run-a/00003.mpg.
        return FDay + u'/' + run + u'/' + u"%1.mpg"_s.arg(n, 5, 10, QChar(u'0'));
    }
    // A run of three 3-second chunks; chunk k ends at FStart + 3k s.
    void MakeRun(const QString &run, int chunks)
    {
        QVERIFY(QDir().mkpath(FDay + u'/' + run));
        QVERIFY(MakeChunks(FDay + u'/' + run, chunks * 3));
        // Chunk k ends at FStart + 3k s; for example, chunk 2 ends at 10:00:06.
        for (int k = 1; k <= chunks; ++k)
            SetLastWrite(Chunk(run, k), FStart.addSecs(3 * k));
        // The folder's time is set last, because writing files into the folder changes it. For 3
        // chunks it becomes 10:00:09.
        SetLastWrite(FDay + u'/' + run, FStart.addSecs(3 * chunks));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // The recording starts at 10:00 today, and the day folder name uses the yyyyMMdd form that
        // the #Date template expects.
        FStart = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
        FDay = FDir.filePath(u"news24/"_s + FStart.date().toString(u"yyyyMMdd"_s));
        // Run "run-a" is shared by the later tests, which read its chunks but do not change them.
        MakeRun(u"run-a"_s, 3);
    }

    void playsTheMomentAndCrossesChunksWithoutReopening()
    {
        TRig rig;
        // Lets FindFileInTime resolve news24/#Date to this test's day folder.
        rig.Host.Template = FDir.filePath(u"news24/#Date"_s);
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        QSignalSpy chunks(rig.Session.get(), &TPlayerSession::chunkChanged);
        // 10:00:02 lies in the first chunk (ends 10:00:03): one second before its end.
        QVERIFY(rig.Session->PlayTime(DateToDisplayStr(FStart.date()) + u" 10:00:02"_s));
        // Chunk 1 is the first chunk ending at or after 10:00:02. The host reports 1 s left until
        // its 10:00:03 end, so play starts about 2 s into the 3-second chunk.
        QCOMPARE(rig.Session->CurrentFile(), Chunk(u"run-a"_s, 1));
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 1.9, 5000);
        // The upper bound of 2.6 s allows for startup, while ruling out a start from the chunk's
        // beginning or end.
        QVERIFY2(rig.Seconds() < 2.6, qPrintable(QString::number(rig.Seconds())));
        // The caption shows the chunk's start: its end less its duration (a cut chunk
        // lasts a few frames more or less than 3 s).
        const QTime start = QTime::fromString(rig.Host.Caption.right(8), u"HH:mm:ss"_s);
        QVERIFY2(std::abs(start.secsTo(QTime(10, 0, 0))) <= 1, qPrintable(rig.Host.Caption));
        // The log row carries the chunk's end time, 10:00:03, not the requested 10:00:02.
        QCOMPARE(rig.Host.LogRows, QStringList{u"News 24|"_s + DateToDisplayStr(FStart.date()) + u" 10:00:03"_s});
        QVERIFY(rig.LTVCaption()->text().endsWith(u".mpg\nRecord"_s)); // the chunk being read

        // Playback runs on into the following chunks in the one joined stream.
        double last = rig.Seconds();
        // Tracks the largest advance between 50 ms polls. A reopen or a seek would show up as a
        // jump of 0.5 s or more.
        double biggestJump = 0;
        QElapsedTimer timer;
        timer.start();
        // A position of 7.5 s lies in the third chunk, which starts at about 6 s of the joined
        // stream.
        while (rig.Seconds() < 7.5 && timer.elapsed() < 15000) {
            QTest::qWait(50);
            biggestJump = std::max(biggestJump, rig.Seconds() - last);
            last = rig.Seconds();
        }
        QVERIFY2(rig.Seconds() >= 7.5, qPrintable(QString::number(rig.Seconds())));
        QVERIFY2(biggestJump < 0.5, qPrintable(QString::number(biggestJump)));
        // One open covers the whole joined stream. The chunk-change signal fires twice, once for
        // the move from chunk 1 to 2 and once for 2 to 3.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(chunks.count(), 2);
        QCOMPARE(rig.Session->CurrentFile(), Chunk(u"run-a"_s, 3));
        // The clock label: chunk start + play time.
        QVERIFY2(rig.LCurrent()->toolTip().contains(u" 10:00:0"_s), qPrintable(rig.LCurrent()->toolTip()));
    }

    void followsTheRecorderAtTheLiveEdge()
    {
        // The recorder has written two chunks and writes the third while we play.
        MakeRun(u"run-b"_s, 3);
        const QString third = Chunk(u"run-b"_s, 3);
        // Hides the third chunk, so the run looks as if the recorder has written only two chunks
        // so far.
        QVERIFY(QFile::rename(third, third + u".later"_s));
        TRig rig;
        rig.Session->adapter().SetWaitAfterBytes(256 * 1024);
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        rig.Session->PlayFile(Chunk(u"run-b"_s, 2), 1, -1);
        QVERIFY(opened.wait(10000));
        // Play starts with chunk 2 and must get at least 2 s into it before the third chunk
        // appears.
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 2.0, 6000);
        // The third chunk appears while chunk 2 is still playing.
        QVERIFY(QFile::rename(third + u".later"_s, third));
        // Reaching 4 s means playback has passed the end of the roughly 3-second chunk 2 and read
        // into the third chunk, without a second open.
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
        // MPEG-TS packets are 188 bytes long. 300001 = 1595 × 188 + 141, so the copy ends 141
        // bytes into a packet.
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
        rig.Session->PlayFile(path, 1, -1);
        // Waits for either outcome. A hang would run out the 15 s timeout.
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() + failed.count() > 0, 15000);
        QCOMPARE(opened.count() > 0, opens);
        if (!opens)
            QCOMPARE(rig.PGM1->text(), u"Time out error !"_s);
        QVERIFY(!rig.Session->Loading());
        if (opens) // reading ends and nothing follows: the end state comes, no hang
            QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::End, 15000);
    }

    void missingChunkSaysSo()
    {
        TRig rig;
        rig.Session->PlayFile(FDir.filePath(u"none/00009.mpg"_s), 1, -1);
        // The message is the path, followed by "\r\nnot found!".
        QCOMPARE(rig.Host.Messages, QStringList{FDir.filePath(u"none/00009.mpg"_s) + u"\r\nnot found!"_s});
        QVERIFY(rig.Session->CurrentFile().isEmpty());
    }

    void speedVolumeMarksAndSteps()
    {
        TRig rig;
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        rig.Session->PlayFile(Chunk(u"run-a"_s, 1), 1, -1);
        QVERIFY(opened.wait(10000));
        rig.Session->SetVolume(50);
        // The two volume points checked here (50 gives 64, 100 gives 128) fit value × 128 / 100.
        QCOMPARE(rig.Player->Volume(), 64);
        rig.cbMuteAudio->setChecked(true);
        rig.Session->SetVolume(100);
        QCOMPARE(rig.Player->Volume(), 128);
        QCOMPARE(rig.cbMuteAudio->isChecked(), false); // changing the volume un-mutes
        // Speed slider positions -5, 7 and 0 show 0.04, 16 and 1.
        rig.Session->SetSpeed(-5);
        QCOMPARE(rig.lspeed()->text(), u"0.04"_s);
        rig.Session->SetSpeed(7);
        QCOMPARE(rig.lspeed()->text(), u"16"_s);
        rig.Session->SetSpeed(0);
        QCOMPARE(rig.lspeed()->text(), u"1"_s);

        // One second forward: play time, not bytes.
        QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() >= 0.3, 5000);
        rig.Session->TogglePause();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::Pause, 3000);
        const double before = rig.Seconds();
        rig.Session->StepCommand(25);
        // With the 25 fps test source, 25 frames come to 1 s. The step must land within 0.1 s of
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(rig.Seconds() - (before + 1.0)) < 0.1, 5000);

        rig.Session->SetMarkIn();
        // The mark-in label shows the current position in milliseconds as formatted by
        // MSecToTimeStr, and its tooltip holds the chunk path.
        QCOMPARE(rig.Lstart()->text(), MSecToTimeStr(qint64(rig.Seconds() * 1000)));
        QCOMPARE(rig.Lstart()->toolTip(), rig.Session->CurrentFile());
        rig.Session->SetMarkOut(u"2:05"_s);
        // A mark-out text of "2:05" shows as a duration of "002:05".
        QCOMPARE(rig.lDuration()->text(), u"002:05"_s);
        rig.Session->ClearMarks();
        QCOMPARE(rig.Lstart()->text(), u"00:00:00"_s);
        QCOMPARE(rig.lEnd()->text(), u"00:00:00"_s);
        // Uses isVisibleTo because the window is never shown, so isVisible would be false in any
        // case.
        QVERIFY(!rig.pMark->isVisibleTo(&rig.Window));
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
