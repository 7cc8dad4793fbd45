#pragma once
// `tessaly clip`: exports a time range of a channel's archive to a file in one of the six
// formats, with the viewer's own conversion job.
#include <QStringList>

class QTextStream;

// Returns the process exit status: 0 the output opens as valid media, 1 failed, 2 bad usage.
int RunClipCommand(const QStringList &args, QTextStream &out, QTextStream &err);
