// Two sessions on real chunk files with the real engine, as the main window holds them:
// starting the picture-in-picture, swapping it with the main picture (the meters and the
// sound follow the picture that fills the area; a swap while the main picture plays the
// archive leaves only the former PIP channel, live), and the PIP following the main
// picture's moment within a frame through a chunk boundary, a seek and a pause.
#include "TestFiles.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UMpvPlayer.h"
#include "UPipController.h"
#include "UPlayerSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A recording of `seconds` cut into 3-second chunks (or one file when segment is false):
// a test picture and a tone, or silence.
bool MakeRecording(const QString &folder, int seconds, bool tone, bool segment)
{
    QStringList args{u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                     u"-f"_s, u"lavfi"_s, u"-i"_s,
                     tone ? u"sine=frequency=1000:sample_rate=48000"_s : u"anullsrc=r=48000:cl=stereo"_s,
                     u"-t"_s, QString::number(seconds), u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s,
                     u"-b:v"_s, u"1500k"_s, u"-c:a"_s, u"mp2"_s};
    if (segment)
        args << u"-f"_s << u"segment"_s << u"-segment_time"_s << u"3"_s << u"-segment_format"_s << u"mpegts"_s
             << u"-segment_start_number"_s << u"1"_s << u"%05d.mpg"_s;
    else
        args << u"-f"_s << u"mpegts"_s << u"live.ts"_s;
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

class TTwoChannels : public TChannelDirectory {
public:
    QList<TChannel> List;
    QList<TChannel> Channels() const override { return List; }
    TChannelRights Rights(int) override { return {true, true, true}; }
};

class TNoLog : public TLogSink {
public:
    void Log(const QString &, const QString &) override {}
};

std::unique_ptr<TPlayerSession> MakeSession(TArchiveLocator &locator, TLogSink &log)
{
    TMpvPlayer::TOptions options;
    options.AudioOutput = u"null"_s;
    auto player = std::make_unique<TMpvPlayer>(options);
    player->SetTargetSize(QSize(160, 120));
    return std::make_unique<TPlayerSession>(std::move(player), locator, [] { return QDateTime::currentDateTime(); },
                                            log);
}

// The last levels the meters were given.
struct TMeters {
    explicit TMeters(TPipController &pip)
    {
        QObject::connect(&pip, &TPipController::levels, &pip, [this](double left, double) { Left << left; });
    }
    QList<double> Left;
    // The tone reads about -3 dBFS, the silent channel -inf: true once the last readings
    // all say the tone (or all say silence).
    bool Hear(bool tone, int readings = 5) const
    {
        if (Left.size() < readings)
            return false;
        for (qsizetype i = Left.size() - readings; i < Left.size(); ++i)
            if ((Left.at(i) > -30) != tone)
                return false;
        return true;
    }
};
} // namespace

