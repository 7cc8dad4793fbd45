/*
 * Converts dates between the Gregorian calendar and the Shamsi calendar by counting whole days
 * from one fixed anchor, and formats and parses the date, time and folder texts built on those
 * dates. Gregorian to Shamsi adds the day difference from 1980-01-01 to the Shamsi anchor through
 * ShamsiAddDays. Shamsi to Gregorian counts days from 1358/01/01 with ShamsiDaysFromEpoch and adds
 * them to 1979-03-21. Leap years come only from the fixed table. Two process-wide atomics, the
 * calendar mode and the separator, choose the display form. Bad input raises EConvertError.
 */
#include "DateFunc.h"

#include <QRegularExpression>

#include "Common.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The only leap years of the Shamsi calendar this system knows. Years outside
// the table, before or after it, are common years: archive folders already on
// disk were named with this table, so it must not be "corrected".
constexpr std::array<int, 63> ShamsiLeapYears = {
    1197, 1201, 1205, 1210, 1214, 1218, 1222, 1226, 1230, 1234, 1238, 1243, 1247,
    1251, 1255, 1259, 1263, 1267, 1271, 1276, 1280, 1284, 1288, 1292, 1296, 1300,
    1304, 1309, 1313, 1317, 1321, 1325, 1329, 1333, 1337, 1342, 1346, 1350, 1354,
    1358, 1362, 1366, 1370, 1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408,
    1412, 1416, 1420, 1424, 1428, 1432, 1436, 1441, 1445, 1449, 1453};

// 1358/10/11 is 1980-01-01 and 1358/01/01 is 1979-03-21.
constexpr TShamsiDate ShamsiAnchor{1358, 10, 11};
// Farvardin 1 of this year is day 0 of ShamsiDaysFromEpoch, which is why ShamsiToGregorian adds
// its count to 1979-03-21.
constexpr int EpochYear = 1358;

// Each setting is read and written on its own, with no ordering against other data, so relaxed
// atomics are enough and any thread may change them.
std::atomic<bool> GShamsiMode{false};
std::atomic<char16_t> GDateSeparator{u'/'};

// Two-digit years stand for 13xx wherever a year is tested or counted.
int FullShamsiYear(int year)
{
    return year < 100 ? 1300 + year : year;
}

// Leap years in first ... last (inclusive, full years).
qint64 LeapYearsBetween(int first, int last)
{
    if (last < first)
        return 0;
    // Both searches rely on the table being sorted. For example, first 1358 and last 1360 give
    // lower_bound at 1358 and upper_bound at 1362, so the count is 1.
    const auto lo = std::lower_bound(ShamsiLeapYears.begin(), ShamsiLeapYears.end(), first);
    const auto hi = std::upper_bound(ShamsiLeapYears.begin(), ShamsiLeapYears.end(), last);
    return hi - lo;
}

void NextMonth(TShamsiDate &date)
{
    // Only a step of one month is expected: month 13 becomes month 1 of the next year.
    if (++date.Month > 12) {
        date.Month -= 12;
        ++date.Year;
    }
}

void PreviousMonth(TShamsiDate &date)
{
    if (--date.Month < 1) {
        date.Month += 12;
        --date.Year;
    }
}

// Backward stepping in ShamsiAddDays needs the length of the month before the date, not of the
// date's own month.
int PreviousMonthLength(const TShamsiDate &date)
{
    TShamsiDate prev = date;
    PreviousMonth(prev);
    return ShamsiMonthLength(prev.Year, prev.Month);
}

// A whole integer as the date texts carry it: leading blanks, an optional sign
// and digits, nothing after them.
bool ReadInt(const QString &text, int &value)
{
    // Only spaces are skipped, so a tab, a trailing blank or a bare sign makes the text invalid.
    // value is left untouched on failure.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c.unicode() - u'0');
        // The limit is checked after every digit, so the qint64 cannot overflow. A negative
        // magnitude is held to the same limit, which means int's minimum is rejected.
        if (result > std::numeric_limits<int>::max())
            return false;
    }
    value = int(negative ? -result : result);
    return true;
}

int ReadIntOrThrow(const QString &text)
{
    int value = 0;
    if (!ReadInt(text, value))
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(text));
    return value;
}

QString Pad2(qint64 value)
{
    return PadZeros(QString::number(value), 2);
}

// The year is padded to four digits and the month and day to two; for example 987-3-5 with '/'
// gives "0987/03/05".
QString GregorianText(const QDate &date, QChar separator)
{
    return PadZeros(QString::number(date.year()), 4) + separator + Pad2(date.month())
           + separator + Pad2(date.day());
}

} // namespace

