// tessaly: the command-line face of the viewer's non-visual core.
// Each subcommand lives in its own Cli*.cpp file and is one row of Commands.
#include "CliClip.h"
#include "CliDate.h"
#include "CliInfo.h"
#include "CliJobs.h"
#include "CliLocate.h"
#include "Common.h"
#include "DateFunc.h"
#include "ULog.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

struct TCliCommand {
    QStringView Name;
    QStringView Summary;
    int (*Run)(const QStringList &args, QTextStream &out, QTextStream &err);
};

constexpr TCliCommand Commands[] = {
    {u"date", u"convert a date between the Gregorian and the Solar Hijri calendar",
     RunDateCommand},
    {u"info", u"show the media information of a file or stream URL", RunInfoCommand},
    {u"locate", u"find the archive chunk that covers a moment of a channel", RunLocateCommand},
    {u"clip", u"export a time range of a channel's archive to a file", RunClipCommand},
    {u"jobs", u"run the job files of a jobs folder without a window", RunJobsCommand},
};

const TCliCommand *FindCommand(const QString &name)
{
    for (const TCliCommand &command : Commands) {
        if (command.Name == name)
            return &command;
    }
    return nullptr;
}

void PrintUsage(QTextStream &stream)
{
    stream << "Usage: tessaly <command> [options]\n"
              "       tessaly <command> --help\n\n"
              "Commands:\n";
    for (const TCliCommand &command : Commands)
        stream << "  " << command.Name.toString().leftJustified(10) << command.Summary << "\n";
    stream << "\nOptions:\n"
              "  -h, --help  show this help\n"
              "  --version   show the version\n\n"
              "Exit status: 0 done, 1 failed, 2 bad usage or invalid input.\n\n"
              "Files:\n"
              "  TConfig.ini  read where --config names it; the viewer looks beside the program\n"
              "               first, then in /etc/tessaly/\n"
              "  $XDG_STATE_HOME/tessaly/tessaly.log (~/.local/state/tessaly/ by default)\n"
              "               the log of 'tessaly jobs' and of the viewer, rotated at 1 MB\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tessaly"_s);
    QCoreApplication::setApplicationVersion(GetFileVersion());
    // Fixed process formats, as the viewer sets them, so output never follows the locale.
    SetDateSeparator(u'/');

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    if (args.isEmpty()) {
        err << "tessaly: no command given\n";
        PrintUsage(err);
        return ExitUsage;
    }
    const QString name = args.takeFirst();
    if (name == u"--help"_s || name == u"-h"_s) {
        PrintUsage(out);
        return ExitOk;
    }
    if (name == u"--version"_s) {
        out << "tessaly " << GetFileVersion() << "\n";
        return ExitOk;
    }
    if (name == u"help"_s && args.size() == 1 && FindCommand(args.first()))
        return FindCommand(args.first())->Run({u"--help"_s}, out, err);

    // What the core logs goes to the log file only; the commands' output stays as it was.
    InstallLog(u"tessaly"_s, false);
    const TCliCommand *command = FindCommand(name);
    if (!command) {
        err << "tessaly: unknown command '" << name << "'; see 'tessaly --help'\n";
        return ExitUsage;
    }
    return command->Run(args, out, err);
}
