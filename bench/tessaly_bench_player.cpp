// Drives the viewer's own player and archive classes for the scripts in this folder and
// prints what it measured as "key value" lines; the scripts compare them with the public
// tools. Nothing here re-implements the viewer: it calls the same classes the session does.
#include "UArchive.h"
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UDbChannelDirectory.h"
#include "UChunkAdapter.h"
#include "UDMCommon.h"
#include "UMpvPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Usage = uR"(Usage:
  tessaly_bench_player first-frame --to-end SECONDS --frame N [--save IMAGE] [--vf FILTER|none] CHUNK
      Opens CHUNK as the archive session does, in one step at SECONDS before its end, and
      prints the milliseconds until the first rendered picture of that moment: the one
      that carries frame number N, or a neighbour (saved as IMAGE).
  tessaly_bench_player gap --boundaries S1,S2,... [--fps F] [--after SECONDS] SOURCE
      Plays SOURCE ("a.mpg|b.mpg|" or one chunk whose run is followed) at 1x and prints the
      largest interval between two rendered frames around each boundary (seconds of play
      time), the steps of the play time and of the pictures' frame numbers.
  tessaly_bench_player pip --seconds S --pip PIP MAIN
      Plays MAIN (rendered at 720x576) and PIP (rendered at 200x150) at once, each through
      its own chunk adapter and player as the window's two sessions do, for S seconds of
      play time of the main picture; prints the frames each rendered. (The script takes
      the process's CPU time.)
  tessaly_bench_player locate --folder TEMPLATE --at "YYYY/MM/DD HH:NN:SS" [--runs N]
      Times the in-process lookup as the viewer makes it (the archive locator over a
      folder template): day list load + find, and find in the loaded list.
)"_s;

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

int Fail(const QString &message)
{
    QTextStream(stderr) << "tessaly_bench_player: " << message << "\n";
    return 1;
}

double Ms(qint64 ns) { return double(ns) / 1e6; }

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "--name value" pairs and one trailing positional argument.
struct TArgs {
    QHash<QString, QString> Options;
    QString Positional;
    bool Parse(const QStringList &args)
    {
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i].startsWith(u"--"_s)) {
                if (i + 1 >= args.size())
                    return false;
                Options.insert(args[i].mid(2), args[i + 1]);
                ++i;
            } else if (Positional.isEmpty()) {
                Positional = args[i];
            } else {
                return false;
            }
        }
        return true;
    }
    QString Value(const QString &name, const QString &fallback = {}) const
    {
        return Options.value(name, fallback);
    }
};

// The frame number the bench recordings carry as 16 black/white 32x32 blocks along the
// bottom left of a 720x576 picture, least significant bit first (see lib.sh); -1 for a
// picture of another size.
int FrameNumber(const QImage &image)
{
    if (image.size() != QSize(720, 576))
        return -1;
    int n = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (qGray(image.pixel(bit * 32 + 16, 560)) >= 128)
            n |= 1 << bit;
    return n;
}

// Pictures are rendered at the recordings' own size, so the frame number reads back.
// vf: the video filter, the session's by default ("none": none, to compare).
std::unique_ptr<TMpvPlayer> NewPlayer(TChunkAdapter &adapter, const QString &vf = kDeinterlaceFilter)
{
    // No audio device on a bench machine; the null output keeps mpv's clock as a device would.
    TMpvPlayer::TOptions options;
    options.AudioOutput = u"null"_s;
    auto player = std::make_unique<TMpvPlayer>(options);
    player->SetMemoryAdapter(&adapter);
    player->SetTargetSize(QSize(720, 576));
    if (vf != u"none"_s)
        player->SetVideoFilter(vf);
    return player;
}