bool ShamsiMode()
{
    return GShamsiMode.load(std::memory_order_relaxed);
}

void SetShamsiMode(bool on)
{
    GShamsiMode.store(on, std::memory_order_relaxed);
}

QChar DateSeparator()
{
    return QChar(GDateSeparator.load(std::memory_order_relaxed));
}

void SetDateSeparator(QChar separator)
{
    GDateSeparator.store(separator.unicode(), std::memory_order_relaxed);
}

bool IsShamsiLeapYear(int year)
{
    // Two-digit years are widened first, so 99 is looked up as 1399.
    return std::binary_search(ShamsiLeapYears.begin(), ShamsiLeapYears.end(),
                              FullShamsiYear(year));
}

// Any month outside 1..12 gives 0, which makes IsValidShamsiDate fail for every day.
int ShamsiMonthLength(int year, int month)
{
    if (month >= 1 && month <= 6)
        return 31;
    if (month >= 7 && month <= 11)
        return 30;
    if (month == 12)
        return IsShamsiLeapYear(year) ? 30 : 29;
    return 0;
}

// Returns the day number from 1358/01/01. From the epoch year on, it adds 365 per whole year, the
// table's leap years in between, the lengths of the earlier months and Day-1. For example,
// 1358/10/11 gives 6*31 + 3*30 + 10 = 286, and 1979-03-21 + 286 is 1980-01-01, the anchor. Earlier
// years are counted backward as a negative number.
qint64 ShamsiDaysFromEpoch(const TShamsiDate &date)
{
    const int y = FullShamsiYear(date.Year);
    // Clamping keeps the month loops bounded for any stored month.
    const int m = std::clamp(date.Month, 0, 13);
    qint64 days = 0;
    if (y >= EpochYear) {
        days = qint64(y - EpochYear) * 365 + LeapYearsBetween(EpochYear, y - 1);
        for (int month = 1; month < m; ++month)
            days += ShamsiMonthLength(y, month);
        days += qint64(date.Day) - 1;
    } else {
        days = -(qint64(EpochYear - 1) - y) * 365 - LeapYearsBetween(y + 1, EpochYear);
        for (int month = m + 1; month <= 12; ++month)
            days -= ShamsiMonthLength(y, month);
        days -= ShamsiMonthLength(y, m) - qint64(date.Day);
    }
    return days;
}

// Nothing is validated: the result can only be as good as the starting date. A zero count returns
// the date unchanged. For example, 1358/10/11 + 30 skips no month because 30 is not greater than
// 30, so Day becomes 41 and is folded by month 10's 30 days into 1358/11/11.
TShamsiDate ShamsiAddDays(TShamsiDate date, qint64 days)
{
    // The day of the month may run past the month's end while whole years and
    // months are taken off; it is folded back only at the end.
    if (days > 0) {
        while (days >= 366) {
            days -= IsShamsiLeapYear(date.Year) ? 366 : 365;
            ++date.Year;
        }
        while (days > ShamsiMonthLength(date.Year, date.Month)) {
            days -= ShamsiMonthLength(date.Year, date.Month);
            NextMonth(date);
        }
        date.Day += int(days);
        while (date.Day > ShamsiMonthLength(date.Year, date.Month)) {
            date.Day -= ShamsiMonthLength(date.Year, date.Month);
            NextMonth(date);
        }
    } else if (days < 0) {
        while (-days >= 366) {
            // One year back from a date in month 12 spans the current year's last month; from any
            // earlier month it spans the previous year's last month. The leap status of that year
            // decides whether 365 or 366 days are used.
            const bool leapBetween = (IsShamsiLeapYear(date.Year) && date.Month == 12)
                                     || (IsShamsiLeapYear(date.Year - 1) && date.Month < 12);
            days += leapBetween ? 366 : 365;
            --date.Year;
        }
        while (-days > PreviousMonthLength(date)) {
            days += PreviousMonthLength(date);
            PreviousMonth(date);
        }
        date.Day += int(days);
        while (date.Day <= 0) {
            // A day at or below zero borrows the full length of the month before, repeatedly,
            // until it is positive again.
            date.Day += PreviousMonthLength(date);
            PreviousMonth(date);
        }
    }
    return date;
}

TShamsiDate GregorianToShamsi(const QDate &date)
{
    // Dates are years 1 to 9999, as everywhere else in the system.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw EConvertError(u"Invalid date"_s);
    // Whole days only: a date carries no time of day that could be truncated
    // toward the anchor.
    return ShamsiAddDays(ShamsiAnchor, QDate(1980, 1, 1).daysTo(date));
}

