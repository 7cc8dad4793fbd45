/*
 * Measures loudness for `tessaly loudness` in two modes. A range is checked against archive
 * coverage through FindCliRange and measured by MeasureRange from an offset into the first chunk.
 * A day is read through DayChunksOf, taken from a per-channel cache when its chunk signature still
 * matches, and otherwise measured and saved. It can be written out as CSV, plotted with programme
 * titles, and summarised with its out-of-range stretches. Both modes print text or one JSON object
 * and exit 1 when no audio was measured. MakeCliApplication must build the application, because
 * the plot needs a QGuiApplication.
 */
#include "CliLoudness.h"
#include "CliOptions.h"

#include "CliArchive.h"
#include "CliProgress.h"
#include "CliRange.h"
#include "DateFunc.h"
#include "UConfig.h"
#include "UDbChannelDirectory.h"
#include "UEPGRows.h"
#include "ULoudnessArchive.h"
#include "ULoudnessDayCache.h"
#include "ULoudnessMeasure.h"
#include "ULoudnessPlot.h"
#include "ULoudnessTarget.h"
#include "UMediaInfo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const QString Usage = uR"(Usage: tessaly loudness --config TConfig.ini --channel NAME --from "DATE TIME" --to "DATE TIME"
                        [--partial] [--json]
       tessaly loudness [--config TConfig.ini] --folder TEMPLATE --from ... --to ... [--json]
       tessaly loudness --config TConfig.ini --channel NAME --day "DATE"
                        [--csv FILE] [--png FILE] [--pdf FILE] [--json]

Measures loudness as EBU R128 / ITU-R BS.1770 define it, from the audio of the archive's
chunks. For a range: the integrated loudness, the loudness range and the true peak. For a
day: the short-term loudness of every second (--csv), a plot of the day with the target,
its tolerance band, the stretches out of range and the programme titles (--png, --pdf),
and the day's figures. A measured day is kept in the user's state folder, so asking
again is instant while its chunks stay the same.

Options:
  --config FILE      the viewer's configuration: the calendar, the database and
                     [Loudness] Target, Tolerance, Standard (R128 or A85)
  --channel NAME     the channel whose Record folder template is used
  --folder TEMPLATE  a Record folder template given directly (#Date, #ShamsiDate)
  --from, --to       "YYYY/MM/DD HH:NN:SS" in the configured calendar (Gregorian without --config)
  --day DATE         "YYYY/MM/DD": the whole day
  --partial          where the archive does not cover the whole range, measure the part
                     there is (with a warning) instead of failing
  --csv FILE         the day's short-term loudness, one line per recorded second
  --png FILE, --pdf FILE  the day's plot
  --json             the figures as one JSON object
  -h, --help         show this help
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly loudness: " << message << "\n" << Usage;
    return ExitUsage;
}

