/*
 * Parses the options of `tessaly jobs`, logs on to the configured shares and runs a
 * TConverterQueue over the folder inside a local event loop. The loop ends on a signal or, with
 * --once, when the queue has nothing left to run. Queue messages and job log lines go to out. A
 * job's changed signal sets anyFailed, which selects the exit status unless a signal stopped the
 * run.
 */
#include "CliJobs.h"
#include "CliSignals.h"

#include "UConfig.h"
#include "UConverterQueue.h"
#include "UShares.h"
#include "ULog.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const QString Usage = uR"(Usage: tessaly jobs --folder DIR [--config TConfig.ini] [--parallel N] [--once [--wait S]] [--verbose]

Runs the job files ("*.ini", sub-folders included) of a jobs folder as the converter
window does: a job file is locked while its job runs and deleted when it completes, so
several processes, on one machine or on several sharing the folder, never run a job twice.
The folder is scanned again at second 0 of every minute.

Options:
  --folder DIR    the jobs folder
  --config FILE   the viewer's configuration: the shares to log on to ([Login] Path1..9)
                  and the path map ([PathMap]) for job paths written for other machines
  --parallel N    how many jobs run at once, 1 to 10 (default 1)
  --once          scan once, run what was found, and end: exit 0 when every job completed
  --wait S        with --once: how long a job waits for an input that is still being
                  written (under 1024 bytes or changed within 2 s) before it fails and
                  keeps its job file, in seconds (default 60)
  --verbose       also print the log on standard error
  -h, --help      show this help

What ran and every failure are logged, with the time, to $XDG_STATE_HOME/tessaly/tessaly.log
(~/.local/state/tessaly/tessaly.log by default), rotated at 1 MB.
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly jobs: " << message << "\n" << Usage;
    return ExitUsage;
}

} // namespace

int RunJobsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString folder;
    QString config;
    int parallel = 1;
    bool once = false;
    bool verbose = false;
    int waitSeconds = 60;
    // Options take "--opt value" or "--opt=value", and a repeated option keeps its last value. A
    // plain word, or "--once=x", is an unknown argument.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == u"--help"_s || arg == u"-h"_s) {
            out << Usage;
            return ExitOk;
        }
        if (arg == u"--once"_s) {
            once = true;
            continue;
        }
        if (arg == u"--verbose"_s) {
            verbose = true;
            continue;
        }
        QString option = arg;
        QString value;
        // Splits at the first '=', so "--folder=a=b" gives "a=b". "--folder=" leaves the folder
        // empty, and the check below then reports it as missing.
        if (arg.startsWith(u"--"_s) && arg.contains(u'=')) {
            option = arg.section(u'=', 0, 0);
            value = arg.section(u'=', 1);
        } else if (arg == u"--folder"_s || arg == u"--config"_s || arg == u"--parallel"_s
                   || arg == u"--wait"_s) {
            if (i + 1 >= args.size())
                return UsageError(err, u"'%1' needs a value"_s.arg(arg));
            value = args.at(++i);
        }
        if (option == u"--folder"_s) {
            folder = value;
        } else if (option == u"--config"_s) {
            config = value;
        } else if (option == u"--parallel"_s) {
            bool ok = false;
            parallel = value.toInt(&ok);
            if (!ok || parallel < 1 || parallel > 10)
                return UsageError(err, u"--parallel must be 1 to 10"_s);
        } else if (option == u"--wait"_s) {
            bool ok = false;
            waitSeconds = value.toInt(&ok);
            // The upper bound keeps waitSeconds * 1000 within int: 86400 s is 86,400,000 ms.
            if (!ok || waitSeconds < 0 || waitSeconds > 86400)
                return UsageError(err, u"--wait must be 0 to 86400 seconds"_s);
        } else {
            return UsageError(err, u"unknown argument '%1'"_s.arg(arg));
        }
    }
    if (folder.isEmpty())
        return UsageError(err, u"--folder is missing"_s);
    if (!QFileInfo(folder).isDir())
        return UsageError(err, u"'%1' is not a folder"_s.arg(folder));
    if (!config.isEmpty() && !QFileInfo(config).isFile())
        return UsageError(err, u"cannot read '%1'"_s.arg(config));

    // Installed before anything is logged, so the share log-on and the queue write to this log.
    InstallLog(u"tessaly-jobs"_s, verbose);
    if (!config.isEmpty()) {
        TConfigFile ini;
        ini.Open(config);
        ConnectConfiguredShares(ini);
    }
    qCInfo(lcConvert).noquote() << "watching" << QDir(folder).absolutePath() << "with" << parallel << "at a time";
    TConverterQueue queue;
    queue.SetParallel(parallel);
    queue.SetJobsFolder(QDir(folder).absolutePath());
    // The queue and its jobs log what they say themselves.
    QObject::connect(&queue, &TConverterQueue::message, &queue, [&](const QString &text) {
        out << text << "\n";
        out.flush();
    });
    bool anyFailed = false;
    // Every job the queue adds gets its output and failure handlers here. The lambdas capture
    // locals by reference, and they hold because the queue and its jobs live in this function's
    // scope.
    QObject::connect(&queue, &TConverterQueue::jobAdded, &queue, [&](TConverterJob *job) {
        const QString name = QFileInfo(job->Params().JobFileName).fileName();
        QObject::connect(job, &TConverterJob::logAppended, job, [&out, name](const QString &line) {
            // "Frame=" lines are encoder progress and are left out of the output.
            if (line.startsWith(u"Frame="_s))
                return;
            QString text = line;
            // A message of several lines stays indented under the job's name.
            text.replace(u"\r\n"_s, u"\n  "_s);
            out << name << ": " << text << "\n";
            out.flush();
        });
        // A job another process runs (its file held or already deleted) is no failure here.
        QObject::connect(job, &TConverterJob::changed, job, [&anyFailed, job] {
            // Only the first failure is logged as a warning, but every failure run here sets
            // anyFailed.
            if (job->Status() != JobFailedShown || job->TakenElsewhere())
                return;
            if (!anyFailed)
                qCWarning(lcConvert).noquote() << QFileInfo(job->Params().JobFileName).fileName() << "failed";
            anyFailed = true;
        });
    });
    // A finished job leaves the list, so that a kept job file is looked at again.
    queue.SetDeleteFinished(!once);
    // A run that is to end cannot wait for ever for an input that never settles.
    if (once)
        queue.SetInputWaitMs(waitSeconds * 1000);
    // The first scan happens before Start, so jobs present at launch are queued at once.
    queue.ScanJobsFolder();
    // Ctrl+C, a kill or a closed terminal stop the running jobs as closing the viewer does:
    // encoders stopped, temporary files removed, job files kept for the next run.
    QEventLoop loop;
    TCliSignalWatch watch;
    // Stops the timer before aborting, so no new scan queues jobs while the running ones are
    // stopped.
    QObject::connect(&watch, &TCliSignalWatch::received, &loop, [&] {
        queue.StopTimer();
        queue.AbortAll();
        loop.quit();
    });
    if (once)
        QObject::connect(&queue, &TConverterQueue::nothingToRun, &loop, &QEventLoop::quit);
    queue.Start();
    // Without --once the loop always runs until a signal. With --once it runs only when Tick()
    // returns false, and nothingToRun then ends it.
    if (!once || !queue.Tick())
        loop.exec();
    // A signal decides the exit status before any job failure does.
    if (watch.Received() != 0) {
        qCWarning(lcConvert).noquote() << "stopped by signal" << watch.Received();
        err << "tessaly jobs: stopped by signal " << watch.Received() << "\n";
        return watch.ExitStatus();
    }
    return anyFailed ? ExitFailed : ExitOk;
}
