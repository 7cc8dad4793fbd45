/*
 * Implements the health subcommand. RunHealthCommand parses the options and refuses --scan and
 * --watch. It then opens the archive, reads the day's chunk facts through the locator, finds the
 * recording gaps over the day and prints them. Functions that can end the command return an exit
 * status (0 for help, 1 for failure, 2 for usage) or -1 to mean carry on. The stretches from the
 * gap report and any content stretches are merged into one list ordered by start time.
 */
#include "CliHealth.h"
#include "CliArchive.h"
#include "CliOptions.h"

#include "DateFunc.h"
#include "URecordingGaps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const QString Usage = uR"(Usage: tessaly health --config TConfig.ini --channel NAME --day DATE [--scan [--store]] [--json]
       tessaly health [--config TConfig.ini] --folder TEMPLATE --day DATE [--scan] [--json]
       tessaly health --watch --config TConfig.ini --channel NAME [--interval SECONDS]

Lists the stretches of a channel's day: the recorded runs, and where the recording has
a gap between runs, a missing chunk inside a run, a chunk shorter than its neighbours,
or stopped before the day ended. Read from the chunk files' names, times and sizes.
With --scan the chunks are also decoded and black, frozen and silent stretches listed
(thresholds: [Health] of the configuration); --store writes what was found to the
database (T_Health). --watch follows the channel's newest chunks as the recorder
closes them, scans each and stores what it finds, until stopped.

Options:
  --config FILE      the viewer's configuration: the calendar and, with --channel,
                     the database
  --channel NAME     the channel whose Record folder template is used
  --folder TEMPLATE  a Record folder template given directly (#Date, #ShamsiDate)
  --day DATE         the day, "YYYY/MM/DD" in the configured calendar
  --json             one JSON object instead of text
  --scan             decode the chunks and find black, frozen and silent stretches
  --store            keep the found stretches in the database
  --watch            follow the newest chunks (a service on the recorder machine)
  --interval SECONDS how often --watch looks for new chunks (10)
  -h, --help         show this help
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly health: " << message << "\n" << Usage;
    return ExitUsage;
}

// A moment at midnight of a later day prints as "24:00:00": a stretch ending at 00:00 after
// 2024/03/20 shows 24:00:00 on that day. Any other moment prints only its clock time, without its
// date.
QString Clock(const QDateTime &moment, const QDate &day)
{
    // A stretch that reaches midnight ends at 24:00:00 of its own day.
    if (moment.date() > day && moment.time() == QTime(0, 0))
        return u"24:00:00"_s;
    return moment.time().toString(u"HH:mm:ss"_s);
}

// Times carry milliseconds. Seconds() is converted to double so the JSON number keeps fractions.
QJsonObject ToJson(const THealthStretch &s)
{
    return {{u"kind"_s, HealthKindName(s.Kind)},
            {u"from"_s, s.From.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s)},
            {u"to"_s, s.To.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s)},
            {u"seconds"_s, double(s.Seconds())},
            {u"value"_s, s.Value},
            {u"note"_s, s.Note}};
}

} // namespace

// An exact match on the argument, so only the plain flags count.
bool HealthNeedsMedia(const QStringList &args)
{
    return args.contains(u"--scan"_s) || args.contains(u"--watch"_s);
}

int HealthUsageError(QTextStream &err, const QString &message)
{
    return UsageError(err, message);
}

// Returns -1 when the options are sound and o is filled. Otherwise it returns the status to exit
// with: 0 after help, 2 for a usage error.
int ParseHealthOptions(const QStringList &args, QTextStream &out, QTextStream &err, THealthOptions &o)
{
    QStringList rest = args;
    // The flags are removed first, so ParseCliOptions sees only options that take values.
    // removeAll also takes out repeats, so a flag given twice is accepted.
    o.Json = rest.removeAll(u"--json"_s) > 0;
    o.Scan = rest.removeAll(u"--scan"_s) > 0;
    o.Watch = rest.removeAll(u"--watch"_s) > 0;
    o.Store = rest.removeAll(u"--store"_s) > 0;
    bool hasFolder = false, help = false;
    QString interval;
    const QString problem = ParseCliOptions(rest, {{{u"--config"_s}, &o.Config},
                                                   {{u"--channel"_s}, &o.Channel},
                                                   {{u"--folder"_s}, &o.Folder, &hasFolder},
                                                   {{u"--day"_s}, &o.DayText},
                                                   {{u"--interval"_s}, &interval}}, help);
    if (help) {
        out << Usage;
        return ExitOk;
    }
    if (!problem.isEmpty())
        return UsageError(err, problem);
    if (!interval.isEmpty()) {
        bool ok = false;
        // Without --interval, o.Interval keeps its default value.
        o.Interval = interval.toInt(&ok);
        if (!ok || o.Interval < 1)
            return UsageError(err, u"--interval wants whole seconds"_s);
    }
    // Only --watch may run without a day.
    if (o.DayText.isEmpty() && !o.Watch)
        return UsageError(err, u"--day is missing"_s);
    // hasFolder equals "channel given" exactly when both or neither are given; each of those cases
    // is refused.
    if (hasFolder == !o.Channel.isEmpty())
        return UsageError(err, u"give either --channel or --folder"_s);
    if (!o.Channel.isEmpty() && o.Config.isEmpty())
        return UsageError(err, u"--channel needs --config"_s);
    if (o.Store && o.Channel.isEmpty())
        return UsageError(err, u"--store needs --channel"_s);
    // The pattern checks only the shape. The parser can still reject the date by throwing
    // EConvertError, and that error's text becomes the usage message.
    static const QRegularExpression form(u"^\\d{4}/\\d{2}/\\d{2}$"_s);
    if (!o.DayText.isEmpty() && !form.match(o.DayText).hasMatch())
        return UsageError(err, u"'%1' is not a date \"YYYY/MM/DD\""_s.arg(o.DayText));
    if (!o.DayText.isEmpty()) {
        try {
            o.Day = DisplayStrToDateTime(o.DayText + u" 00:00:00"_s).date();
        } catch (const EConvertError &e) {
            return UsageError(err, QString::fromStdString(e.what()));
        }
    }
    return -1;
}