QJsonValue Number(double v, int decimals = 1)
{
    if (!std::isfinite(v))
        return QJsonValue(QJsonValue::Null);
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

// NaN means no figure and prints "--". An infinity prints as "-inf" with the unit.
QString Figure(double v, const QString &unit)
{
    if (std::isnan(v))
        return u"--"_s;
    if (std::isinf(v))
        return u"-inf "_s + unit;
    return QString::number(v, 'f', 1) + u' ' + unit;
}

// Progress on standard error while a terminal shows it.
class TCliMeter {
public:
    // TerminalColumns gives 0 or less when standard error is no terminal, and the meter then draws
    // nothing.
    explicit TCliMeter(QTextStream &err)
        : FErr(err)
        , FColumns(TerminalColumns())
    {
        FElapsed.start();
    }
    void At(double fraction, qint64 totalMs)
    {
        if (FColumns <= 0)
            return;
        // Redraws only when the bar text changes, so frequent progress calls do not flood the
        // terminal.
        const QString bar = FormatProgressBar({qint64(fraction * double(totalMs)), totalMs, FElapsed.elapsed()}, FColumns);
        if (bar == FLast)
            return;
        FLast = bar;
        FErr << "\r" << bar;
        FErr.flush();
    }
    void Done()
    {
        // Clears the line only if a bar was drawn. "\033[K" erases from the cursor to the end of
        // the line.
        if (!FLast.isEmpty()) {
            FErr << "\r\033[K";
            FErr.flush();
        }
    }

private:
    QTextStream &FErr;
    int FColumns;
    QString FLast;
    QElapsedTimer FElapsed;
};

// Exit 2 for usage problems from FindCliRange, 1 when coverage is short without --partial, when
// nothing of the range is covered or when the measurement fails or finds no audio, and 0 when
// measured.
int MeasureRangeCommand(TCliArchive &archive, const QString &from, const QString &to, bool partial, bool json,
                        const TLoudnessTarget &target, QTextStream &out, QTextStream &err)
{
    TCliRange found;
    const TCliProblem problem = FindCliRange(archive, u"tessaly loudness"_s, from, to, found);
    if (!problem.Text.isEmpty()) {
        if (problem.Usage)
            return UsageError(err, problem.Text);
        err << problem.Text << "\n";
        return ExitFailed;
    }
    const QDateTime start = found.Start;
    const qint64 duration = found.Seconds;
    const TChunkRange &range = found.Chunks;
    const double firstLength = found.FirstLength;
    // Chunk ends are whole seconds of a clock; one second of slack.
    constexpr double Slack = 1.0;
    double lead = 0;
    bool complete = true;
    // The first chunk reaches further back than the range's first stretch, which reads here as the
    // archive starting late. For example, SecondsToEnd 130 with firstLength 100 gives a lead of 30
    // s, so the measurement starts 30 s after the range start.
    if (range.First.SecondsToEnd > firstLength + Slack) {
        lead = range.First.SecondsToEnd - firstLength;
        complete = false;
        err << "tessaly loudness: the archive starts at " << DateTimeToDisplayStr(start.addMSecs(qint64(lead * 1000)))
            << ", after the start of the range"
            << (partial ? "; measuring what there is\n" : "; nothing measured (--partial measures what there is)\n");
        if (!partial)
            return ExitFailed;
    }
    double length = double(duration) - lead;
    if (!range.Complete) {
        complete = false;
        err << "tessaly loudness: the archive ends at " << DateTimeToDisplayStr(range.CoveredTo)
            << ", before the end of the range"
            << (partial ? "; measuring what there is\n" : "; nothing measured (--partial measures what there is)\n");
        if (!partial)
            return ExitFailed;
        // Clamps the length to the covered end. From a start of 10:00:00 with coverage to 10:40:00
        // and no lead, the length becomes 2400 s.
        if (range.CoveredTo.isValid())
            length = qMin(length, start.msecsTo(range.CoveredTo) / 1000.0 - lead);
    }
    if (length <= 0) {
        err << "tessaly loudness: the archive holds nothing of the range\n";
        return ExitFailed;
    }
    // How far into the first chunk to begin. firstLength 100 with SecondsToEnd 60 gives 40 s. It
    // is 0 whenever there is a lead.
    const double offset = qMax(0.0, firstLength - range.First.SecondsToEnd);

    TCliMeter meter(err);
    TLoudnessControl control;
    control.Progress = [&](double f) { meter.At(f, qint64(length * 1000)); };
    const TRangeLoudness r = MeasureRange(range.Chunks, offset, length, control);
    meter.Done();
    if (r.Status == TLoudnessStatus::Failed) {
        err << "tessaly loudness: " << r.Error << "\n";
        return ExitFailed;
    }
    // A status that is neither Failed nor Measured still prints its figures or "No audio", but the
    // command exits 1.
    const bool measured = r.Status == TLoudnessStatus::Measured;
    if (json) {
        QJsonObject o{{u"from"_s, from},
                      {u"to"_s, to},
                      {u"complete"_s, complete},
                      {u"audio"_s, measured},
                      {u"seconds"_s, Number(r.Seconds, 3)},
                      {u"integrated"_s, measured ? Number(r.Integrated) : QJsonValue()},
                      {u"range"_s, measured ? Number(r.Range) : QJsonValue()},
                      {u"truePeak"_s, measured ? Number(r.TruePeak) : QJsonValue()},
                      {u"target"_s, target.Target},
                      {u"tolerance"_s, target.Tolerance},
                      {u"standard"_s, target.Standard}};
        if (!archive.Channel.isEmpty())
            o.insert(u"channel"_s, archive.Channel);
        out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    } else if (!measured) {
        out << "No audio: " << r.Error << "\n";
    } else {
        out << "Integrated loudness: " << Figure(r.Integrated, target.Unit()) << "\n"
            << "Loudness range:      " << Figure(r.Range, u"LU"_s) << "\n"
            << "True peak:           " << Figure(r.TruePeak, u"dBTP"_s) << "\n"
            << "Measured:            " << QString::number(r.Seconds, 'f', 1) << " s\n";
        if (std::isfinite(r.Integrated)) {
            // Within the tolerance when |off| <= Tolerance. For example, -21.5 against a target of
            // -23 with a tolerance of 1 prints "(1.5 LU off)".
            const double off = r.Integrated - target.Target;
            out << "Target:              " << QString::number(target.Target, 'f', 1) << " " << target.Unit()
                << " +- " << QString::number(target.Tolerance, 'f', 1)
                << (std::abs(off) <= target.Tolerance ? u" (within)"_s : u" (%1 LU off)"_s.arg(off, 0, 'f', 1)) << "\n";
        }
    }
    return measured ? ExitOk : ExitFailed;
}

int MeasureDayCommand(TCliArchive &archive, const QString &dayText, const QString &csv, const QString &png,
                      const QString &pdf, bool json, const TLoudnessTarget &target, QTextStream &out, QTextStream &err)
{
    QDateTime midnight;
    try {
        // A date that is malformed or not in the calendar either throws or gives an invalid
        // moment, and both are usage errors.
        midnight = DisplayStrToDateTime(dayText + u" 00:00:00"_s);
    } catch (const EConvertError &) {
        return UsageError(err, u"'%1' is not a date \"YYYY/MM/DD\""_s.arg(dayText));
    }
    if (!midnight.isValid())
        return UsageError(err, u"'%1' is not a date \"YYYY/MM/DD\""_s.arg(dayText));
    // Built from the next date rather than from 86400 s, so the day's length in the progress and
    // the plot follows the clock.
    const QDateTime nextMidnight(midnight.date().addDays(1), QTime(0, 0));
    QString message;
    const QList<TDayChunk> chunks = DayChunksOf(*archive.Directory, FileEndTimeOf(archive.DM), archive.Channel,
                                                midnight.date(), &message);
    if (chunks.isEmpty()) {
        err << "tessaly loudness: nothing recorded on " << dayText
            << (message.isEmpty() ? QString() : u" ("_s + QString(message).replace(u"\r\n"_s, u" "_s) + u')') << "\n";
        return ExitFailed;
    }
    // In folder mode the key is the Record template of the directory's first channel, prefixed
    // "folder:" so it cannot clash with a channel name.
    const QString cacheKey = archive.Channel.isEmpty() ? u"folder:"_s + archive.Directory->Channels().value(0).Record
                                                       : archive.Channel;
    const TLoudnessDayCache cache;
    const QString signature = TLoudnessDayCache::Signature(chunks);
    TDayLoudness day;
    // A cached day is used only when the signature of the current chunk list matches the saved
    // one. Otherwise the day is measured again.
    if (auto kept = cache.Load(cacheKey, midnight.date(), signature)) {
        day = std::move(*kept);
    } else {
        TCliMeter meter(err);
        TLoudnessControl control;
        control.Progress = [&](double f) { meter.At(f, midnight.msecsTo(nextMidnight)); };
        day = MeasureDay(midnight, nextMidnight, chunks, control);
        meter.Done();
        if (day.Status == TLoudnessStatus::Failed) {
            err << "tessaly loudness: " << day.Error << "\n";
            return ExitFailed;
        }
        // Saved only after a measurement that did not fail, so a failure is never cached.
        cache.Save(cacheKey, midnight.date(), signature, day);
    }
    const QList<TLoudnessStretch> stretches = OutOfRange(day, target);

    if (!csv.isEmpty()) {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            err << "tessaly loudness: cannot write " << csv << "\n";
            return ExitFailed;
        }
        QTextStream s(&file);
        s << "time,short_term_lufs\n";
        // Index i is the second since midnight. NaN seconds are unrecorded and skipped, and an
        // infinity is written as "-inf".
        for (size_t i = 0; i < day.ShortTerm.size(); ++i) {
            const float v = day.ShortTerm[i];
            if (std::isnan(v))
                continue;
            s << DateTimeToDisplayStr(midnight.addSecs(qint64(i))) << ','
              << (std::isinf(v) ? u"-inf"_s : QString::number(double(v), 'f', 1)) << '\n';
        }
    }
    if (!png.isEmpty() || !pdf.isEmpty()) {
        QList<TPlotProgramme> programmes;
        const std::optional<TChannel> channel = archive.Directory->Find(archive.Channel);
        // Programme titles are read only when the channel has an EPG id and the database is
        // connected. A database error leaves the plot without titles and is only reported.
        if (channel && !channel->EPGID.isEmpty() && archive.DM.connected()) {
            try {
                for (const TEPGProgramme &p : ReadChannelProgrammes(archive.DM, channel->EPGID, midnight, nextMidnight))
                    programmes.append({p.Start, p.End(), p.Title});
            } catch (const EDatabaseError &e) {
                err << "tessaly loudness: the programme titles cannot be read: " << e.what() << "\n";
            }
        }
        const QString title = (archive.Channel.isEmpty() ? QString() : archive.Channel + u"  "_s) + dayText;
        const TLoudnessPlot plot(day, target, programmes, title);
        // The PNG is written before the PDF. A write failure exits 1 even when the CSV has been
        // written.
        if (!png.isEmpty() && !plot.SavePng(png)) {
            err << "tessaly loudness: cannot write " << png << "\n";
            return ExitFailed;
        }
        if (!pdf.isEmpty() && !plot.SavePdf(pdf)) {
            err << "tessaly loudness: cannot write " << pdf << "\n";
            return ExitFailed;
        }
    }
    const bool measured = day.Status == TLoudnessStatus::Measured;
    if (json) {
        QJsonArray list;
        for (const TLoudnessStretch &s : stretches)
            list.append(QJsonObject{{u"from"_s, DateTimeToDisplayStr(midnight.addSecs(s.From))},
                                    {u"to"_s, DateTimeToDisplayStr(midnight.addSecs(s.To))},
                                    {u"loud"_s, s.Loud}});
        QJsonObject o{{u"day"_s, dayText},
                      {u"audio"_s, measured},
                      {u"seconds"_s, Number(day.Seconds, 0)},
                      {u"integrated"_s, measured ? Number(day.Integrated) : QJsonValue()},
                      {u"range"_s, measured ? Number(day.Range) : QJsonValue()},
                      {u"target"_s, target.Target},
                      {u"tolerance"_s, target.Tolerance},
                      {u"standard"_s, target.Standard},
                      {u"outOfRange"_s, list}};
        if (!archive.Channel.isEmpty())
            o.insert(u"channel"_s, archive.Channel);
        out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    } else {
        out << "Day:                 " << dayText << "\n"
            << "Recorded:            " << QString::number(day.Seconds / 3600.0, 'f', 2) << " h\n"
            << "Integrated loudness: " << (measured ? Figure(day.Integrated, target.Unit()) : u"--"_s) << "\n"
            << "Loudness range:      " << (measured ? Figure(day.Range, u"LU"_s) : u"--"_s) << "\n"
            << "Out of range:        " << stretches.size() << " stretches (target "
            << QString::number(target.Target, 'f', 1) << " +- " << QString::number(target.Tolerance, 'f', 1) << ")\n";
        for (const TLoudnessStretch &s : stretches)
            out << "  " << DateTimeToDisplayStr(midnight.addSecs(s.From)) << " - "
                << midnight.addSecs(s.To).toString(u"HH:mm:ss"_s) << (s.Loud ? "  loud\n" : "  quiet\n");
    }
    return measured ? ExitOk : ExitFailed;
}

} // namespace

