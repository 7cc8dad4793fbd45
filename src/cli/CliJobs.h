#pragma once
// `tessaly jobs`: the converter's jobs-folder scan and scheduler without a window. Job
// files are locked while they run, so several processes can serve one folder.
#include <QStringList>

class QTextStream;

// Returns the process exit status: with --once 0 when every job completed, 1 when one
// failed; 2 bad usage.
int RunJobsCommand(const QStringList &args, QTextStream &out, QTextStream &err);
