// The real engine reading real chunk files through the memory adapter and live streams
// from a loopback server: opening at a moment, what the first picture is, and what the
// session hears when an open fails or a stream ends.
#include "UChunkAdapter.h"
#include "UMpvPlayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Cuts one continuous test recording into chunks, as a recorder does.
bool MakeChunks(const QString &folder, int seconds, int chunkSeconds)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s,
                                u"-c:a"_s, u"mp2"_s, u"-f"_s, u"segment"_s, u"-segment_time"_s,
                                QString::number(chunkSeconds), u"-segment_format"_s, u"mpegts"_s,
                                u"-segment_start_number"_s, u"1"_s, u"%05d.mpg"_s});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// A 160x120 chunk whose pictures carry their frame number as 8 vertical stripes of 20
// pixels (white = 1, least significant bit at the left), readable after any scaling.
bool MakeCountedChunk(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"color=black:size=160x120:rate=25,format=gray,"
                                u"geq=lum='255*mod(floor(N/pow(2\\,floor(X/20)))\\,2)',format=yuv420p"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-q:v"_s, u"2"_s,
                                u"-g"_s, u"12"_s, u"-c:a"_s, u"mp2"_s, u"-f"_s, u"mpegts"_s, path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

QString Numbers(const QList<int> &numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    return list.join(u' ');
}

int FrameNumber(const QImage &image)
{
    if (image.isNull())
        return -1;
    int n = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (qGray(image.pixel((bit * 20 + 10) * image.width() / 160, image.height() / 2)) >= 128)
            n |= 1 << bit;
    return n;
}

// Answers every request on loopback with the same bytes, then closes the connection.
class TOneAnswerServer : public QTcpServer {
public:
    explicit TOneAnswerServer(QByteArray answer)
        : FAnswer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    FRequest += socket->readAll();
                    if (!FRequest.contains("\r\n\r\n"))
                        return;
                    FRequest.clear();
                    socket->write(FAnswer);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString Url() const { return u"http://127.0.0.1:%1/live.ts"_s.arg(serverPort()); }

private:
    QByteArray FAnswer;
    QByteArray FRequest;
};
} // namespace

// Sends a whole recording at once, as fast as loopback goes, like a live source that has a
// long backlog: what the engine keeps of it is its cache.
class TFastLiveServer : public QTcpServer {
public:
    explicit TFastLiveServer(QByteArray body)
        : FBody(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n") || socket->property("sent").toBool())
                        return;
                    socket->setProperty("sent", true);
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n" + FBody);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString Url() const { return u"http://127.0.0.1:%1/live.ts"_s.arg(serverPort()); }

private:
    QByteArray FBody;
};

class TestPlayback : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    std::unique_ptr<TMpvPlayer> NewPlayer()
    {
        TMpvPlayer::TOptions options;
        options.AudioOutput = u"null"_s;
        auto player = std::make_unique<TMpvPlayer>(options);
        player->SetTargetSize(QSize(160, 120));
        return player;
    }

    QString Counted() const { return FDir.filePath(u"counted.mpg"_s); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY(QDir().mkpath(FDir.filePath(u"run"_s)));
        QVERIFY(MakeChunks(FDir.filePath(u"run"_s), 6, 2));
        QVERIFY(MakeCountedChunk(Counted(), 8));
    }