QDate ShamsiToGregorian(const TShamsiDate &date)
{
    // There is no check of the date: an out-of-range day is simply counted on, so 1358/01/40 lands
    // 39 days after 1979-03-21.
    return QDate(1979, 3, 21).addDays(ShamsiDaysFromEpoch(date));
}

// The month length uses the widened year, so year 99 month 12 may have 30 days, while the stored
// year stays 99.
bool IsValidShamsiDate(int year, int month, int day)
{
    // The year is a 16-bit field; 0 is no year.
    return year >= 1 && year <= 65535 && month >= 1 && month <= 12 && day >= 1
           && day <= ShamsiMonthLength(year, month);
}

// Each part is read with ReadInt, and a part that fails reads as 0, so the result is false. The
// date is filled in even when invalid.
bool SplitDateStr(const QString &text, QChar separator, TShamsiDate &date)
{
    const QString sep(separator);
    QString rest = text;
    auto part = [](const QString &s) {
        int value = 0;
        return ReadInt(s, value) ? value : 0;
    };
    date.Year = part(CutToken(rest, sep));
    date.Month = part(CutToken(rest, sep));
    date.Day = part(rest);
    return IsValidShamsiDate(date.Year, date.Month, date.Day);
}

QString DateToShamsiStr(const QDate &date)
{
    if (!date.isValid())
        return {};
    const TShamsiDate s = GregorianToShamsi(date);
    // The Shamsi text always uses '/', whatever DateSeparator is, and the year is not padded.
    return QString::number(s.Year) + u'/' + Pad2(s.Month) + u'/' + Pad2(s.Day);
}

QString DateToDisplayStr(const QDate &date)
{
    // Shamsi mode returns the '/' form and ignores the process separator.
    if (ShamsiMode())
        return DateToShamsiStr(date);
    if (!date.isValid())
        return {};
    return GregorianText(date, DateSeparator());
}

// Takes a Gregorian text whose parts are split by '-', '/' or '\'. When any '-' is present, only
// the dashes are turned into '/'. It returns the Shamsi date as year\month\day for an archive
// folder.
QString DateStrToShamsiFolder(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString rest = text;
    if (rest.contains(u'-'))
        rest.replace(u'-', u'/');
    else
        rest.replace(u'\\', u'/');
    // A non-numeric or empty year or month raises EConvertError.
    const int year = ReadIntOrThrow(CutToken(rest, u"/"_s));
    const int month = ReadIntOrThrow(CutToken(rest, u"/"_s));
    // The day is read from the first two characters so that a time may follow.
    const int day = ReadIntOrThrow(rest.left(2));
    // QDate rejects impossible parts such as month 13 or February 30 before any Shamsi conversion.
    const QDate gregorian(year, month, day);
    if (!gregorian.isValid())
        throw EConvertError(u"Invalid date: %1"_s.arg(text));
    const TShamsiDate s = GregorianToShamsi(gregorian);
    return QString::number(s.Year) + u'\\' + Pad2(s.Month) + u'\\' + Pad2(s.Day);
}

// In Gregorian mode the text is returned with only its dashes replaced. In Shamsi mode it is
// converted and uses '/' in place of '\'.
QString DateStrToFolderDate(const QString &text)
{
    QString result = text;
    result.replace(u'-', u'/');
    if (ShamsiMode())
        return DateStrToShamsiFolder(result).replace(u'\\', u'/');
    return result;
}

// The input must use '/'; the Gregorian output uses the process separator.
QString ShamsiStrToGregorianStr(const QString &text)
{
    if (text.isEmpty())
        return {};
    TShamsiDate s;
    if (!SplitDateStr(text, u'/', s))
        throw EConvertError(u"Invalid Shamsi date: %1"_s.arg(text));
    return GregorianText(ShamsiToGregorian(s), DateSeparator());
}

QDate ShamsiStrToDate(const QString &text, QChar separator)
{
    if (text.isEmpty())
        return {};
    TShamsiDate s;
    if (!SplitDateStr(text, separator, s))
        throw EConvertError(u"Invalid Shamsi date: %1"_s.arg(text));
    return ShamsiToGregorian(s);
}

// Longer text is returned whole and never cut.
QString PadZeros(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), u'0') + text;
}

