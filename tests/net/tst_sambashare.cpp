// A real Samba share on loopback (fixture samba.sh): logged on with good credentials,
// refused with bad ones without a word, and an archive template and a job file that name
// \\127.0.0.1\test\... played and exported through the path map.
#include "TestFiles.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UConfig.h"
#include "UConverterQueue.h"
#include "UMpvPlayer.h"
#include "UPathMap.h"
#include "UPlayerSession.h"
#include "UShares.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList Messages;
QtMessageHandler PreviousHandler = nullptr;
void Capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Messages << text;
    PreviousHandler(type, context, text);
}

class TNoLog : public TLogSink {
public:
    void Log(const QString &, const QString &) override {}
};

bool RunFFmpeg(const QString &folder, const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// ffprobe's answer for one entry of the output's format ("duration", "format_name").
QString Probe(const QString &file, const QString &entry)
{
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format="_s + entry,
                                 u"-of"_s, u"default=nw=1:nk=1"_s, file});
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSambaShare : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QHash<QString, QString> FEnv;
    QString FShareUnc; // \\127.0.0.1\test
    QString FFolder;   // the folder behind the share, as the server keeps it
    int FPort = 0;
    QDateTime FStart; // the recording's start: chunk k ends 2k s later

    QString WriteConfig(const QString &login)
    {
        const QString path = FDir.filePath(u"TConfig.ini"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write((u"[Login]\r\nSharePort="_s + QString::number(FPort) + u"\r\n"_s + login).toUtf8());
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QFile env(qEnvironmentVariable("TESSALY_SAMBA_ENV"));
        QVERIFY2(env.open(QIODevice::ReadOnly), "the samba fixture did not run");
        for (const QByteArray &line : env.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                FEnv.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        // The desktop session of the fixture, where gio finds GVfs.
        qputenv("DBUS_SESSION_BUS_ADDRESS", FEnv.value(u"DBUS_SESSION_BUS_ADDRESS"_s).toUtf8());
        qputenv("XDG_RUNTIME_DIR", FEnv.value(u"XDG_RUNTIME_DIR"_s).toUtf8());
        FPort = FEnv.value(u"TESSALY_SMB_PORT"_s).toInt();
        FFolder = FEnv.value(u"TESSALY_SMB_FOLDER"_s);
        FShareUnc = u"\\\\127.0.0.1\\"_s + FEnv.value(u"TESSALY_SMB_SHARE"_s);
        QVERIFY(FPort > 0 && QFileInfo(FFolder).isDir());

        // The recorder's archive on the server: News/<day>/run1/00001.mpg ... three 2 s chunks.
        FStart = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0));
        const QString run = FFolder + u"/News/20260301/run1"_s;
        QVERIFY(QDir().mkpath(run));
        QVERIFY(RunFFmpeg(run, {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25"_s,
                                u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=1000:sample_rate=48000"_s,
                                u"-t"_s, u"6"_s, u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s,
                                u"-c:a"_s, u"mp2"_s, u"-f"_s, u"segment"_s, u"-segment_time"_s, u"2"_s,
                                u"-segment_format"_s, u"mpegts"_s, u"-segment_start_number"_s, u"1"_s,
                                u"%05d.mpg"_s}));
        for (int k = 1; k <= 3; ++k)
            QVERIFY(SetLastWrite(run + u"/%1.mpg"_s.arg(k, 5, 10, QChar(u'0')), FStart.addSecs(2 * k)));
        QVERIFY(SetLastWrite(run, FStart.addSecs(6)));

        QLoggingCategory::setFilterRules(u"tessaly.*=true"_s);
        PreviousHandler = qInstallMessageHandler(Capture);
    }

    void cleanupTestCase() { qInstallMessageHandler(PreviousHandler); }

    // Bad credentials first: once the share is mounted in the session, it stays reached.
    void refusedSilentlyThenReached()
    {
        const QString password = FEnv.value(u"TESSALY_SMB_PASSWORD"_s);
        TShareConnector connector(FPort, 30000);
        Messages.clear();
        QVERIFY(!connector.ConnectShare(FShareUnc, u"root"_s, password + u"x"_s));
        QVERIFY(connector.LocalFolder().isEmpty());
        QVERIFY(!connector.ConnectShare(FShareUnc, u"nobody-here"_s, password));

        // A bare resource logs on as root with the default password, a setting.
        TConfigFile config;
        QVERIFY(config.Open(WriteConfig(u"DefaultSharePassword="_s + password + u"\r\nPath1=//127.0.0.1/TEST/News\r\n"_s)));
        TPathMap map;
        ConnectConfiguredShares(config, connector, map);
        QCOMPARE(map.Entries().size(), 1);
        const QString local = map.Entries().first().Local;
        QCOMPARE(map.Entries().first().Key, u"//127.0.0.1/test"_s);

        // The share's files are local files now, to read and to write.
        QVERIFY(QFileInfo(map.Map(FShareUnc + u"\\news\\20260301\\RUN1\\00001.mpg"_s)).isFile());
        QFile written(map.Map(FShareUnc + u"\\written.txt"_s));
        QVERIFY2(written.open(QIODevice::WriteOnly), qPrintable(written.fileName()));
        written.write("through the share");
        written.close();
        QFile kept(FFolder + u"/written.txt"_s);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("through the share"));
        QVERIFY(written.fileName().startsWith(local + u'/'));

        // Never a password in what the program said.
        for (const QString &m : std::as_const(Messages))
            QVERIFY2(!m.contains(password), qPrintable(m));
    }

    // TConfig.ini as the viewer reads it: the share of Path1 with its credentials, and the
    // archive template of the channel row a network path. The moment plays; a job file
    // naming chunks and an output on the share is exported there.
    void templateAndJobFileThroughTheShare()
    {
        const QString password = FEnv.value(u"TESSALY_SMB_PASSWORD"_s);
        TConfigFile config;
        QVERIFY(config.Open(WriteConfig(u"Path1="_s + FShareUnc + u";root;"_s + password + u"\r\n"_s)));
        ConnectConfiguredShares(config);
        QVERIFY(!CurrentPathMap().IsEmpty());

        TFolderDirectory directory(FShareUnc + u"\\NEWS\\#Date"_s, u"News"_s);
        TArchiveLocator locator(directory);
        const TLocation at = locator.Locate(u"News"_s, FStart.addSecs(3), false);
        QVERIFY2(at.Found, qPrintable(at.Message));
        QCOMPARE(QFileInfo(at.FileName).fileName(), u"00002.mpg"_s);
        QCOMPARE(at.SecondsToEnd, 1);

        TMpvPlayer::TOptions options;
        options.AudioOutput = u"null"_s;
        auto player = std::make_unique<TMpvPlayer>(options);
        player->SetTargetSize(QSize(160, 120));
        TNoLog log;
        TPlayerSession session(std::move(player), locator, [] { return QDateTime::currentDateTime(); }, log);
        QSignalSpy frames(&session, &TPlayerSession::frameReady);
        QVERIFY(session.PlayAt(u"News"_s, FStart.addSecs(3)));
        QVERIFY(frames.wait(20000));
        QCOMPARE(session.Mode(), TSessionMode::Archive);
        QCOMPARE(QFileInfo(session.PictureChunk()).fileName(), u"00002.mpg"_s);
        session.Stop();

        const QString jobs = FDir.filePath(u"jobs"_s);
        QVERIFY(QDir().mkpath(jobs));
        QFile job(jobs + u"/clip.ini"_s);
        QVERIFY(job.open(QIODevice::WriteOnly));
        const QString run = FShareUnc + u"\\News\\20260301\\run1\\"_s;
        job.write((u"[]\r\nInput="_s + run + u"00001.mpg|"_s + run + u"00002.MPG|\r\n"_s
                   + u"Format=-c copy -f mpegts\r\nOutput="_s + FShareUnc + u"\\Out\\clip.ts\r\n"_s).toUtf8());
        job.close();
        TConverterQueue queue;
        queue.SetJobsFolder(jobs);
        queue.ScanJobsFolder();
        QCOMPARE(queue.Jobs().size(), 1);
        TConverterJob *exported = queue.Jobs().first();
        queue.Start();
        QTRY_VERIFY_WITH_TIMEOUT(exported->Status() == JobCompletedShown || exported->Status() == JobFailedShown,
                                 120000);
        QVERIFY2(exported->Status() == JobCompletedShown, qPrintable(exported->Log().join(u'\n')));
        // On the server, where the job file said; the job file is done with.
        const QString output = FFolder + u"/Out/clip.ts"_s;
        QCOMPARE(Probe(output, u"format_name"_s), u"mpegts"_s);
        const double seconds = Probe(output, u"duration"_s).toDouble();
        QVERIFY2(seconds > 3.5 && seconds < 4.5, qPrintable(QString::number(seconds)));
        QVERIFY(!QFileInfo::exists(jobs + u"/clip.ini"_s));
        SetPathMap(TPathMap());
    }
};

QTEST_MAIN(TestSambaShare)
#include "tst_sambashare.moc"
