#pragma once
// `tessaly date`: converts one date between the Gregorian and the Solar Hijri
// calendar with the viewer's own calendar code.
#include <QStringList>

class QTextStream;

// Returns the process exit status: 0 done, 2 bad usage or an invalid date.
int RunDateCommand(const QStringList &args, QTextStream &out, QTextStream &err);