    void opensAChunkAndSeeksToAMoment()
    {
        TChunkAdapter adapter;
        auto player = NewPlayer();
        player->SetMemoryAdapter(&adapter);
        adapter.SetSource(FDir.filePath(u"run/00001.mpg"_s));
        QSignalSpy opened(player.get(), &TPlayer::fileOpened);
        QSignalSpy failed(player.get(), &TPlayer::openFailed);
        player->Open(player->AdapterUrl(u"chunk"_s));
        QVERIFY(opened.wait(10000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(player->DurationUs() > 1500000);
        player->SeekTime(1000000);
        QTRY_VERIFY_WITH_TIMEOUT(player->CurrentTimeUs() >= 1000000, 5000);
        QSignalSpy frames(player.get(), &TPlayer::frameReady);
        QVERIFY(frames.wait(5000));
        QCOMPARE(player->CurrentFrame().size(), QSize(160, 120));
        // The meters' source: the decoded tone's peaks.
        QSignalSpy peaks(player.get(), &TPlayer::audioPeaks);
        QTRY_VERIFY_WITH_TIMEOUT(!peaks.isEmpty() && std::isfinite(peaks.last().at(0).toDouble()), 5000);
        QVERIFY(peaks.last().at(0).toDouble() > -30);
    }

    // The first picture shown is the moment's, not the chunk's first; fileOpened comes with
    // the duration known. Negative starts count back from the end (the session's seconds to
    // the chunk's end); one before the beginning (a moment in the gap before the chunk)
    // plays from the start.
    void opensAtTheMomentWithItsPicture_data()
    {
        QTest::addColumn<qint64>("startUs");
        QTest::newRow("3 s before the end") << qint64(-3000000);
        QTest::newRow("2.52 s, between keyframes") << qint64(2520000);
        QTest::newRow("before the beginning") << qint64(-60000000);
    }
    void opensAtTheMomentWithItsPicture()
    {
        QFETCH(qint64, startUs);
        TChunkAdapter adapter;
        auto player = NewPlayer();
        player->SetMemoryAdapter(&adapter);
        adapter.SetSource(Counted());
        qint64 durationWhenOpened = -1;
        connect(player.get(), &TPlayer::fileOpened, this, [&] { durationWhenOpened = player->DurationUs(); });
        QList<int> pictures;
        connect(player.get(), &TPlayer::frameReady, this, [&](const QImage &frame) { pictures << FrameNumber(frame); });
        QSignalSpy failed(player.get(), &TPlayer::openFailed);
        player->OpenAt(player->AdapterUrl(u"chunk"_s), startUs);
        QTRY_VERIFY_WITH_TIMEOUT(!pictures.isEmpty() && durationWhenOpened >= 0, 10000);
        QCOMPARE(failed.count(), 0);
        QVERIFY2(durationWhenOpened > 7000000, qPrintable(QString::number(durationWhenOpened)));
        const qint64 momentUs = std::max<qint64>(0, startUs < 0 ? durationWhenOpened + startUs : startUs);
        const int expected = int(momentUs / 40000);
        // One frame of leeway for where the duration's end is counted from.
        QVERIFY2(std::abs(pictures.first() - expected) <= (startUs < 0 && momentUs > 0 ? 1 : 0),
                 qPrintable(u"first picture %1, the moment's %2"_s.arg(pictures.first()).arg(expected)));
    }

    // Pictures the render thread finishes for the previous source are not shown once
    // another open or a stop was asked for, even when a redraw is forced at that moment.
    void showsNoPictureOfThePreviousSource()
    {
        TChunkAdapter adapter;
        auto player = NewPlayer();
        player->SetMemoryAdapter(&adapter);
        adapter.SetSource(Counted());
        QList<int> pictures;
        connect(player.get(), &TPlayer::frameReady, this, [&](const QImage &frame) { pictures << FrameNumber(frame); });
        player->Open(player->AdapterUrl(u"chunk"_s));
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() >= 5, 10000);
        QVERIFY(pictures.last() < 100);

        pictures.clear();
        player->OpenAt(player->AdapterUrl(u"chunk"_s), 6000000); // frame 150
        player->SetTargetSize(QSize(160, 120));
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() >= 3, 10000);
        QVERIFY2(pictures.first() == 150 && std::all_of(pictures.begin(), pictures.end(), [](int n) { return n >= 150; }),
                 qPrintable(Numbers(pictures)));

        player->Stop();
        pictures.clear();
        player->SetTargetSize(QSize(160, 120));
        QTest::qWait(500);
        QVERIFY2(pictures.isEmpty(), qPrintable(Numbers(pictures)));
        QVERIFY(player->CurrentFrame().isNull());
    }

