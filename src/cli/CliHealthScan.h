#pragma once
// `tessaly health --scan` and `--watch`, run by tessaly-media: the content checks decode.
#include <QStringList>

class QTextStream;

int RunHealthScanCommand(const QStringList &args, QTextStream &out, QTextStream &err);