TGapReport DayGaps(const QList<TChunkFact> &chunks, const QDate &day)
{
    const QDateTime dayStart(day, QTime(0, 0));
    // For today the day ends now and the last argument is true; for an earlier day it ends at the
    // next midnight and the argument is false. Called at 15:30 today, for example, it gives dayEnd
    // 15:30 and true.
    const QDateTime dayEnd = std::min(dayStart.addDays(1), QDateTime::currentDateTime());
    return FindRecordingGaps(chunks, dayStart, dayEnd, dayEnd < dayStart.addDays(1));
}

void PrintHealth(QTextStream &out, const THealthOptions &o, const TGapReport &report,
                 const QList<THealthStretch> &content)
{
    // The stable sort keeps gap stretches ahead of content stretches that start at the same
    // moment.
    QList<THealthStretch> all = report.Stretches + content;
    std::stable_sort(all.begin(), all.end(),
                     [](const THealthStretch &a, const THealthStretch &b) { return a.From < b.From; });
    const QString name = o.Channel.isEmpty() ? o.Folder : o.Channel;
    if (o.Json) {
        QJsonArray stretches;
        for (const THealthStretch &s : all)
            stretches << ToJson(s);
        const QJsonObject root{{u"channel"_s, name},
                               {u"day"_s, o.DayText},
                               {u"chunks"_s, report.Chunks},
                               {u"runs"_s, report.Runs},
                               {u"chunkSeconds"_s, report.ChunkSeconds},
                               {u"stretches"_s, stretches}};
        out << QJsonDocument(root).toJson(QJsonDocument::Indented);
        return;
    }
    // The chunk length is rounded to whole seconds only in the text form; the JSON form keeps the
    // exact value.
    out << name << " " << o.DayText << ": " << report.Chunks << " chunks in " << report.Runs
        << " runs, chunks of " << qRound(report.ChunkSeconds) << " s\n";
    for (const THealthStretch &s : all)
        out << HealthLine(s, o.Day) << "\n";
}

QString HealthLine(const THealthStretch &s, const QDate &day)
{
    QString note = s.Note;
    const QString colon = note.isEmpty() ? QString() : u": "_s;
    switch (s.Kind) {
    // Short appends with a leading space and no colon, even when there is no note.
    case THealthKind::Short:
        note += u" (%1 of the usual size)"_s.arg(s.Value);
        break;
    case THealthKind::Black:
        note += colon + u"brightness %1"_s.arg(s.Value);
        break;
    case THealthKind::Frozen:
        note += colon + u"largest change %1 dB"_s.arg(s.Value);
        break;
    case THealthKind::Silent:
        note += colon + u"peak %1 dBFS"_s.arg(s.Value);
        break;
    default:
        break;
    }
    // leftJustified and rightJustified pad to 8 characters without cutting longer text, so a long
    // kind or length shifts the later columns.
    return Clock(s.From, day) + u" - "_s + Clock(s.To, day) + u"  "_s + HealthKindName(s.Kind).leftJustified(8)
        + u" "_s + HealthLengthText(s.Seconds()).rightJustified(8) + u"  "_s + note;
}

// Uses the same convention as ParseHealthOptions: -1 means the archive is open.
int OpenHealthArchive(TCliArchive &archive, const THealthOptions &o, QTextStream &err)
{
    const TCliProblem opened = OpenCliArchive(archive, u"tessaly health"_s, o.Config, o.Channel, o.Folder);
    if (opened.Text.isEmpty())
        return -1;
    if (opened.Usage)
        return UsageError(err, opened.Text);
    err << opened.Text << "\n";
    return ExitFailed;
}

int RunHealthCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    THealthOptions o;
    if (const int rc = ParseHealthOptions(args, out, err, o); rc >= 0)
        return rc;
    if (o.Watch || o.Scan)
        return UsageError(err, u"--scan and --watch are run by tessaly-media"_s);
    TCliArchive archive;
    if (const int rc = OpenHealthArchive(archive, o, err); rc >= 0)
        return rc;
    QString message;
    const QList<TChunkFact> chunks = ReadDayChunks(*archive.Locator, archive.Channel, o.Day, message);
    // An empty list with no message is not a failure: the day's report is still printed. Line
    // breaks in a message are flattened so it stays on one line.
    if (chunks.isEmpty() && !message.isEmpty()) {
        err << "tessaly health: " << message.replace(u"\r\n"_s, u" "_s) << "\n";
        return ExitFailed;
    }
    // No content stretches are passed, because this command never scans.
    PrintHealth(out, o, DayGaps(chunks, o.Day), {});
    return ExitOk;
}
