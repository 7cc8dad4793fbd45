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
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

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

// A continuous recording of 160x120 pictures that carry their frame number as 10 vertical
// stripes of 16 pixels (white = 1, least significant bit at the left), cut into chunks of
// exactly chunkSeconds at key frames (one a second, none added at scene changes), at a
// padded bit rate.
bool MakeCountedChunks(const QString &folder, int seconds, int chunkSeconds)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"color=black:size=160x120:rate=25,format=gray,"
                                u"geq=lum='255*mod(floor(N/pow(2\\,floor(X/16)))\\,2)',format=yuv420p"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"25"_s,
                                u"-sc_threshold"_s, u"1000000000"_s, u"-bf"_s, u"0"_s, u"-b:v"_s, u"3000k"_s, u"-minrate"_s, u"3000k"_s, u"-maxrate"_s,
                                u"3000k"_s, u"-bufsize"_s, u"1000k"_s, u"-c:a"_s, u"mp2"_s, u"-f"_s, u"segment"_s,
                                u"-segment_time"_s, QString::number(chunkSeconds), u"-segment_format"_s, u"mpegts"_s,
                                u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

int FrameNumber(const QImage &image)
{
    if (image.isNull())
        return -1;
    int n = 0;
    for (int bit = 0; bit < 10; ++bit)
        if (qGray(image.pixel((bit * 16 + 8) * image.width() / 160, image.height() / 2)) >= 128)
            n |= 1 << bit;
    return n;
}