int FirstFrame(const TArgs &args, const QElapsedTimer &sinceStart)
{
    const int toEnd = args.Value(u"to-end"_s).toInt();
    const int moment = args.Value(u"frame"_s, u"-1"_s).toInt();
    if (args.Positional.isEmpty() || toEnd <= 0 || moment < 0)
        return Fail(u"first-frame needs --to-end SECONDS, --frame N and a chunk"_s);

    const qint64 tCreate = sinceStart.nsecsElapsed();
    TChunkAdapter adapter;
    auto player = NewPlayer(adapter, args.Value(u"vf"_s, kDeinterlaceFilter));
    if (!player->ok())
        return Fail(player->errorText());
    const qint64 tOpen = sinceStart.nsecsElapsed();
    qint64 tOpened = -1;
    qint64 target = -1;
    int before = 0; // pictures shown before the moment's
    QList<int> beforeNumbers;
    int exitCode = 1;

    QObject::connect(player.get(), &TPlayer::openFailed, player.get(), [&](const QString &reason) {
        Fail(u"open failed: "_s + reason);
        QCoreApplication::exit(1);
    });
    QObject::connect(player.get(), &TPlayer::fileOpened, player.get(), [&] {
        if (tOpened >= 0)
            return;
        tOpened = sinceStart.nsecsElapsed();
        target = player->DurationUs() - qint64(toEnd) * 1000000;
    });
    // The moment is recognised by the picture, not by the play time.
    QObject::connect(player.get(), &TPlayer::frameReady, player.get(), [&](const QImage &frame) {
        const int number = FrameNumber(frame);
        if (std::abs(number - moment) > 1) {
            ++before;
            if (!beforeNumbers.contains(number))
                beforeNumbers << number;
            return;
        }
        const qint64 tFrame = sinceStart.nsecsElapsed();
        if (!args.Value(u"save"_s).isEmpty())
            frame.save(args.Value(u"save"_s));
        QStringList earlier;
        for (int n : std::as_const(beforeNumbers))
            earlier << QString::number(n);
        Out() << "duration_s " << double(player->DurationUs()) / 1e6 << "\n"
              << "target_s " << double(target) / 1e6 << "\n"
              << "frame_number " << number << "\n"
              << "time_at_frame_s " << double(player->CurrentTimeUs()) / 1e6 << "\n"
              << "earlier_pictures " << before << "\n"
              << "earlier_picture_numbers " << (earlier.isEmpty() ? u"-"_s : earlier.join(u',')) << "\n"
              << "create_to_open_ms " << Ms(tOpen - tCreate) << "\n"
              << "open_to_opened_ms " << (tOpened >= 0 ? Ms(tOpened - tOpen) : -1.0) << "\n"
              << "opened_to_frame_ms " << (tOpened >= 0 ? Ms(tFrame - tOpened) : -1.0) << "\n"
              << "open_to_frame_ms " << Ms(tFrame - tOpen) << "\n"
              << "create_to_frame_ms " << Ms(tFrame - tCreate) << "\n"
              << "main_to_frame_ms " << Ms(tFrame) << "\n";
        exitCode = 0;
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(30000, player.get(), [] {
        Fail(u"no picture of the moment within 30 s"_s);
        QCoreApplication::exit(1);
    });

    adapter.SetSource(args.Positional);
    // The session's open: the moment is toEnd seconds before the chunk's end.
    player->OpenAt(player->AdapterUrl(args.Positional), -qint64(toEnd) * 1000000);
    QCoreApplication::exec();
    // Part of the whole-process time, not of the operator's wait.
    const qint64 tClose = sinceStart.nsecsElapsed();
    player.reset();
    if (exitCode == 0)
        Out() << "destroy_player_ms " << Ms(sinceStart.nsecsElapsed() - tClose) << "\n";
    Out().flush();
    return exitCode;
}

struct TFrameTick {
    qint64 WallNs;
    qint64 PlayUs;
    int Picture; // the frame number the picture carries
};

int Gap(const TArgs &args, const QElapsedTimer &sinceStart)
{
    QList<double> boundaries;
    for (const QString &s : args.Value(u"boundaries"_s).split(u',', Qt::SkipEmptyParts))
        boundaries << s.toDouble();
    const double fps = args.Value(u"fps"_s, u"25"_s).toDouble();
    const double after = args.Value(u"after"_s, u"1.5"_s).toDouble();
    if (args.Positional.isEmpty() || boundaries.isEmpty() || fps <= 0)
        return Fail(u"gap needs --boundaries and a source"_s);
    const double periodMs = 1000.0 / fps;
    const qint64 stopUs = qint64((boundaries.last() + after) * 1e6);

    TChunkAdapter adapter;
    auto player = NewPlayer(adapter);
    if (!player->ok())
        return Fail(player->errorText());
    QList<TFrameTick> ticks;
    int appended = 0;
    adapter.OnChunkAppended = [&appended](const QString &) { ++appended; }; // reading thread
    int exitCode = 1;
    QObject::connect(player.get(), &TPlayer::openFailed, player.get(), [](const QString &reason) {
        Fail(u"open failed: "_s + reason);
        QCoreApplication::exit(1);
    });
    QObject::connect(player.get(), &TPlayer::frameReady, player.get(), [&](const QImage &frame) {
        ticks << TFrameTick{sinceStart.nsecsElapsed(), player->CurrentTimeUs(), FrameNumber(frame)};
        if (player->CurrentTimeUs() >= stopUs) {
            exitCode = 0;
            QCoreApplication::exit(0);
        }
    });
    QTimer::singleShot(int((boundaries.last() + after) * 1000) + 20000, player.get(), [] {
        Fail(u"playback did not reach the end of the last boundary's window"_s);
        QCoreApplication::exit(1);
    });
    adapter.SetSource(args.Positional);
    player->Open(player->AdapterUrl(args.Positional));
    QCoreApplication::exec();
    if (exitCode != 0)
        return exitCode;

    // The first second is the start-up of playback, not a boundary. Intervals away from
    // every boundary are the control: what this machine's load does to any frame.
    const auto nearBoundary = [&](qint64 us) {
        return std::any_of(boundaries.begin(), boundaries.end(),
                           [us](double b) { return std::abs(double(us) / 1e6 - b) <= 1.0; });
    };
    QList<double> steady;
    double controlMax = 0;
    int controlSkipped = 0;
    for (qsizetype i = 1; i < ticks.size(); ++i) {
        if (ticks[i - 1].PlayUs < 1000000)
            continue;
        const double interval = Ms(ticks[i].WallNs - ticks[i - 1].WallNs);
        steady << interval;
        if (!nearBoundary(ticks[i].PlayUs) && !nearBoundary(ticks[i - 1].PlayUs)) {
            controlMax = std::max(controlMax, interval);
            controlSkipped += std::max(0, ticks[i].Picture - ticks[i - 1].Picture - 1);
        }
    }
    Out() << "frames " << ticks.size() << "\n"
          << "appended_chunks " << appended << "\n"
          << "period_ms " << periodMs << "\n"
          << "median_interval_ms " << Median(steady) << "\n"
          << "control_max_interval_ms " << controlMax << "\n"
          << "control_skipped_pictures " << controlSkipped << "\n";
    // Around each boundary: one second either side of it in play time. The play time read
    // at a frame may still be the previous frame's (the two arrive as separate events), so
    // single steps of 0 and 2 periods are phase, not a jump; a jump is a step back, or more
    // than 2 periods forward. The pictures' own numbers show frames skipped or repeated.
    for (int b = 0; b < boundaries.size(); ++b) {
        const qint64 from = qint64((boundaries[b] - 1) * 1e6);
        const qint64 to = qint64((boundaries[b] + 1) * 1e6);
        double maxInterval = 0;
        double maxStep = 0;
        int jumps = 0;
        int skipped = 0;
        int repeated = 0;
        int back = 0;
        int n = 0;
        for (qsizetype i = 1; i < ticks.size(); ++i) {
            if (ticks[i].PlayUs < from || ticks[i - 1].PlayUs > to)
                continue;
            ++n;
            maxInterval = std::max(maxInterval, Ms(ticks[i].WallNs - ticks[i - 1].WallNs));
            const double step = double(ticks[i].PlayUs - ticks[i - 1].PlayUs) / 1000.0;
            maxStep = std::max(maxStep, step);
            jumps += step < 0 || step > 2 * periodMs + 1;
            const int pictureStep = ticks[i].Picture - ticks[i - 1].Picture;
            skipped += std::max(0, pictureStep - 1);
            repeated += pictureStep == 0;
            back += pictureStep < 0;
        }
        const QString key = u"boundary%1_"_s.arg(b + 1);
        Out() << key << "s " << boundaries[b] << "\n"
              << key << "frames " << n << "\n"
              << key << "max_interval_ms " << maxInterval << "\n"
              << key << "max_time_step_ms " << maxStep << "\n"
              << key << "time_jumps " << jumps << "\n"
              << key << "skipped_pictures " << skipped << "\n"
              << key << "repeated_pictures " << repeated << "\n"
              << key << "pictures_back " << back << "\n";
    }
    Out().flush();
    return 0;
}

int Locate(const TArgs &args)
{
    const QString folder = args.Value(u"folder"_s);
    const QString at = args.Value(u"at"_s);
    const int runs = std::max(1, args.Value(u"runs"_s, u"20"_s).toInt());
    if (folder.isEmpty() || at.isEmpty())
        return Fail(u"locate needs --folder and --at"_s);

    const QDateTime moment = QDateTime::fromString(at, u"yyyy/MM/dd HH:mm:ss"_s);
    if (!moment.isValid())
        return Fail(u"--at must read YYYY/MM/DD HH:NN:SS (Gregorian)"_s);

    // The same end-time rule as the viewer and "tessaly locate" (no database: local time).
    TDMCommon dm;
    TFolderDirectory directory(folder, u"bench"_s);
    QList<double> load;
    QList<double> find;
    TLocation result;
    for (int i = 0; i < runs; ++i) {
        // A fresh locator reads the day folder again, as a change of channel or day does.
        TArchiveLocator locator(directory, FileEndTimeOf(dm));
        QElapsedTimer t;
        t.start();
        result = locator.Locate(u"bench"_s, moment, true);
        load << Ms(t.nsecsElapsed());
        if (!result.Found)
            return Fail(result.Message);
        // Another moment of the same day: the locator looks in the day it has loaded.
        t.restart();
        const TLocation again = locator.Locate(u"bench"_s, moment, true);
        find << Ms(t.nsecsElapsed());
        if (again.FileName != result.FileName)
            return Fail(u"the second lookup found another chunk"_s);
    }
    Out() << "file " << result.FileName << "\n"
          << "seconds_to_end " << result.SecondsToEnd << "\n"
          << "runs " << runs << "\n"
          << "first_load_find_ms " << load.first() << "\n"
          << "load_find_ms " << Median(load.mid(1).isEmpty() ? load : load.mid(1)) << "\n"
          << "find_in_list_ms " << Median(find) << "\n";
    Out().flush();
    return 0;
}

int Pip(const TArgs &args)
{
    const double seconds = args.Value(u"seconds"_s, u"20"_s).toDouble();
    const QStringList sources = args.Value(u"pip"_s).isEmpty() ? QStringList() : QStringList{args.Value(u"pip"_s)};
    if (args.Positional.isEmpty() || sources.isEmpty() || seconds <= 0)
        return Fail(u"pip needs --seconds, --pip PIP and MAIN"_s);
    TChunkAdapter mainAdapter;
    TChunkAdapter pipAdapter;
    auto main = NewPlayer(mainAdapter);
    auto pip = NewPlayer(pipAdapter);
    if (!main->ok() || !pip->ok())
        return Fail(main->errorText() + pip->errorText());
    pip->SetTargetSize(QSize(200, 150));
    pip->SetVolume(0);
    int mainFrames = 0;
    int pipFrames = 0;
    int exitCode = 1;
    const qint64 stopUs = qint64(seconds * 1e6);
    for (TMpvPlayer *p : {main.get(), pip.get()})
        QObject::connect(p, &TPlayer::openFailed, p, [](const QString &reason) {
            Fail(u"open failed: "_s + reason);
            QCoreApplication::exit(1);
        });
    QObject::connect(pip.get(), &TPlayer::frameReady, pip.get(), [&pipFrames] { ++pipFrames; });
    QObject::connect(main.get(), &TPlayer::frameReady, main.get(), [&] {
        ++mainFrames;
        if (main->CurrentTimeUs() >= stopUs) {
            exitCode = 0;
            QCoreApplication::exit(0);
        }
    });
    QTimer::singleShot(int(seconds * 1000) + 30000, main.get(), [] {
        Fail(u"playback did not reach the end"_s);
        QCoreApplication::exit(1);
    });
    mainAdapter.SetSource(args.Positional);
    pipAdapter.SetSource(sources.first());
    main->Open(main->AdapterUrl(args.Positional));
    pip->Open(pip->AdapterUrl(sources.first()));
    QCoreApplication::exec();
    Out() << "main_frames " << mainFrames << "\n"
          << "pip_frames " << pipFrames << "\n";
    Out().flush();
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    TArgs parsed;
    if (!parsed.Parse(args)) {
        QTextStream(stderr) << Usage;
        return 2;
    }
    if (mode == u"first-frame"_s)
        return FirstFrame(parsed, sinceStart);
    if (mode == u"gap"_s)
        return Gap(parsed, sinceStart);
    if (mode == u"locate"_s)
        return Locate(parsed);
    if (mode == u"pip"_s)
        return Pip(parsed);
    QTextStream(stderr) << Usage;
    return 2;
}
