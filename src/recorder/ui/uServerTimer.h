#pragma once
// The texts of a recorder timer as the Extract dialog's Server page builds them: the day
// field, start and stop with the margins, and the slot prepared after a timer was sent.
#include <QList>
#include <QString>

// Pages of the Server page control, in order.
enum class TTimerPage { OneTime = 0, Daily = 1, Weekly = 2 };

// The day field: OneTime gives the date as "YYYY-MM-DD" (read in the display calendar),
// Daily "MTWTFSS", Weekly a Monday-to-Sunday mask from the days ticked in the order
// Saturday to Friday ("M----S-" for Saturday and Monday). Throws EConvertError for an
// unreadable date.
QString ServerTimerDay(TTimerPage page, const QString &oneTimeDate, const QList<bool> &satToFri);

// "HH:MM" (as a mask edit gives it, blanks allowed) to minutes since midnight; a margin
// "MM" to minutes, blank meaning 0. Both throw EConvertError for text that is no number.
int HourMinToMinutes(const QString &text);
int MarginToMinutes(const QString &text);

// Four digits, hours then minutes. The recorder only takes times of one day: a start
// that a margin moves before midnight starts at 0000, a stop moved past it ends at 2359.
QString TimerStartText(int startMinutes, int marginStart);
QString TimerStopText(int endMinutes, int marginStop);

// After a timer was sent, the next slot of the same length: it starts at the old end;
// an end that would fall on midnight becomes 23:59 minus the stop margin.
struct TTimerSlot {
    QString Start;
    QString End;
};
TTimerSlot NextTimerSlot(const QString &startText, const QString &endText, int marginStop);
