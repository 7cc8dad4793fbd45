#include "CliClip.h"
#include "CliOptions.h"

#include "CliArchive.h"
#include "CliProgress.h"
#include "CliRange.h"
#include "CliSignals.h"
#include "DateFunc.h"
#include "UArchive.h"
#include "UConverterQueue.h"
#include "UFormatOptions.h"
#include "UMediaInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const QString Usage = uR"(Usage: tessaly clip --config TConfig.ini --channel NAME --from "DATE TIME" --to "DATE TIME"
                    --format 0..5 [--bitrate K] [--size 0..2] [--partial] -o FILE
       tessaly clip [--config TConfig.ini] --folder TEMPLATE --from ... --to ... --format ... -o FILE

Exports the archive from one moment to another into FILE, as the Extract dialog does,
and prints the job's progress: on a terminal one progress bar (percent, time done of time
asked, speed, time left), redrawn in place; otherwise one line per step ("Wait", "Open",
"42%", ..., "Done" or "Fail!") for scripts.

Options:
  --config FILE      the viewer's configuration: the calendar and, with --channel, the database
  --channel NAME     the channel whose Record folder template is used
  --folder TEMPLATE  a Record folder template given directly (#Date, #ShamsiDate)
  --from, --to       "YYYY/MM/DD HH:NN:SS" in the configured calendar (Gregorian without --config)
  --format N         0 as source .ts, 1 Mpeg2 .mpg, 2 libx264 .mpg, 3 libx264 .mp4,
                     4 n264 .mp4 (needs a GPU), 5 audio only .mp3
  --bitrate K        kbit/s (default 2000); not for format 0
  --size N           0 full size, 1 half, 2 quarter; not for formats 0 and 5
  --partial          where the archive starts after --from, ends before --to or has a
                     gap (a chunk holding less than its times span), export the part
                     there is (with a warning naming where) instead of failing
  -o FILE            the output file; it must not exist yet
  -h, --help         show this help
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly clip: " << message << "\n" << Usage;
    return ExitUsage;
}

} // namespace

int RunClipCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString config, channel, folder, from, to, format, bitrate = u"2000"_s, size = u"0"_s, output;
    bool hasFolder = false;
    bool help = false;
    // A flag without a value; not when it is the value of the option before it.
    QStringList rest;
    bool partial = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool isValue = i > 0 && args.at(i - 1).startsWith(u'-') && !args.at(i - 1).contains(u'=')
                          && args.at(i - 1) != u"--partial"_s && args.at(i - 1) != u"-h"_s
                          && args.at(i - 1) != u"--help"_s;
        if (args.at(i) == u"--partial"_s && !isValue)
            partial = true;
        else
            rest.append(args.at(i));
    }
    const QString problem = ParseCliOptions(rest, {{{u"--config"_s}, &config},
                                                           {{u"--channel"_s}, &channel},
                                                           {{u"--folder"_s}, &folder, &hasFolder},
                                                           {{u"--from"_s}, &from},
                                                           {{u"--to"_s}, &to},
                                                           {{u"--format"_s}, &format},
                                                           {{u"--bitrate"_s}, &bitrate},
                                                           {{u"--size"_s}, &size},
                                                           {{u"-o"_s, u"--output"_s}, &output}}, help);
    if (help) {
        out << Usage;
        return ExitOk;
    }
    if (!problem.isEmpty())
        return UsageError(err, problem);
    if (from.isEmpty() || to.isEmpty())
        return UsageError(err, u"--from and --to are needed"_s);
    if (output.isEmpty())
        return UsageError(err, u"-o is missing"_s);
    if (hasFolder == !channel.isEmpty())
        return UsageError(err, u"give either --channel or --folder"_s);
    bool ok = false;
    const int formatIndex = format.toInt(&ok);
    if (!ok || formatIndex < 0 || formatIndex >= FormatCount)
        return UsageError(err, u"--format must be 0 to 5"_s);
    const int sizeIndex = size.toInt(&ok);
    if (!ok || sizeIndex < 0 || sizeIndex > 2)
        return UsageError(err, u"--size must be 0, 1 or 2"_s);
    static const QRegularExpression number(u"^\\d+$"_s);
    if (!number.match(bitrate).hasMatch())
        return UsageError(err, u"--bitrate must be a whole number of kbit/s"_s);
    static const QRegularExpression form(u"^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s);
    for (const QString &moment : {from, to}) {
        if (!form.match(moment).hasMatch())
            return UsageError(err, u"'%1' is not a date-time \"YYYY/MM/DD HH:NN:SS\""_s.arg(moment));
    }
    if (QFileInfo::exists(output)) {
        err << output << " already Exist!\n";
        return ExitFailed;
    }

    TCliArchive archive;
    const TCliProblem opened = OpenCliArchive(archive, u"tessaly clip"_s, config, channel, folder);
    if (!opened.Text.isEmpty()) {
        if (opened.Usage)
            return UsageError(err, opened.Text);
        err << opened.Text << "\n";
        return ExitFailed;
    }
    TCliRange found;
    const TCliProblem notFound = FindCliRange(archive, u"tessaly clip"_s, from, to, found);
    if (!notFound.Text.isEmpty()) {
        if (notFound.Usage)
            return UsageError(err, notFound.Text);
        err << notFound.Text << "\n";
        return ExitFailed;
    }
    const QDateTime start = found.Start;
    const QDateTime end = found.End;
    const qint64 duration = found.Seconds;
    const TChunkRange &range = found.Chunks;
    const double firstLength = found.FirstLength;
    // Chunk ends are whole seconds of a clock; one second of slack.
    constexpr double Slack = 1.0;
    // Where the first chunk's media starts: the run's first chunk began its length before
    // its end; a later one began where the chunk before it ended, and when it holds less
    // than that span, the recorder stopped inside it.
    QDateTime firstStart = range.First.End.addMSecs(-qint64(firstLength * 1000));
    const QString before = PreviousChunkFileName(range.First.FileName, false);
    const QDateTime beforeEnd = before.isEmpty() ? QDateTime() : archive.Locator->ChunkEnd(before);
    if (beforeEnd.isValid() && beforeEnd < range.First.End && beforeEnd.msecsTo(firstStart) > Slack * 1000)
        firstStart = beforeEnd;
    double lead = 0; // seconds of the range before the archive starts
    if (range.First.SecondsToEnd > firstLength + Slack && firstStart != beforeEnd) {
        lead = range.First.SecondsToEnd - firstLength;
        const QDateTime archiveStart = start.addMSecs(qint64(lead * 1000));
        if (!partial) {
            err << "tessaly clip: the archive starts at " << DateTimeToDisplayStr(archiveStart)
                << ", after the start of the range; nothing exported (--partial exports what there is)\n";
            return ExitFailed;
        }
        err << "tessaly clip: the archive starts at " << DateTimeToDisplayStr(archiveStart)
            << ", after the start of the range; exporting what there is\n";
    }
    double length = double(duration) - lead;
    if (!range.Complete) {
        if (!partial) {
            err << "tessaly clip: the archive ends at " << DateTimeToDisplayStr(range.CoveredTo)
                << ", before the end of the range; nothing exported (--partial exports what there is)\n";
            return ExitFailed;
        }
        err << "tessaly clip: the archive ends at " << DateTimeToDisplayStr(range.CoveredTo)
            << ", before the end of the range; exporting what there is\n";
        if (range.CoveredTo.isValid())
            length = qMin(length, start.msecsTo(range.CoveredTo) / 1000.0 - lead);
    }
    // Each chunk after the first starts where the one before ends. One that holds less media
    // than that span was cut short (the recorder stopped inside it): ffmpeg would join the
    // next chunk on seamlessly, so the output's pictures would run past the range's end with
    // the same length. The rest of its span is a gap, found from the chunks' own times.
    double gapSeconds = 0;
    QStringList gaps;
    QDateTime previousEnd = firstStart;
    for (qsizetype i = 0; i < range.Chunks.size() && previousEnd.isValid(); ++i) {
        const QDateTime chunkEnd = archive.Locator->ChunkEnd(range.Chunks.at(i));
        if (!chunkEnd.isValid())
            break;
        const double held = i == 0 ? firstLength : qMax<qint64>(0, FileDuration(range.Chunks.at(i))) / 1e6;
        const double span = previousEnd.msecsTo(chunkEnd) / 1000.0;
        if (span - held > Slack) {
            const QDateTime gapFrom = qMax(previousEnd.addMSecs(qint64(held * 1000)), start);
            const QDateTime gapTo = qMin(chunkEnd, end);
            // Less than half a second of it inside the range is the clock's rounding.
            if (gapFrom.msecsTo(gapTo) >= 500) {
                gapSeconds += gapFrom.msecsTo(gapTo) / 1000.0;
                // Shown to the nearest second, the archive clock's own step.
                gaps << u"from "_s + DateTimeToDisplayStr(gapFrom.addMSecs(500)) + u" to "_s
                            + DateTimeToDisplayStr(gapTo.addMSecs(500));
            }
        }
        previousEnd = chunkEnd;
    }
    for (const QString &gap : std::as_const(gaps)) {
        err << "tessaly clip: the archive has a gap " << gap
            << (partial ? "; exporting what there is\n"
                        : "; nothing exported (--partial exports what there is)\n");
    }
    if (!gaps.isEmpty() && !partial)
        return ExitFailed;
    length -= gapSeconds;
    if (length <= 0) {
        err << "tessaly clip: the archive holds nothing of the range\n";
        return ExitFailed;
    }
    // Into the first chunk's media; a range that starts in its gap starts at the next chunk.
    const double offset = qBound(0.0, firstStart.msecsTo(start) / 1000.0, firstLength);
    const QStringList &chunks = range.Chunks;

    TConverterParams params;
    for (const QString &chunk : std::as_const(chunks))
        params.InputFileName += chunk + u"|"_s;
    params.OutPutFileName = output;
    params.SelStart = qRound(offset * 1000) / 1000.0;
    params.SelDur = qRound(length * 1000) / 1000.0;
    const bool sized = formatIndex != 0 && formatIndex != 5;
    params.Format = FormatOptions(formatIndex, bitrate, SizePiece(sized ? sizeIndex : 0),
                                  MappingPiece(false, false, false));

    TConverterQueue queue;
    TConverterJob *job = queue.AddJob(params, true);
    QString lastState;
    QString lastBar;
    const int columns = TerminalColumns();
    QElapsedTimer elapsed;
    QEventLoop loop;
    QObject::connect(job, &TConverterJob::changed, job, [&] {
        // The job's end ends the wait at once, not at the scheduler's next tick.
        if (job->Status() != JobQueued && !job->IsRunning())
            loop.quit();
        if (columns > 0 && job->IsRunning()) {
            if (!elapsed.isValid())
                elapsed.start();
            const QString bar = FormatProgressBar({job->ProgressMs(), job->MaxMs(), elapsed.elapsed()}, columns);
            if (bar != lastBar) {
                lastBar = bar;
                out << "\r" << bar;
                out.flush();
            }
            return;
        }
        // A percentage left after the run is what the bar showed.
        if (columns > 0 && job->StateText().endsWith(u'%'))
            return;
        if (job->StateText() != lastState) {
            lastState = job->StateText();
            // The end state goes below the bar, on a line of its own.
            out << (lastBar.isEmpty() ? "" : "\n") << lastState << "\n";
            lastBar.clear();
            out.flush();
        }
    });
    QObject::connect(job, &TConverterJob::logAppended, job, [&](const QString &line) {
        if (!line.startsWith(u"Frame="_s)) {
            QString text = line;
            text.replace(u"\r\n"_s, u"\n"_s);
            // A message clears the bar's line; the next change redraws the bar under it.
            if (!lastBar.isEmpty()) {
                out << "\r\033[K";
                out.flush();
                lastBar.clear();
            }
            err << text << "\n";
            err.flush();
        }
    });
    QObject::connect(&queue, &TConverterQueue::nothingToRun, &loop, &QEventLoop::quit);
    // Ctrl+C, a kill or a closed terminal end the job as closing the viewer does: the
    // encoder is stopped and its temporary file removed.
    TCliSignalWatch watch;
    QObject::connect(&watch, &TCliSignalWatch::received, job, [job] { job->Abort(); });
    queue.Start();
    if (!queue.Tick())
        loop.exec();
    queue.Tick(); // shows the end
    if (watch.Received() != 0) {
        err << "tessaly clip: stopped by signal " << watch.Received() << "; nothing exported\n";
        return watch.ExitStatus();
    }
    return job->StateText() == u"Done"_s ? ExitOk : ExitFailed;
}
