#pragma once
// The one-line progress bar `tessaly clip` redraws on a terminal.
#include <QString>

struct TProgressSample {
    qint64 DoneMs = 0;    // media time written
    qint64 TotalMs = 0;   // media time asked for
    qint64 ElapsedMs = 0; // wall-clock time since the job started
};

// "[#######-------]  42%  00:00:25 / 00:01:00  2.1x  left 00:00:12", fitted to `columns`
// by the width of the bar. Speed and time left read "--" until something was written.
QString FormatProgressBar(const TProgressSample &sample, int columns);

// The width of the terminal on standard output, or 0 when standard output is no terminal.
int TerminalColumns();
