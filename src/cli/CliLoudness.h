#pragma once
// `tessaly loudness`: the integrated loudness, loudness range and true peak of a time
// range of a channel's archive, or the short-term loudness of a channel's day as CSV and
// a plot.
#include <QCoreApplication>
#include <QStringList>

#include <memory>

class QTextStream;

// Returns the process exit status: 0 measured, 1 failed or not covered, 2 bad usage.
int RunLoudnessCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// The application of the media tool: a GUI one (offscreen) when a loudness plot is asked
// for, since the plot draws text; a core one otherwise.
std::unique_ptr<QCoreApplication> MakeCliApplication(int &argc, char **argv);
