/*
 * Builds the one-line progress text from a sample: the percentage, done and total as clocks, the
 * speed as media time per wall-clock time, and the time left at that speed. The bar fills whatever
 * width the text leaves.
 */
#include "CliProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString Clock(qint64 ms)
{
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    return u"%1:%2:%3"_s.arg(s / 3600, 2, 10, QChar(u'0'))
        .arg(s / 60 % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString FormatProgressBar(const TProgressSample &sample, int columns)
{
    const qint64 total = qMax<qint64>(0, sample.TotalMs);
    // Clamping done to the total keeps the percentage and the bar at 100% or below.
    const qint64 done = qBound<qint64>(0, sample.DoneMs, total);
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    QString speed = u"--"_s;
    QString left = u"--:--:--"_s;
    if (done > 0 && sample.ElapsedMs > 0) {
        const double factor = double(done) / double(sample.ElapsedMs);
        speed = QString::number(factor, 'f', 1) + u'x';
        // With 25000 ms done in 12000 ms, the factor is 2.08 (printed "2.1x"), so the remaining
        // 35000 of 60000 ms take 16800 ms, shown as 00:00:16.
        left = Clock(qint64((total - done) / factor));
    }
    const QString text = u" %1%  %2 / %3  %4  left %5"_s.arg(percent, 3)
                             .arg(Clock(done), Clock(total), speed, left);
    // The last column stays empty: writing it makes some terminals wrap the line.
    const int barWidth = qMax(10, columns - 1 - int(text.size()) - 2);
    const int filled = total > 0 ? int(done * barWidth / total) : 0;
    return u'[' + QString(filled, u'#') + QString(barWidth - filled, u'-') + u']' + text;
}

int TerminalColumns()
{
    // A terminal whose width cannot be read is taken as 80 columns.
    if (!isatty(STDOUT_FILENO))
        return 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
