// The session's rules with a player double: where an open starts, the wall clock, seeking
// in the joined stream instead of reopening, following the run after the end without a
// reopen loop, the archive starting later, and a live signal that goes and comes back.
#include "DateFunc.h"
#include "TestFiles.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UPlayer.h"
#include "UPlayerSession.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Records what the session asks; the test plays the engine's part.
class TFakePlayer : public TPlayer {
public:
    struct TOpen {
        QString Url;
        qint64 StartUs;
    };
    QList<TOpen> Opens;
    QList<qint64> Seeks;
    qint64 TimeUs = -1;
    qint64 Duration = 0;
    TPlayState FState = TPlayState::Stop;
    TMemoryAdapter *Adapter = nullptr;

    // Reads the joined input to its end as the engine's reader does; the session's
    // stream appends the chunks that follow.
    void ReadToTheEnd()
    {
        QVERIFY(Adapter->MAAOpen(QString()));
        char buffer[4096];
        while (Adapter->MAARead(buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::processEvents();
    }

    bool ok() const override { return true; }
    QString errorText() const override { return {}; }
    void OpenAt(const QString &url, qint64 startUs) override
    {
        Opens << TOpen{url, startUs};
        SetState(TPlayState::Play);
    }
    void Stop() override { SetState(TPlayState::Stop); }
    void SeekTime(qint64 us) override { Seeks << us; }
    void SeekBytes(qint64, qint64) override {}
    void FrameStep() override {}
    void FrameBackStep() override {}
    void TogglePause() override {}
    void SetSpeed(double) override {}
    void SetAudioEnabled(bool) override {}
    void SetVolume(int) override {}
    int Volume() const override { return 128; }
    void SetMute(bool) override {}
    void SetVideoFilter(const QString &) override {}
    void SetReadTimeout(int) override {}
    qint64 CurrentTimeUs() const override { return TimeUs; }
    qint64 BufferedAheadUs() const override { return AheadUs; }
    qint64 AheadUs = 0;
    qint64 DurationUs() const override { return Duration; }
    TPlayState State() const override { return FState; }
    QImage CurrentFrame() const override { return {}; }
    QList<TStreamInfo> Streams() const override { return {}; }
    void SetMemoryAdapter(TMemoryAdapter *adapter) override { Adapter = adapter; }
    QString AdapterUrl(const QString &name) const override { return u"maa://1:"_s + name; }
    void SetTargetSize(const QSize &) override {}

    void SetState(TPlayState state)
    {
        if (state != FState) {
            FState = state;
            emit stateChanged(state);
        }
    }
    // The engine has opened: the duration is known, the picture is at startUs.
    void Opened(qint64 durationMs)
    {
        Duration = durationMs * 1000;
        const qint64 start = Opens.last().StartUs;
        TimeUs = start < 0 ? std::max<qint64>(0, Duration + start) : start;
        emit fileOpened();
    }
};

class TTestLog : public TLogSink {
public:
    QStringList Rows;
    void Log(const QString &cname, const QString &action) override { Rows << cname + u'|' + action; }
};

struct TRig {
    TRig(const QString &recordTemplate, const QDateTime &now)
        : Directory(recordTemplate, u"News 24"_s, u"http://127.0.0.1:9/live"_s)
        , Locator(Directory)
        , Now(now)
    {
        auto player = std::make_unique<TFakePlayer>();
        Player = player.get();
        Session = std::make_unique<TPlayerSession>(std::move(player), Locator, [this] { return Now; }, Log);
        QObject::connect(Session.get(), &TPlayerSession::message, Session.get(), [this](const QString &t) { Messages << t; });
        QObject::connect(Session.get(), &TPlayerSession::pictureText, Session.get(), [this](const QString &t) { Picture = t; });
    }
    TFolderDirectory Directory;
    TArchiveLocator Locator;
    TTestLog Log;
    QDateTime Now;
    QStringList Messages;
    QString Picture;
    TFakePlayer *Player = nullptr;
    std::unique_ptr<TPlayerSession> Session;
};
} // namespace

class TestSessionRules : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QDate FDay = QDate(2026, 12, 12);
    QString FTemplate;