    // The engine's own words reach the session, and a live address that answers at once
    // fails at once, not after the read time-out.
    void openFailureSaysWhy_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("expected");
        QTest::newRow("404") << true << u"404"_s;
        QTest::newRow("refused") << false << u"refused"_s;
    }
    void openFailureSaysWhy()
    {
        QFETCH(bool, listening);
        QFETCH(QString, expected);
        TOneAnswerServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QVERIFY(server.isListening());
        const QString url = server.Url();
        if (!listening)
            server.close();
        auto player = NewPlayer();
        player->SetReadTimeout(60000);
        QSignalSpy failed(player.get(), &TPlayer::openFailed);
        QSignalSpy opened(player.get(), &TPlayer::fileOpened);
        player->Open(url);
        QVERIFY(failed.wait(20000));
        QCOMPARE(opened.count(), 0);
        const QString reason = failed.first().first().toString();
        QVERIFY2(reason.contains(expected, Qt::CaseInsensitive), qPrintable(reason));
        QCOMPARE(player->State(), TPlayState::Stop);
    }

    // A live source keeps a few seconds of the stream in memory, ahead and behind, however
    // much it could send: the engine's network cache would hold up to 200 MiB.
    void liveKeepsSecondsOfBuffer()
    {
        const QString path = FDir.filePath(u"long.ts"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                    u"testsrc=size=160x120:rate=25"_s, u"-t"_s, u"60"_s, u"-c:v"_s, u"mpeg2video"_s,
                                    u"-g"_s, u"12"_s, u"-b:v"_s, u"2000k"_s, u"-minrate"_s, u"2000k"_s,
                                    u"-maxrate"_s, u"2000k"_s, u"-bufsize"_s, u"1000k"_s, u"-f"_s, u"mpegts"_s, path});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QFile ts(path);
        QVERIFY(ts.open(QIODevice::ReadOnly));
        TFastLiveServer server(ts.readAll());
        QVERIFY(server.isListening());
        const double bytesPerSecond = ts.size() / 60.0;

        auto player = NewPlayer();
        QSignalSpy opened(player.get(), &TPlayer::fileOpened);
        player->Open(server.Url());
        QVERIFY(opened.wait(10000));
        // Play through a part of it quickly, so that much lies behind the picture too.
        player->SetAudioEnabled(false);
        player->SetSpeed(8);
        QTRY_VERIFY_WITH_TIMEOUT(player->CurrentTimeUs() > 20000000, 15000);
        QSignalSpy read(player.get(), &TMpvPlayer::propertyRead);
        player->ReadProperty(u"demuxer-cache-state"_s);
        QVERIFY(read.wait(5000));
        const QVariantMap state = read.first().at(1).toMap();
        QVERIFY2(state.contains(u"fw-bytes"_s), qPrintable(QStringList(state.keys()).join(u' ')));
        const double ahead = state.value(u"fw-bytes"_s).toDouble() / bytesPerSecond;
        const double held = state.value(u"total-bytes"_s, state.value(u"fw-bytes"_s)).toDouble() / bytesPerSecond;
        QVERIFY2(ahead <= 15 && held <= 15, qPrintable(u"%1 s ahead, %2 s held"_s.arg(ahead).arg(held)));
    }

    // A live stream whose server stops sending and closes: the session hears of it.
    void liveStreamThatClosesEnds()
    {
        QFile ts(FDir.filePath(u"run/00001.mpg"_s));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        TOneAnswerServer server("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n" + ts.readAll());
        QVERIFY(server.isListening());
        auto player = NewPlayer();
        QSignalSpy opened(player.get(), &TPlayer::fileOpened);
        QSignalSpy ended(player.get(), &TPlayer::streamEnded);
        QSignalSpy failed(player.get(), &TPlayer::openFailed);
        player->Open(server.Url());
        QVERIFY(opened.wait(10000));
        QVERIFY(ended.wait(10000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!ended.first().first().toString().isEmpty());
        QVERIFY(player->State() == TPlayState::End || player->State() == TPlayState::Stop);
        QCOMPARE(ended.count(), 1);
    }

    // The loudness beside the meters: BS.1770 values of what plays, the integration
    // starting again at a seek. Mono 1 kHz at -13 dBFS for 4 s, then -33 dBFS: -16 and
    // -36 LUFS (a mono sine's loudness is its peak level less 3 dB).
    void loudnessOfWhatPlaysAndSeekResets()
    {
        const QString path = FDir.filePath(u"steps.mpg"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                    u"testsrc=size=160x120:rate=25"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                    u"aevalsrc=if(lt(t\\,4)\\,0.2238721\\,0.0223872)*sin(2*PI*1000*t):s=48000"_s,
                                    u"-t"_s, u"9"_s, u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s, u"-c:a"_s,
                                    u"mp2"_s, u"-b:a"_s, u"192k"_s, u"-f"_s, u"mpegts"_s, path});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        TChunkAdapter adapter;
        auto player = NewPlayer();
        player->SetMemoryAdapter(&adapter);
        adapter.SetSource(path);
        QList<QList<double>> values;
        connect(player.get(), &TPlayer::loudness, this, [&](double m, double s, double i) { values.append({m, s, i}); });
        QSignalSpy opened(player.get(), &TPlayer::fileOpened);
        player->Open(player->AdapterUrl(u"chunk"_s));
        QVERIFY(opened.wait(10000));
        // Three seconds into the loud part every value reads it.
        QTRY_VERIFY_WITH_TIMEOUT(player->CurrentTimeUs() >= 3000000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!values.isEmpty() && std::isfinite(values.last().at(0)), 5000);
        for (int k = 0; k < 3; ++k)
            QVERIFY2(std::abs(values.last().at(k) + 16) <= 0.5, qPrintable(QString::number(values.last().at(k))));
        // Sought into the quiet part, the integration holds the quiet part only.
        player->SeekTime(5000000);
        QTRY_VERIFY_WITH_TIMEOUT(player->CurrentTimeUs() >= 7000000, 10000);
        QVERIFY2(std::abs(values.last().at(0) + 36) <= 0.5, qPrintable(QString::number(values.last().at(0))));
        // Without the reset the loud part would hold it near -16 (the quiet part falls under
        // the relative gate); the engine lets a sliver of the audio before the seek through,
        // hence the wider margin.
        QVERIFY2(std::abs(values.last().at(2) + 36) <= 2, qPrintable(QString::number(values.last().at(2))));
    }
};

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
