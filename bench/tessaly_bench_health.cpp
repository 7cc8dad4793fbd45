// The recording-health figures in process, printed as "key value" lines:
//   gaps TEMPLATE YYYY/MM/DD RUNS   the day's gaps from its chunk list, warm (ms per run)
//   thumbs N CHUNK...               N hover pictures at random moments of the chunks: cold
//                                   (the file dropped from the page cache first) and warm
//                                   (read again), in ms, median and 95th percentile
//   day TEMPLATE YYYY/MM/DD CHANNELS the day window over that many channels (all with the
//                                   folder template): ms to shown, ms to every row read
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "URecordingGaps.h"
#include "UThumbnails.h"
#include "UHealthDayWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Nearest-rank percentile on a sorted copy: the index is p·(n−1) rounded half up and clamped to
// the last element, so for 20 values p=0.95 gives 18.55 → 18, and for 4 values the median takes
// index 2, the upper middle value, without averaging; an empty list yields 0.
double Percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype i = std::min(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5));
    return values[i];
}

// Asks the kernel to evict the file's cached pages; length 0 covers the whole file, so the next
// read goes to the disk. A file that cannot be opened is silently left cached.
void DropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Channels that all read one folder template.
class TSameFolders : public TChannelDirectory {
public:
    // Builds channels with IDs 1..count, each named "Channel N" and all recording under the same
    // template, so the day window reads one folder layout once per channel.
    TSameFolders(const QString &recordTemplate, int count)
    {
        for (int i = 1; i <= count; ++i) {
            TChannel c;
            c.ID = i;
            c.Name = u"Channel %1"_s.arg(i);
            c.Record = recordTemplate;
            FChannels << c;
        }
    }
    QList<TChannel> Channels() const override { return FChannels; }
    // Default, empty rights for every channel ID.
    TChannelRights Rights(int) override { return {}; }

private:
    QList<TChannel> FChannels;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // The day mode needs exactly four arguments after the program name; the date is split on '/',
    // and a missing part reads as 0, which makes the QDate invalid.
    if (args.size() == 5 && args[1] == u"day"_s) {
        const QStringList d = args[3].split(u'/');
        const QDate day(d.value(0).toInt(), d.value(1).toInt(), d.value(2).toInt());
        TSameFolders directory(args[2], args[4].toInt());
        TArchiveLocator locator(directory);
        TArchiveHealthSource source(locator);
        QElapsedTimer t;
        // The clock starts before the window is built, so both figures include its construction.
        t.start();
        THealthDayWindow window(source);
        QSignalSpy loaded(&window, &THealthDayWindow::dayLoaded);
        window.show();
        window.ShowDay(day);
        // A single pass of the event queue so the window's first paint falls inside the "shown"
        // figure.
        QCoreApplication::processEvents();
        out << "day_window_shown_ms " << t.nsecsElapsed() / 1e6 << "\n";
        // Returns on dayLoaded or after 60 s, whichever comes first; the second figure is printed
        // either way.
        loaded.wait(60000);
        out << "day_window_rows_ms " << t.nsecsElapsed() / 1e6 << "\n";
        return 0;
    }
    if (args.size() == 5 && args[1] == u"gaps"_s) {
        TFolderDirectory directory(args[2]);
        TArchiveLocator locator(directory);
        const QStringList d = args[3].split(u'/');
        const QDate day(d.value(0).toInt(), d.value(1).toInt(), d.value(2).toInt());
        QList<double> times;
        int stretches = 0;
        // RUNS+1 passes: pass 0 only warms the cache and reports the chunk count, so only the last
        // RUNS timings are kept.
        for (int i = 0; i < args[4].toInt() + 1; ++i) {
            QElapsedTimer t;
            t.start();
            QString message;
            const QList<TChunkFact> chunks = ReadDayChunks(locator, QString(), day, message);
            // The window is the whole calendar day, from midnight to the next midnight; stretches
            // keeps only the last pass's count.
            const TGapReport report = FindRecordingGaps(chunks, QDateTime(day, QTime(0, 0)),
                                                        QDateTime(day.addDays(1), QTime(0, 0)), false);
            stretches = int(report.Stretches.size());
            if (i > 0) // the first run warms the file system's cache
                times << t.nsecsElapsed() / 1e6;
            if (i == 0)
                out << "chunks " << chunks.size() << "\n";
        }
        out << "stretches " << stretches << "\n";
        out << "gaps_ms_median " << Percentile(times, 0.5) << "\n";
        return 0;
    }
    if (args.size() >= 4 && args[1] == u"thumbs"_s) {
        const int n = args[2].toInt();
        const QStringList chunks = args.mid(3);
        QList<double> cold, warm;
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < n; ++i) {
            // Each sample picks a random chunk and a random moment in the first 55 s of it.
            const QString chunk = chunks.at(random->bounded(int(chunks.size())));
            const double seconds = random->bounded(55.0);
            DropFromCache(chunk);
            QElapsedTimer t;
            t.start();
            const QImage first = DecodeThumbnail(chunk, seconds, 160);
            cold << t.nsecsElapsed() / 1e6;
            t.restart();
            // Half a second later in the same file, whose pages the cold decode has just loaded,
            // so this is the warm figure.
            const QImage second = DecodeThumbnail(chunk, seconds + 0.5, 160);
            warm << t.nsecsElapsed() / 1e6;
            // Checked after timing, so a failed decode still aborts the whole run with exit code
            // 1.
            if (first.isNull() || second.isNull()) {
                QTextStream(stderr) << "no picture from " << chunk << " at " << seconds << "\n";
                return 1;
            }
        }
        out << "thumb_cold_median_ms " << Percentile(cold, 0.5) << "\n";
        out << "thumb_cold_p95_ms " << Percentile(cold, 0.95) << "\n";
        out << "thumb_warm_median_ms " << Percentile(warm, 0.5) << "\n";
        out << "thumb_warm_p95_ms " << Percentile(warm, 0.95) << "\n";
        return 0;
    }
    // Any other argument count or mode prints the three usages and exits with code 2.
    QTextStream(stderr) << "Usage: tessaly_bench_health gaps TEMPLATE YYYY/MM/DD RUNS\n"
                           "       tessaly_bench_health thumbs N CHUNK...\n"
                           "       tessaly_bench_health day TEMPLATE YYYY/MM/DD CHANNELS\n";
    return 2;
}