class TestPip : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QDateTime FStart;
    TTwoChannels FChannels;
    TNoLog FLog;

    static qint64 Apart(TPipController &pip) { return pip.Main().WallClock().msecsTo(pip.Pip().WallClock()); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FStart = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
        const QString day = FStart.date().toString(u"yyyyMMdd"_s);
        int id = 0;
        for (const auto &[name, folder, tone] : {std::tuple{u"News 24"_s, u"news24"_s, true},
                                                std::tuple{u"Sport"_s, u"sport"_s, false}}) {
            const QString run = FDir.filePath(folder + u'/' + day + u"/run"_s);
            QVERIFY(QDir().mkpath(run));
            QVERIFY(MakeRecording(run, 15, tone, true));
            // Both recorders started at 10:00:00: chunk k ends at 10:00:00 + 3k s.
            for (int k = 1; k <= 5; ++k)
                QVERIFY(SetLastWrite(run + u"/%1.mpg"_s.arg(k, 5, 10, QChar(u'0')), FStart.addSecs(3 * k)));
            QVERIFY(SetLastWrite(run, FStart.addSecs(15)));
            const QString live = FDir.filePath(folder + u"/live"_s);
            QVERIFY(QDir().mkpath(live));
            QVERIFY(MakeRecording(live, 60, tone, false));
            TChannel channel;
            channel.ID = ++id;
            channel.Name = name;
            channel.Record = FDir.filePath(folder + u"/#Date"_s);
            channel.Url = u"file://"_s + live + u"/live.ts"_s;
            FChannels.List << channel;
        }
    }

    void swapMovesSoundAndMetersAndEndsLiveFromTheArchive()
    {
        TArchiveLocator locator(FChannels);
        auto first = MakeSession(locator, FLog);
        auto second = MakeSession(locator, FLog);
        TPipController pip(*first, *second);
        TMeters meters(pip);
        QSignalSpy shown(&pip, &TPipController::pipShown);
        QSignalSpy swapped(&pip, &TPipController::mainChanged);

        QVERIFY(!pip.SwitchPlayer()); // nothing to swap with yet
        QVERIFY(first->PlayLive(u"News 24"_s));
        first->SetVolume(80);
        QTRY_VERIFY_WITH_TIMEOUT(pip.CanPlayPIP(), 10000);
        QVERIFY(pip.PlayPIP(u"Sport"_s));
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 10000);
        QCOMPARE(shown.at(0).at(0).toBool(), true);
        QCOMPARE(pip.CurrentTVPIP(), u"Sport"_s);
        QCOMPARE(second->Player().Volume(), 0); // the PIP is silent
        QVERIFY(pip.CanStopPIP());
        QTRY_VERIFY_WITH_TIMEOUT(meters.Hear(true), 10000);

        // Double click on the PIP: Sport fills the area, with the sound and the meters.
        QVERIFY(pip.SwitchPlayer());
        QCOMPARE(swapped.count(), 1);
        QCOMPARE(&pip.Main(), second.get());
        QCOMPARE(&pip.Pip(), first.get());
        QCOMPARE(pip.CurrentTVPIP(), u"News 24"_s);
        QCOMPARE(second->Volume(), 80);
        QVERIFY(!second->Muted());
        QVERIFY(first->Muted());
        QTRY_VERIFY_WITH_TIMEOUT(meters.Hear(false), 10000);
        QVERIFY(first->Playing()); // both live channels go on
        // And back.
        QVERIFY(pip.SwitchPlayer());
        QCOMPARE(&pip.Main(), first.get());
        QVERIFY(!first->Muted());
        QVERIFY(second->Muted());
        QTRY_VERIFY_WITH_TIMEOUT(meters.Hear(true), 10000);

        // The main picture plays the archive: after the swap only Sport plays, live.
        QSignalSpy opened(&first->Player(), &TPlayer::fileOpened);
        QVERIFY(first->PlayAt(u"News 24"_s, FStart.addSecs(2)));
        QVERIFY(opened.wait(10000));
        QVERIFY(pip.SwitchPlayer());
        QCOMPARE(&pip.Main(), second.get());
        QCOMPARE(second->Mode(), TSessionMode::Live);
        QCOMPARE(second->Channel(), u"Sport"_s);
        QVERIFY(second->Playing());
        QVERIFY(!pip.PipOn());
        QCOMPARE(shown.last().at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!first->Playing(), 5000);
        QVERIFY(!pip.CanStopPIP());
        QVERIFY(!pip.SwitchPlayer());

        pip.StopPIP();
    }

    void followingPipHoldsWithinAFrame()
    {
        TArchiveLocator locator(FChannels);
        auto first = MakeSession(locator, FLog);
        auto second = MakeSession(locator, FLog);
        TPipController pip(*first, *second);
        QSignalSpy opened(&first->Player(), &TPlayer::fileOpened);
        QVERIFY(first->PlayAt(u"News 24"_s, FStart.addMSecs(1000)));
        QVERIFY(opened.wait(10000));
        pip.SetFollowMainTime(true);
        QVERIFY(pip.PlayPIP(u"Sport"_s));
        QCOMPARE(second->Mode(), TSessionMode::Archive);

        // Both walls are read as the window reads them; a reading of either moves in
        // frame steps, so two pictures within a frame of each other read at most 40 ms apart.
        auto holds = [&](const QDateTime &until, QList<qint64> &apart) {
            QElapsedTimer timer;
            timer.start();
            while (first->WallClock() < until && timer.elapsed() < 15000) {
                QTest::qWait(20);
                if (pip.Pip().Playing() && !pip.Pip().Loading())
                    apart << Apart(pip);
            }
            return first->WallClock() >= until;
        };
        auto settle = [&] {
            // Within a frame for half a second of both pictures moving on (two clocks that
            // stand still during a seek read alike without telling anything).
            int inARow = 0;
            QDateTime mainFrom, pipFrom;
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 10000) {
                QTest::qWait(20);
                if (std::abs(Apart(pip)) > 40) {
                    inARow = 0;
                    continue;
                }
                if (inARow++ == 0) {
                    mainFrom = first->WallClock();
                    pipFrom = second->WallClock();
                }
                if (inARow >= 25 && mainFrom.msecsTo(first->WallClock()) >= 500
                    && pipFrom.msecsTo(second->WallClock()) >= 500)
                    return true;
            }
            return false;
        };
        auto report = [](const QList<qint64> &apart) {
            QStringList texts;
            for (qint64 v : apart)
                texts << QString::number(v);
            return texts.join(u' ');
        };
        // Held: no standing offset, the pictures within a frame of each other nearly all
        // the time, and never more than ten frames apart. A busy machine makes either
        // player show a picture late now and then (one stalls, then catches up), which
        // no follower can foresee.
        auto held = [](const QList<qint64> &apart) {
            if (apart.size() < 20)
                return false;
            qsizetype within = 0;
            double sum = 0;
            for (qint64 v : apart) {
                within += std::abs(v) <= 40;
                sum += double(v);
                if (std::abs(v) > 400)
                    return false;
            }
            return within >= apart.size() * 8 / 10 && std::abs(sum / double(apart.size())) <= 20;
        };
        QVERIFY2(settle(), qPrintable(QString::number(Apart(pip))));

        // Across the boundary of the first chunks (10:00:03) and into the third.
        QList<qint64> apart;
        QVERIFY(holds(FStart.addMSecs(6500), apart));
        QVERIFY2(held(apart), qPrintable(report(apart)));
        QVERIFY(second->Chunks().size() >= 2); // the PIP crossed its own boundary in its stream

        // A seek of the main picture back into the first chunk.
        first->Step(-100);
        QTRY_VERIFY_WITH_TIMEOUT(first->WallClock() < FStart.addMSecs(5000), 5000);
        QVERIFY2(settle(), qPrintable(QString::number(Apart(pip))));
        apart.clear();
        QVERIFY(holds(first->WallClock().addMSecs(1500), apart));
        QVERIFY2(held(apart), qPrintable(report(apart)));

        // Paused: the PIP pauses on the same moment.
        first->TogglePause();
        QTRY_COMPARE_WITH_TIMEOUT(first->Player().State(), TPlayState::Pause, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(second->Player().State(), TPlayState::Pause, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(Apart(pip)) <= 40 && second->Player().State() == TPlayState::Pause, 3000);

        // The main picture live: the PIP live.
        QVERIFY(first->PlayLive(u"News 24"_s));
        QTRY_COMPARE_WITH_TIMEOUT(second->Mode(), TSessionMode::Live, 5000);
        QCOMPARE(second->Channel(), u"Sport"_s);
    }
};

QTEST_MAIN(TestPip)
#include "tst_pip.moc"
