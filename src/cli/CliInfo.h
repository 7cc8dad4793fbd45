#pragma once
// `tessaly info`: the Media Information rows of a file or URL, one "key: value" line each,
// from the same probe the viewer's window uses.
#include <QStringList>

class QTextStream;

// Returns the process exit status: 0 done, 1 the input cannot be opened, 2 bad usage.
int RunInfoCommand(const QStringList &args, QTextStream &out, QTextStream &err);
