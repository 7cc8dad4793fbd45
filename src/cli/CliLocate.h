#pragma once
// `tessaly locate`: the chunk file that covers a moment of a channel's archive and the
// seconds from that moment to the chunk's end, found as the viewer finds them.
#include <QStringList>

class QTextStream;

// Returns the process exit status: 0 found, 1 not found or no archive folder, 2 bad usage.
int RunLocateCommand(const QStringList &args, QTextStream &out, QTextStream &err);
