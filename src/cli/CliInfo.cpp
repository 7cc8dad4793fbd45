/*
 * Parses the arguments of `tessaly info`, turns away local paths that exist but are not regular
 * files, probes the file or URL and prints each Media Information row as "key:", followed by "
 * value" when the value is not empty.
 */
#include "CliInfo.h"

#include "Common.h"
#include "UMediaInfo.h"

#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
// Network inputs must not hang the tool.
constexpr int UrlTimeoutMs = 10000;

const QString Usage = uR"(Usage: tessaly info [--] FILE|URL

Prints the Media Information of a media file or stream URL, one "key: value" line
per row, as the viewer's Media Information window lists them. Stream sub-rows keep
their indentation.

Options:
  -h, --help  show this help
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly info: " << message << "\n" << Usage;
    return ExitUsage;
}

} // namespace

// Before "--", -h or --help prints the usage at once, wherever it stands. A lone "-" is taken as a
// name because of the size check. After "--" every argument is a name. Exactly one name is
// accepted.
int RunInfoCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList names;
    bool optionsEnded = false;
    for (const QString &arg : args) {
        if (!optionsEnded && (arg == u"--help"_s || arg == u"-h"_s)) {
            out << Usage;
            return ExitOk;
        }
        if (!optionsEnded && arg == u"--"_s) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.startsWith(u'-') && arg.size() > 1)
            return UsageError(err, u"unknown option '%1'"_s.arg(arg));
        names.append(arg);
    }
    if (names.isEmpty())
        return UsageError(err, u"no file given"_s);
    if (names.size() > 1)
        return UsageError(err, u"too many arguments"_s);

    const QString source = names.first();
    // A FIFO or a device would block the probe for ever: only regular files are media.
    const QFileInfo file(source);
    // Paths that do not exist pass on, so the probe reports its own error for them. URLs skip the
    // check.
    if (!IsURL(source) && file.exists() && !file.isFile()) {
        err << "tessaly info: cannot open '" << source << "': not a regular file\n";
        return ExitFailed;
    }
    TMediaProbe probe;
    // A timeout of 0 is passed for files. Only URLs get the 10 s limit.
    if (!probe.Open(source, IsURL(source) ? UrlTimeoutMs : 0)) {
        err << "tessaly info: cannot open '" << source << "': " << probe.ErrorText() << "\n";
        return ExitFailed;
    }
    for (const TMediaInfoRow &row : MediaInfoRows(probe.Facts(), source)) {
        out << row.first << ':';
        if (!row.second.isEmpty())
            out << ' ' << row.second;
        out << '\n';
    }
    return ExitOk;
}