    QString Chunk(const QString &run, int n) const
    {
        return FDir.filePath(u"ch/20261212/"_s + run + u"/%1.mpg"_s.arg(n, 5, 10, QChar(u'0')));
    }
    // A run of two-minute chunks; chunk k ends at start + 2k minutes.
    void MakeRun(const QString &run, const QTime &start, int chunks)
    {
        QVERIFY(QDir().mkpath(FDir.filePath(u"ch/20261212/"_s + run)));
        for (int k = 1; k <= chunks; ++k) {
            QFile f(Chunk(run, k));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000, 'x'));
            f.close();
            QVERIFY(SetLastWrite(Chunk(run, k), QDateTime(FDay, start).addSecs(120 * k)));
        }
        QVERIFY(SetLastWrite(FDir.filePath(u"ch/20261212/"_s + run), QDateTime(FDay, start).addSecs(120 * chunks)));
    }
    QDateTime At(int h, int m, int s, int ms = 0) const { return QDateTime(FDay, QTime(h, m, s, ms)); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FTemplate = FDir.filePath(u"ch/#Date"_s);
        MakeRun(u"run-a"_s, QTime(10, 0), 3);  // 10:00 .. 10:06
        MakeRun(u"run-b"_s, QTime(11, 0), 2);  // 11:00 .. 11:04, after a gap
    }

    void opensAtTheMomentAndTheClockReadsThePicture()
    {
        TRig rig(FTemplate, At(12, 0, 0));
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, At(10, 3, 30, 600)));
        // One open, at the moment counted back from the chunk's end (10:04:00).
        QCOMPARE(rig.Player->Opens.size(), 1);
        QCOMPARE(rig.Player->Opens[0].Url, u"maa://1:"_s + Chunk(u"run-a"_s, 2));
        QCOMPARE(rig.Player->Opens[0].StartUs, -29400 * 1000LL);
        rig.Player->Opened(120000);
        QCOMPARE(rig.Session->StreamStart(), At(10, 2, 0));
        QCOMPARE(rig.Session->WallClock(), At(10, 3, 30, 600));
        QCOMPARE(rig.Log.Rows, QStringList{u"News 24|2026/12/12 10:04:00"_s});
        QVERIFY(rig.Messages.isEmpty());
    }

    // A step into the chunk the stream appended while the picture was still in the one
    // before: a seek in the stream, not a reopen, and the clock reads the picture's time
    // (it was a chunk off when the appended chunk became "current").
    void aStepIntoAnAppendedChunkSeeksInTheStream()
    {
        TRig rig(FTemplate, At(12, 0, 0));
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, At(10, 3, 50)));
        rig.Player->Opened(120000);
        rig.Player->ReadToTheEnd();
        QCOMPARE(rig.Session->Chunks(), (QStringList{Chunk(u"run-a"_s, 2), Chunk(u"run-a"_s, 3)}));
        QCOMPARE(rig.Session->PictureChunk(), Chunk(u"run-a"_s, 2));
        rig.Player->TimeUs = 115000 * 1000LL; // 10:03:55
        rig.Session->Step(250);
        QCOMPARE(rig.Player->Opens.size(), 1);
        QCOMPARE(rig.Player->Seeks.last(), 125000 * 1000LL);
        rig.Player->TimeUs = rig.Player->Seeks.last();
        QCOMPARE(rig.Session->WallClock(), At(10, 4, 5));
        QCOMPARE(rig.Session->PictureChunk(), Chunk(u"run-a"_s, 3));
        // Asking for a moment in it seeks as well; every request writes its row.
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, At(10, 5, 0)));
        QCOMPARE(rig.Player->Opens.size(), 1);
        QCOMPARE(rig.Player->Seeks.last(), 180000 * 1000LL);
        QCOMPARE(rig.Log.Rows.size(), 2);
    }

    void aMomentBeforeTheDaysFirstChunkSaysTheArchiveStartsLater_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("told");
        QTest::newRow("before the day's first chunk") << At(3, 0, 0) << true;
        QTest::newRow("in the gap between two runs") << At(10, 30, 0) << false;
        QTest::newRow("inside a chunk") << At(10, 1, 0) << false;
    }
    void aMomentBeforeTheDaysFirstChunkSaysTheArchiveStartsLater()
    {
        QFETCH(QDateTime, moment);
        QFETCH(bool, told);
        TRig rig(FTemplate, At(12, 0, 0));
        QSignalSpy later(rig.Session.get(), &TPlayerSession::archiveStartsLater);
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, moment));
        rig.Player->Opened(120000);
        QCOMPARE(later.count(), told ? 1 : 0);
        QCOMPARE(rig.Messages.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(later.first().first().toDateTime(), At(10, 0, 0));
            QCOMPARE(rig.Messages.first(), u"The archive starts later: at 2026/12/12 10:00:00"_s);
        }
    }

    // At the end of the stream with nothing new on disk the session waits; it opens
    // once when the recorder has gone on, and writes one row for that open.
    void theEndOfTheStreamReopensOnlyWhenTheRecorderWentOn()
    {
        QTemporaryDir dir;
        const QString run = dir.filePath(u"20261212/run"_s);
        QVERIFY(QDir().mkpath(run));
        auto write = [&](int n, const QDateTime &end) {
            QFile f(run + u"/%1.mpg"_s.arg(n, 5, 10, QChar(u'0')));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write(QByteArray(2 * 1024 * 1024, 'x'));
            f.close();
            QVERIFY(SetLastWrite(f.fileName(), end));
            QVERIFY(SetLastWrite(run, end));
        };
        write(1, At(10, 2, 0));
        TRig rig(dir.filePath(u"#Date"_s), At(10, 3, 0));
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, At(10, 1, 0)));
        rig.Player->Opened(120000);
        rig.Player->TimeUs = 120000 * 1000LL;
        rig.Player->SetState(TPlayState::End);
        for (int i = 0; i < 5; ++i)
            QTest::qWait(220); // several follow checks
        QCOMPARE(rig.Player->Opens.size(), 1);
        QCOMPARE(rig.Log.Rows.size(), 1);
        write(2, At(10, 4, 0)); // the recorder goes on in the next chunk
        QTRY_COMPARE_WITH_TIMEOUT(rig.Player->Opens.size(), 2, 3000);
        QCOMPARE(rig.Player->Opens[1].Url, u"maa://1:"_s + run + u"/00002.mpg"_s);
        QCOMPARE(rig.Log.Rows.size(), 2);
        QTest::qWait(1500);
        QCOMPARE(rig.Player->Opens.size(), 2);
    }

    // A lost live stream is tried again every few seconds however long the source stays
    // away, and its text stays until the first new picture replaces it.
    void aLostLiveSignalIsShownAndComesBack()
    {
        TRig rig(FTemplate, At(12, 0, 0));
        QSignalSpy levels(rig.Session.get(), &TPlayerSession::levels);
        QSignalSpy frames(rig.Session.get(), &TPlayerSession::frameReady);
        QVERIFY(rig.Session->PlayLive(u"News 24"_s));
        // The previous picture is cleared before the new channel's comes.
        QVERIFY(!frames.isEmpty() && frames.first().first().value<QImage>().isNull());
        rig.Player->Opened(0);
        QCOMPARE(rig.Picture, QString());
        emit rig.Player->streamEnded(u"Connection reset by peer"_s);
        QCOMPARE(rig.Picture, u"No signal\nConnection reset by peer"_s);
        QVERIFY(!levels.isEmpty() && std::isinf(levels.last().first().toDouble()));
        QVERIFY(rig.Session->SignalLost());
        // The timer of the next attempt.
        QTimer *retry = nullptr;
        for (QTimer *timer : rig.Session->findChildren<QTimer *>())
            if (timer->isSingleShot() && timer->isActive())
                retry = timer;
        QVERIFY(retry);
        for (int attempt = 1; attempt <= 8; ++attempt) {
            QVERIFY(retry->isActive());
            QVERIFY2(retry->interval() <= 4000, qPrintable(u"attempt %1 waits %2 ms"_s.arg(attempt).arg(retry->interval())));
            retry->start(0); // the wait is over
            QTRY_COMPARE(rig.Player->Opens.size(), 1 + attempt);
            QCOMPARE(rig.Player->Opens.last().Url, u"http://127.0.0.1:9/live"_s);
            if (attempt < 8)
                emit rig.Player->openFailed(u"Connection refused"_s);
        }
        QCOMPARE(rig.Picture, u"No signal\nConnection refused"_s);
        rig.Player->Opened(0);
        QVERIFY(!rig.Session->SignalLost());
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        emit rig.Player->frameReady(picture);
        QCOMPARE(rig.Picture, QString());
        QCOMPARE(frames.last().first().value<QImage>(), picture);
        QVERIFY(!retry->isActive());
        QCOMPARE(rig.Log.Rows, QStringList{u"News 24|Live"_s}); // reconnecting writes no rows
    }

    // A step forward past the newest recorded picture (the live edge) finds nothing
    // further: playback stays at the newest picture, and no box stops the operator.
    void aStepPastTheNewestPictureStaysQuiet_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("10 s") << 250;
        QTest::newRow("1 s") << 25;
        QTest::newRow("a frame") << 1;
    }
    void aStepPastTheNewestPictureStaysQuiet()
    {
        QFETCH(int, step);
        TRig rig(FTemplate, At(11, 4, 5));
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, At(11, 3, 0))); // the newest chunk
        rig.Player->Opened(120000);
        rig.Player->TimeUs = 120000 * 1000LL; // the newest picture
        rig.Session->Step(step);
        rig.Session->StartSeeking(step);
        for (int i = 0; i < 5; ++i)
            rig.Session->Tick();
        rig.Session->StopSeeking();
        QVERIFY2(rig.Messages.isEmpty(), qPrintable(rig.Messages.join(u" / "_s)));
        QCOMPARE(rig.Player->Opens.size(), 1);
        for (qint64 us : std::as_const(rig.Player->Seeks))
            QVERIFY(us <= 120000 * 1000LL);
    }

    // "Play this programme": the marks are the programme's start and end from the open on,
    // whatever the joined stream loads later; an end beyond what is recorded stays the
    // programme's end.
    void programmeMarksAreTheProgrammes_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("inside the chunk") << At(10, 2, 30) << At(10, 3, 40);
        QTest::newRow("ending in a later chunk") << At(10, 3, 0) << At(10, 5, 10);
        QTest::newRow("ending after the recording") << At(10, 3, 0) << At(10, 13, 0);
    }
    void programmeMarksAreTheProgrammes()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        TRig rig(FTemplate, At(12, 0, 0));
        QVERIFY(rig.Session->PlayAt(u"News 24"_s, start));
        rig.Session->MarkProgramme(start, end);
        rig.Player->Opened(120000);
        const QDateTime streamStart = rig.Session->StreamStart();
        QCOMPARE(streamStart, At(10, 2, 0));
        auto check = [&] {
            QCOMPARE(rig.Session->SelStart(), int(streamStart.msecsTo(start)));
            QCOMPARE(rig.Session->SelEnd(), int(streamStart.msecsTo(end)));
        };
        check();
        // The stream takes up the chunks that follow and the engine learns their length.
        rig.Player->TimeUs = 60000 * 1000LL;
        rig.Player->ReadToTheEnd();
        QCOMPARE(rig.Session->Chunks().size(), 2);
        for (qint64 duration = 130000; duration <= 240000; duration += 10000) {
            rig.Player->Duration = duration * 1000;
            rig.Session->Tick();
            check();
        }
    }

    void aLiveAddressThatFailsSaysWhy()
    {
        TRig rig(FTemplate, At(12, 0, 0));
        QVERIFY(rig.Session->PlayLive(u"News 24"_s));
        emit rig.Player->openFailed(u"HTTP error 404 Not Found"_s);
        QCOMPARE(rig.Picture, u"No signal\nHTTP error 404 Not Found"_s);
    }

    void aFrozenLivePictureIsALostSignal()
    {
        TRig rig(FTemplate, At(12, 0, 0));
        QVERIFY(rig.Session->PlayLive(u"News 24"_s));
        rig.Player->Opened(0);
        rig.Player->TimeUs = 5000000;
        for (int i = 0; i < 29; ++i)
            rig.Session->Tick();
        QVERIFY(!rig.Session->SignalLost());
        for (int i = 0; i < 2; ++i)
            rig.Session->Tick();
        QVERIFY(rig.Session->SignalLost());
        QCOMPARE(rig.Picture, u"No signal"_s);
    }

    // The source sends from its last key frame, so the picture may trail it by seconds;
    // the engine's buffer is fullest (holds the whole lag) just after a packet came.
    void theLiveClockReadsThePictureNotTheSource()
    {
        TRig rig(FTemplate, At(12, 0, 0));
        QVERIFY(rig.Session->PlayLive(u"News 24"_s));
        rig.Player->Opened(0);
        auto run = [&rig](int ticks, qint64 lagMs) {
            for (int i = 0; i < ticks; ++i) {
                rig.Player->TimeUs += 100000;
                rig.Player->AheadUs = (lagMs - 100 * (i % 5)) * 1000; // a packet every 0.5 s
                rig.Session->Tick();
            }
        };
        run(40, 4000);
        QCOMPARE(rig.Session->WallClock(), At(11, 59, 56));
        run(40, 1000); // the engine caught up
        QCOMPARE(rig.Session->WallClock(), At(11, 59, 59));
    }

    void logRowsKeepTheGregorianDateInTheShamsiCalendar()
    {
        SetShamsiMode(true);
        TRig rig(FDir.filePath(u"ch/#Date"_s), At(12, 0, 0));
        // The folders are named in the display calendar: none for a Shamsi date here, so
        // play a chunk directly.
        QVERIFY(rig.Session->PlayFile(u"News 24"_s, Chunk(u"run-a"_s, 1)));
        SetShamsiMode(false);
        QCOMPARE(rig.Log.Rows, QStringList{u"News 24|2026/12/12 10:02:00"_s});
    }
};

QTEST_MAIN(TestSessionRules)
#include "tst_sessionrules.moc"
