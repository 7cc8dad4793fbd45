// tessaly: the command-line face of the viewer's non-visual core.
// Each subcommand lives in its own Cli*.cpp file and is one row of Commands.
//
// The tool is built twice from this file. `tessaly` itself runs the commands that need
// Qt Core only (dates, locate), so they start without loading the media libraries; the
// media commands (info, clip, jobs) are handed to `tessaly-media` beside it, which links
// FFmpeg and the converter (TESSALY_CLI_MEDIA).
#include "CliDate.h"
#include "CliHealth.h"
#include "CliLocate.h"
#include "Common.h"
#include "DateFunc.h"
#include "ULog.h"
#ifdef TESSALY_CLI_MEDIA
#include "CliClip.h"
#include "CliInfo.h"
#include "CliJobs.h"
#include "CliLoudness.h"
#define TESSALY_MEDIA_COMMAND(run) run
#include "CliHealthScan.h"
#define TESSALY_HEALTH_COMMAND RunHealthScanCommand
#else
#define TESSALY_HEALTH_COMMAND RunHealthCommand
#define TESSALY_MEDIA_COMMAND(run) nullptr
#endif

#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

struct TCliCommand {
    QStringView Name;
    QStringView Summary;
    // Null: a media command, run by tessaly-media.
    int (*Run)(const QStringList &args, QTextStream &out, QTextStream &err);
};

constexpr TCliCommand Commands[] = {
    {u"date", u"convert a date between the Gregorian and the Solar Hijri calendar",
     RunDateCommand},
    {u"info", u"show the media information of a file or stream URL",
     TESSALY_MEDIA_COMMAND(RunInfoCommand)},
    {u"locate", u"find the archive chunk that covers a moment of a channel", RunLocateCommand},
    {u"clip", u"export a time range of a channel's archive to a file",
     TESSALY_MEDIA_COMMAND(RunClipCommand)},
    {u"jobs", u"run the job files of a jobs folder without a window",
     TESSALY_MEDIA_COMMAND(RunJobsCommand)},
    {u"health", u"list a channel's day: recorded runs, gaps, black, frozen, silent",
     TESSALY_HEALTH_COMMAND},
    {u"loudness", u"measure the loudness (EBU R128) of a time range or a day of a channel",
     TESSALY_MEDIA_COMMAND(RunLoudnessCommand)},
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

#ifndef TESSALY_CLI_MEDIA
bool IsMediaCommand(const char *name)
{
    const QString n = QString::fromLocal8Bit(name);
    const TCliCommand *command = FindCommand(n);
    return command && !command->Run;
}

// Replaces this process by tessaly-media beside the program, with the same arguments.
// Returns only when that fails.
int RunMediaTool(char *argv[])
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    path = path.substr(0, path.rfind('/') + 1) + "tessaly-media";
    execv(path.c_str(), argv);
    std::fprintf(stderr, "tessaly: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
#ifndef TESSALY_CLI_MEDIA
    // Before anything else: the media tool starts as if it had been called.
    if (argc >= 2 && (IsMediaCommand(argv[1])
                      || (argc == 3 && std::strcmp(argv[1], "help") == 0 && IsMediaCommand(argv[2]))))
        return RunMediaTool(argv);
    // Gaps need Qt Core only; scanning the content needs the decoders.
    if (argc >= 2 && std::strcmp(argv[1], "health") == 0) {
        QStringList rest;
        for (int i = 2; i < argc; ++i)
            rest << QString::fromLocal8Bit(argv[i]);
        if (HealthNeedsMedia(rest))
            return RunMediaTool(argv);
    }
#endif
#ifdef TESSALY_CLI_MEDIA
    const std::unique_ptr<QCoreApplication> app = MakeCliApplication(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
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
