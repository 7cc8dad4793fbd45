/*
 * Turns the entries of the Server page into the texts a recorder timer needs: the day field, start
 * and stop as four digits with the margins applied, and the next slot after a timer was sent.
 * Times are handled as minutes since midnight, and ReadNumber raises EConvertError for any
 * unreadable number.
 */
#include "uServerTimer.h"
#include "DateFunc.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString WeekLetters = u"MTWTFSS"_s;

int ReadNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(text));
    return value;
}

// Mask edits report unfilled places as blanks or "_".
QString Digits(QString text)
{
    text.remove(u'_');
    return text.trimmed();
}

QString FourDigits(int minutes)
{
    // Minutes become HHMM, as 1380 gives 2300.
    return u"%1%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString HourMinText(int minutes)
{
    return u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}
} // namespace

QString ServerTimerDay(TTimerPage page, const QString &oneTimeDate, const QList<bool> &satToFri)
{
    switch (page) {
    case TTimerPage::OneTime: {
        QString date = oneTimeDate;
        if (ShamsiMode())
            date = ShamsiStrToGregorianStr(date).replace(DateSeparator(), u'/');
        return date.replace(u'/', u'-');
    }
    case TTimerPage::Daily:
        return WeekLetters;
    case TTimerPage::Weekly:
        break;
    }
    // Monday to Sunday are the list's items 2..6, then 0 and 1.
    static constexpr int item[7] = {2, 3, 4, 5, 6, 0, 1};
    QString mask;
    for (int i = 0; i < 7; ++i)
        mask += satToFri.value(item[i]) ? WeekLetters.at(i) : u'-';
    return mask;
}

int HourMinToMinutes(const QString &text)
{
    // Blanks and underscores go first, so " 9:_5" becomes "9:5", read as 545 minutes.
    const QString clean = Digits(text);
    const qsizetype colon = clean.indexOf(u':');
    if (colon < 0)
        throw EConvertError(u"'%1' is not a valid time"_s.arg(text));
    return ReadNumber(clean.left(colon).trimmed()) * 60 + ReadNumber(clean.mid(colon + 1).trimmed());
}

int MarginToMinutes(const QString &text)
{
    const QString clean = Digits(text);
    return clean.isEmpty() ? 0 : ReadNumber(clean);
}

QString TimerStartText(int startMinutes, int marginStart)
{
    // The result is clamped to one day: a start of 00:10 with a 15-minute margin gives -5, so
    // 0000.
    return FourDigits(std::clamp(startMinutes - marginStart, 0, 23 * 60 + 59));
}

QString TimerStopText(int endMinutes, int marginStop)
{
    return FourDigits(std::clamp(endMinutes + marginStop, 0, 23 * 60 + 59));
}

TTimerSlot NextTimerSlot(const QString &startText, const QString &endText, int marginStop)
{
    const int start = HourMinToMinutes(startText);
    const int end = HourMinToMinutes(endText);
    constexpr int day = 24 * 60;
    // The next end is the old end plus the slot length, wrapped into the day: 20:00 to 21:30 gives
    // 23:00, while 22:00 to 23:00 wraps to 00:00, which with a 5-minute stop margin becomes 23:54.
    const int next = ((end * 2 - start) % day + day) % day;
    QString nextText = HourMinText(next);
    if (nextText == u"00:00"_s)
        nextText = HourMinText(std::max(0, 23 * 60 + 59 - marginStop));
    return {endText, nextText};
}
