/*
 * Parses and checks the options of `tessaly locate`, opens the channel's or the folder template's
 * archive, and asks its locator for the chunk that covers the given moment. On success it prints
 * the chunk path and then the seconds to its end. Failures print the message with the viewer's
 * "\r\n" turned into newlines and exit 1. Usage problems print the usage and exit 2.
 */
#include "CliLocate.h"
#include "CliOptions.h"

#include "DateFunc.h"
#include "CliArchive.h"

#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const QString Usage = uR"(Usage: tessaly locate --config TConfig.ini --channel NAME --at "DATE TIME"
       tessaly locate [--config TConfig.ini] --folder TEMPLATE --at "DATE TIME"

Finds the archive chunk that covers a moment and prints its path, then the seconds
from the moment to the chunk's end, one per line.

Options:
  --config FILE      the viewer's configuration: the calendar ([Settings] Calendar)
                     and, with --channel, the database
  --channel NAME     the channel whose Record folder template is used
  --folder TEMPLATE  a Record folder template given directly (#Date, #ShamsiDate)
  --at "DATE TIME"   the moment, "YYYY/MM/DD HH:NN:SS" in the configured calendar
                     (Gregorian without --config)
  -h, --help         show this help
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly locate: " << message << "\n" << Usage;
    return ExitUsage;
}

// The viewer's messages use "\r\n" between their lines.
int Failed(QTextStream &err, QString message)
{
    message.replace(u"\r\n"_s, u"\n"_s);
    err << message << "\n";
    return ExitFailed;
}

} // namespace

int RunLocateCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString config;
    QString channel;
    QString folder;
    QString at;
    bool hasFolder = false;
    bool help = false;
    // hasFolder is set when --folder is given at all, even with an empty value, and that is how
    // --folder is told apart from --channel.
    const QString problem = ParseCliOptions(args, {{{u"--config"_s}, &config},
                                                           {{u"--channel"_s}, &channel},
                                                           {{u"--folder"_s}, &folder, &hasFolder},
                                                           {{u"--at"_s}, &at}}, help);
    if (help) {
        out << Usage;
        return ExitOk;
    }
    if (!problem.isEmpty())
        return UsageError(err, problem);
    if (at.isEmpty())
        return UsageError(err, u"--at is missing"_s);
    // True when both or neither are given, since hasFolder then equals whether a channel was
    // named.
    if (hasFolder == !channel.isEmpty())
        return UsageError(err, u"give either --channel or --folder"_s);
    if (!channel.isEmpty() && config.isEmpty())
        return UsageError(err, u"--channel needs --config"_s);
    // Only the shape is checked here. Whether the date exists in the configured calendar is left
    // to DisplayStrToDateTime, which throws EConvertError.
    static const QRegularExpression form(u"^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s);
    if (!form.match(at).hasMatch())
        return UsageError(err, u"'%1' is not a date-time \"YYYY/MM/DD HH:NN:SS\""_s.arg(at));

    TCliArchive archive;
    const TCliProblem problem2 = OpenCliArchive(archive, u"tessaly locate"_s, config, channel, folder);
    // OpenCliArchive's Usage flag picks the exit status, 2 with the usage text or 1 without it.
    if (!problem2.Text.isEmpty())
        return problem2.Usage ? UsageError(err, problem2.Text) : Failed(err, problem2.Text);
    TLocation location;
    try {
        location = archive.Locator->Locate(archive.Channel, DisplayStrToDateTime(at), true);
    } catch (const EConvertError &e) {
        return Failed(err, u"tessaly locate: %1"_s.arg(QString::fromStdString(e.what())));
    }
    // Without a locator message the fallback carries "\r\n" as the viewer's messages do, and
    // Failed turns it into a newline.
    if (!location.Found)
        return Failed(err, location.Message.isEmpty() ? at + u"\r\nnot found!"_s : location.Message);
    out << location.FileName << "\n" << location.SecondsToEnd << "\n";
    return ExitOk;
}