// Reads hours, minutes and seconds at the fixed offsets 0, 3 and 6 after an optional sign; the
// characters between them are never checked. For example, "-01:30:15" gives -(3600 + 1800 + 15) =
// -5415, and "5" gives 5 because the missing parts read as 0.
int TimeStrToSeconds(const QString &text)
{
    QString s = text;
    int sign = 1;
    if (s.startsWith(u'+') || s.startsWith(u'-')) {
        if (s.startsWith(u'-'))
            sign = -1;
        s.remove(0, 1);
    }
    // The leading "0" makes a missing part read as 0; anything but digits is an error.
    auto part = [&s](qsizetype from) {
        const QString digits = u'0' + s.mid(from, 2);
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                throw EConvertError(u"'%1' is not a valid integer value"_s.arg(digits));
        }
        return digits.toInt();
    };
    const int h = part(0);
    const int m = part(3);
    const int sec = part(6);
    return sign * (h * 3600 + m * 60 + sec);
}

QString MSecToTimeStr(qint64 ms)
{
    // Hours wrap at 24: 90061000 ms (25 h 1 min 1 s) gives "01:01:01".
    return u"%1:%2:%3"_s.arg(Pad2((ms / 3600000) % 24), Pad2((ms / 60000) % 60),
                             Pad2((ms / 1000) % 60));
}

// For example, 1520 ms gives (520 * 25) / 1000 = 13, so the result is "00:00:01.13".
QString MSecToTimeFrameStr(qint64 ms)
{
    // Frame number at 25 frames per second.
    return MSecToTimeStr(ms) + u'.' + Pad2(((ms % 1000) * 25) / 1000);
}

QString SecondsToMinSecStr(qint64 seconds)
{
    // Minutes are padded to at least three digits and never wrap: 3725 seconds gives "062:05".
    return u"%1:%2"_s.arg(PadZeros(QString::number(seconds / 60), 3), Pad2(seconds % 60));
}

int MinSecStrToSeconds(const QString &text)
{
    QString rest = text;
    // The reverse of SecondsToMinSecStr: "062:05" gives 62 * 60 + 5 = 3725. Either part being
    // non-numeric raises EConvertError.
    const int minutes = ReadIntOrThrow(CutToken(rest, u":"_s));
    return minutes * 60 + ReadIntOrThrow(rest);
}

QString MinutesToHourMinStr(qint64 minutes)
{
    // Hours wrap at 24: 1500 minutes gives "01:00".
    return u"%1:%2"_s.arg(Pad2((minutes / 60) % 24), Pad2(minutes % 60));
}

QString IncMillisecondToTimeStr(const QString &dateTimeText, qint64 ms)
{
    QString rest = dateTimeText;
    const QString datePart = CutToken(rest, u" "_s);
    // Hours wrap at 24; the date is deliberately left as it was.
    return datePart + u' ' + MSecToTimeStr(ms + qint64(TimeStrToSeconds(rest)) * 1000);
}

// sel is a one-based position; out of range leaves the text as it is. A non-digit counts as -1, so
// a step of +1 turns it into "0" and a step of -1 clamps it to "0". For example, "12:39" with sel
// 5 and step 1 stays "12:39".
QString ChangeTime(const QString &text, int sel, int step)
{
    if (sel < 1 || sel > text.size())
        return text;
    const QChar c = text.at(sel - 1);
    const int value = (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1;
    // No carry into the neighbouring digit: "9" + 1 stays "9".
    const int next = std::clamp(value + step, 0, 9);
    QString result = text;
    result[sel - 1] = QChar(u'0' + next);
    return result;
}

QString DateTimeToDisplayStr(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // The time is always 24-hour with seconds, whatever the locale.
    return DateToDisplayStr(dateTime.date()) + u' ' + dateTime.time().toString(u"HH:mm:ss"_s);
}

QDateTime DisplayStrToDateTime(const QString &text)
{
    // The pattern is compiled once, and the date must use '/' with four, two and two digits,
    // whatever DateSeparator is.
    static const QRegularExpression form(u"^(\\d{4}/\\d{2}/\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"_s);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    const auto invalid = [&text] {
        return EConvertError(u"'%1' is not a valid date and time (YYYY/MM/DD HH:NN:SS)"_s.arg(text.trimmed()));
    };
    if (!m.hasMatch())
        throw invalid();
    QDate date;
    // In Shamsi mode the date part is read as a Shamsi date and converted. Any failure leaves the
    // date invalid, which is then reported below.
    if (ShamsiMode()) {
        TShamsiDate s;
        if (SplitDateStr(m.captured(1), u'/', s) && IsValidShamsiDate(s.Year, s.Month, s.Day))
            date = ShamsiToGregorian(s);
    } else {
        date = QDate::fromString(m.captured(1), u"yyyy/MM/dd"_s);
    }
    // QTime rejects hour 24 or minute 60, and that also ends in the error below.
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid() || !time.isValid())
        throw invalid();
    return QDateTime(date, time);
}