int CountPixels(const QImage &image, const std::function<bool(QRgb)> &test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// A live source on loopback: a recording sent at its own pace to every client. It can go
// away (connections dropped, the port refused) and come back on the same port.
class TLiveSource : public QTcpServer {
public:
    explicit TLiveSource(QByteArray body, double seconds)
        : FBody(std::move(body))
        , FPerTick(qint64(FBody.size() / seconds / 10) / 188 * 188 + 188)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                FClients << socket;
                socket->setProperty("at", qint64(-1));
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (socket->readAll().contains("\r\n") && socket->property("at").toLongLong() < 0) {
                        socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n");
                        socket->setProperty("at", qint64(0));
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        connect(&FTick, &QTimer::timeout, this, [this] {
            for (QTcpSocket *socket : std::as_const(FClients)) {
                const qint64 at = socket ? socket->property("at").toLongLong() : -1;
                if (at < 0 || at >= FBody.size())
                    continue;
                socket->write(FBody.mid(at, FPerTick));
                socket->setProperty("at", at + FPerTick);
            }
        });
        FTick.start(100);
    }
    bool Start(quint16 port = 0) { return listen(QHostAddress::LocalHost, port); }
    void GoAway()
    {
        close();
        for (QTcpSocket *socket : std::as_const(FClients))
            if (socket)
                socket->abort();
        FClients.clear();
    }
    QString Url() const { return u"http://127.0.0.1:%1/live.ts"_s.arg(serverPort()); }

private:
    QByteArray FBody;
    qint64 FPerTick;
    QTimer FTick;
    QList<QPointer<QTcpSocket>> FClients;
};

class TTestLog : public TLogSink {
public:
    QStringList Rows;
    void Log(const QString &cname, const QString &action) override { Rows << cname + u'|' + action; }
};

// The session with a transport bar and a picture panel, as a window holds them.
struct TRig {
    explicit TRig(const QString &recordTemplate = QString(), const QString &url = QString())
        : Directory(recordTemplate, u"News 24"_s, url)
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

    // A moment in the chunk the recorder is still writing: its last-write time is "now"
    // while its pictures end a second earlier. The clock reads the picture's own time, at
    // the open and after the picture crossed into the next chunk.
    void clockReadsTheGrowingChunksPicture()
    {
        const QString source = FDir.filePath(u"counted"_s);
        QVERIFY(QDir().mkpath(source));
        QVERIFY(MakeCountedChunks(source, 24, 8)); // chunks of frames 0-199, 200-399, 400-599
        const QDateTime now = QDateTime::currentDateTime();
        // Frame n was recorded at S + 40n ms; the recorder writes a second behind.
        const QDateTime S = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 15);
        const qint64 lagMs = 1000;
        const QString run = FDir.filePath(u"growing/"_s + S.date().toString(u"yyyyMMdd"_s) + u"/run"_s);
        QVERIFY(QDir().mkpath(run));
        auto name = [](int k) { return u"/%1.mpg"_s.arg(k, 5, 10, QChar(u'0')); };
        QVERIFY(QFile::copy(source + name(1), run + name(1)));
        QVERIFY(SetLastWrite(run + name(1), S.addSecs(8)));
        int writing = 2;
        auto write = [&] {
            const qint64 recorded = S.msecsTo(QDateTime::currentDateTime()) - lagMs;
            while (writing <= 3) {
                QFile in(source + name(writing));
                QVERIFY(in.open(QIODevice::ReadOnly));
                const qint64 into = std::clamp<qint64>(recorded - 8000 * (writing - 1), 0, 8000);
                const qint64 bytes = in.size() * into / 8000 / 188 * 188;
                QFile out(run + name(writing));
                QVERIFY(out.open(QIODevice::ReadWrite));
                if (out.size() < bytes) {
                    in.seek(out.size());
                    out.seek(out.size());
                    out.write(in.read(bytes - out.size()));
                }
                out.close();
                if (into < 8000)
                    return;
                QVERIFY(SetLastWrite(run + name(writing), S.addSecs(8 * writing))); // done: its end
                ++writing;
            }
        };
        write();
        QTimer recorder;
        connect(&recorder, &QTimer::timeout, this, write);
        recorder.start(100);

        TRig rig(FDir.filePath(u"growing/#Date"_s));
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        const QDateTime moment = S.addSecs(9);
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, moment));
        QCOMPARE(rig.Session->CurrentFile(), run + name(2));
        QVERIFY(opened.wait(10000));
        // The picture and the clock, paused, so that both stand still.
        auto apart = [&] {
            const int n = FrameNumber(rig.Player->CurrentFrame());
            const QDateTime picture = S.addMSecs(40LL * n);
            return picture.msecsTo(rig.Session->WallClock());
        };
        auto pause = [&] {
            rig.Player->SetPause(true);
            QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::Pause, 3000);
            QTest::qWait(300);
        };
        pause();
        QVERIFY2(std::abs(apart()) <= 40, qPrintable(u"clock - picture: %1 ms"_s.arg(apart())));
        const QDateTime first = S.addMSecs(40LL * FrameNumber(rig.Player->CurrentFrame()));
        QVERIFY2(std::abs(first.msecsTo(moment)) <= 40, qPrintable(first.toString(u"HH:mm:ss.zzz"_s)));

        rig.Player->SetPause(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Session->PictureChunk() == run + name(3), 20000);
        QTest::qWait(500);
        pause();
        QVERIFY(FrameNumber(rig.Player->CurrentFrame()) >= 400);
        QVERIFY2(std::abs(apart()) <= 40, qPrintable(u"clock - picture: %1 ms"_s.arg(apart())));
        QCOMPARE(opened.count(), 1);
    }

    // Marks set while paused after steps, near the end of the stream where the reader has
    // read everything already: the yellow strip over the position bar shows them.
    void marksStripShowsMarksSetWhilePaused()
    {
        TRig rig;
        rig.Window.resize(400, 200);
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        rig.Session->PlayFile(u"News 24"_s, Chunk(u"run-a"_s, 3));
        QVERIFY(opened.wait(10000));
        rig.Session->TogglePause();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Player->State(), TPlayState::Pause, 3000);
        rig.Session->Step(50);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(rig.Seconds() - 2.0) < 0.05, 5000);
        QTest::qWait(300);
        QVERIFY(rig.Session->SetMarkIn());
        for (int i = 0; i < 8; ++i) {
            const double before = rig.Seconds();
            rig.Session->Step(1);
            QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds() > before, 3000);
        }
        QTest::qWait(300);
        QVERIFY(rig.Session->SetMarkOut());
        QVERIFY(rig.Session->SelEnd() > rig.Session->SelStart());
        QCoreApplication::processEvents();
        const QImage bar = rig.Bar->grab().toImage();
        const QRect strip = rig.Bar->pMark->geometry();
        const QImage row = bar.copy(QRect(0, strip.top(), bar.width(), 1));
        const int yellow = CountPixels(row, [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; });
        const double expected = double(rig.Session->SelEnd() - rig.Session->SelStart()) / rig.Session->DurationMs()
                                * (rig.Bar->tbPosition->width() - 20);
        QVERIFY2(yellow >= expected / 2 && yellow <= expected * 2 + 2,
                 qPrintable(u"%1 yellow pixels, about %2 expected"_s.arg(yellow).arg(expected)));
    }

    // A live source that goes away and comes back: the session tries again by itself, and
    // once pictures come, none of the lost signal's texts stays over them.
    void liveComesBackAfterTheSourceReturns()
    {
        QByteArray body;
        for (int k = 1; k <= 3; ++k) {
            QFile chunk(Chunk(u"run-a"_s, k));
            QVERIFY(chunk.open(QIODevice::ReadOnly));
            body += chunk.readAll();
        }
        TLiveSource source(body, 9.0);
        QVERIFY(source.Start());
        const quint16 port = source.serverPort();
        TRig rig(QString(), source.Url());
        QVERIFY(rig.Session->PlayLive(u"News 24"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.PGM1->frame().isNull(), 10000);
        source.GoAway();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Session->SignalLost(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.PGM1->text().contains(u"No signal"_s), 5000);
        QTest::qWait(2500); // attempts meet a refused port
        QVERIFY(source.Start(port));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Session->SignalLost() && !rig.PGM1->frame().isNull(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.PGM1->text(), QString(), 5000);
        const QImage before = rig.PGM1->frame();
        QTRY_VERIFY_WITH_TIMEOUT(rig.PGM1->frame().cacheKey() != before.cacheKey(), 5000);
        QCOMPARE(rig.PGM1->text(), QString());
    }

    // When the session stops, neither its last picture nor the red clock stays on the
    // panel.
    void stoppingClearsThePictureAndTheClock()
    {
        TRig rig;
        connect(rig.Bar, &TTransportBar::clockShown, rig.PGM1, &TVideoPanel::SetOverlayText);
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        rig.Session->PlayFile(u"News 24"_s, Chunk(u"run-a"_s, 1));
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.PGM1->frame().isNull() && !rig.PGM1->overlayText().isEmpty(), 5000);
        rig.Session->Stop();
        QTest::qWait(300); // clock ticks
        const QImage shown = rig.PGM1->grab().toImage();
        const int lit = CountPixels(shown, [](QRgb c) { return qRed(c) > 40 || qGreen(c) > 40 || qBlue(c) > 40; });
        QCOMPARE(lit, 0);
        QCOMPARE(rig.PGM1->overlayText(), QString());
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
