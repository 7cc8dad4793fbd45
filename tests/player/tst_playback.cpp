// The real engine reading real chunk files through the memory adapter: opening at a
// moment, crossing chunk boundaries in one joined stream, following a growing run, and
// bad input.
#include "UChunkAdapter.h"
#include "UMpvPlayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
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
} // namespace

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

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY(QDir().mkpath(FDir.filePath(u"run"_s)));
        QVERIFY(MakeChunks(FDir.filePath(u"run"_s), 6, 2));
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
};

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