// Parses the options, checks that exactly one source and one mode are given and the date forms are
// right, opens the archive, reads the loudness target from the config when there is one, and
// passes on to the range or the day measurement.
int RunLoudnessCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString config, channel, folder, from, to, day, csv, png, pdf;
    bool hasFolder = false;
    bool help = false;
    bool partial = false;
    bool json = false;
    // Flags without a value, unless they are the value of the option before them.
    static const QStringList flags{u"--partial"_s, u"--json"_s, u"-h"_s, u"--help"_s};
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // "--partial" or "--json" right after an option that takes a separate value is that
        // option's value. In "--csv --json", "--json" stays in rest. After "--channel=X" or after
        // another flag it is a flag.
        const bool isValue = i > 0 && args.at(i - 1).startsWith(u'-') && !args.at(i - 1).contains(u'=')
                          && !flags.contains(args.at(i - 1));
        if (args.at(i) == u"--partial"_s && !isValue)
            partial = true;
        else if (args.at(i) == u"--json"_s && !isValue)
            json = true;
        else
            rest.append(args.at(i));
    }
    const QString problem = ParseCliOptions(rest, {{{u"--config"_s}, &config},
                                                   {{u"--channel"_s}, &channel},
                                                   {{u"--folder"_s}, &folder, &hasFolder},
                                                   {{u"--from"_s}, &from},
                                                   {{u"--to"_s}, &to},
                                                   {{u"--day"_s}, &day},
                                                   {{u"--csv"_s}, &csv},
                                                   {{u"--png"_s}, &png},
                                                   {{u"--pdf"_s}, &pdf}},
                                            help);
    if (help) {
        out << Usage;
        return ExitOk;
    }
    if (!problem.isEmpty())
        return UsageError(err, problem);
    if (hasFolder == !channel.isEmpty())
        return UsageError(err, u"give either --channel or --folder"_s);
    const bool dayMode = !day.isEmpty();
    // Exactly one mode. --day together with --from or --to is rejected, and so is neither.
    if (dayMode == (!from.isEmpty() || !to.isEmpty()))
        return UsageError(err, u"give either --day or --from and --to"_s);
    if (!dayMode && (from.isEmpty() || to.isEmpty()))
        return UsageError(err, u"--from and --to are needed"_s);
    if (!dayMode && (!csv.isEmpty() || !png.isEmpty() || !pdf.isEmpty()))
        return UsageError(err, u"--csv, --png and --pdf are for a --day"_s);
    static const QRegularExpression form(u"^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s);
    static const QRegularExpression dayForm(u"^\\d{4}/\\d{2}/\\d{2}$"_s);
    if (dayMode && !dayForm.match(day).hasMatch())
        return UsageError(err, u"'%1' is not a date \"YYYY/MM/DD\""_s.arg(day));
    if (!dayMode) {
        for (const QString &moment : {from, to}) {
            if (!form.match(moment).hasMatch())
                return UsageError(err, u"'%1' is not a date-time \"YYYY/MM/DD HH:NN:SS\""_s.arg(moment));
        }
    }

    TCliArchive archive;
    const TCliProblem opened = OpenCliArchive(archive, u"tessaly loudness"_s, config, channel, folder);
    if (!opened.Text.isEmpty()) {
        if (opened.Usage)
            return UsageError(err, opened.Text);
        err << opened.Text << "\n";
        return ExitFailed;
    }
    TLoudnessTarget target;
    if (!config.isEmpty()) {
        TConfigFile ini;
        ini.Open(config);
        target = TLoudnessTarget::Read(ini);
    }
    if (!dayMode)
        return MeasureRangeCommand(archive, from, to, partial, json, target, out, err);
    // The plot needs the QGuiApplication that MakeCliApplication builds. A plain QCoreApplication
    // fails here before any measuring is done.
    if ((!png.isEmpty() || !pdf.isEmpty()) && !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << "tessaly loudness: the plot needs the application MakeCliApplication makes\n";
        return ExitFailed;
    }
    return MeasureDayCommand(archive, day, csv, png, pdf, json, target, out, err);
}

// A QGuiApplication is built only for "loudness" with a separate "--png" or "--pdf" argument after
// it. Every other command gets a QCoreApplication.
std::unique_ptr<QCoreApplication> MakeCliApplication(int &argc, char **argv)
{
    bool plot = false;
    for (int i = 2; i < argc; ++i)
        plot = plot || std::strcmp(argv[i], "--png") == 0 || std::strcmp(argv[i], "--pdf") == 0;
    if (argc < 2 || std::strcmp(argv[1], "loudness") != 0 || !plot)
        return std::make_unique<QCoreApplication>(argc, argv);
    // The plot's text needs the fonts of a GUI application; the offscreen platform needs
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}
