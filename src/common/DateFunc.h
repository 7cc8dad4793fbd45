#pragma once
// Solar Hijri (Shamsi) and Gregorian calendars and the time texts used everywhere.
// The fixed leap-year table is the truth; every conversion here goes through it.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <stdexcept>

// Raised by conversions given non-numeric parts or invalid Shamsi dates.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

struct TShamsiDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool operator==(const TShamsiDate &) const = default;
};

// Process-wide calendar switch, set at start-up from [Settings] Calendar.
bool ShamsiMode();
void SetShamsiMode(bool on);
// Process date separator (the platform's; "/" here unless changed).
QChar DateSeparator();
void SetDateSeparator(QChar separator);

bool IsShamsiLeapYear(int year);
int ShamsiMonthLength(int year, int month);
qint64 ShamsiDaysFromEpoch(const TShamsiDate &date);
TShamsiDate ShamsiAddDays(TShamsiDate date, qint64 days);
TShamsiDate GregorianToShamsi(const QDate &date);
QDate ShamsiToGregorian(const TShamsiDate &date);
bool IsValidShamsiDate(int year, int month, int day);
// Splits "Y<sep>M<sep>D"; empty or non-numeric parts read as 0. Returns IsValidShamsiDate.
bool SplitDateStr(const QString &text, QChar separator, TShamsiDate &date);
QString DateToShamsiStr(const QDate &date);
QString DateToDisplayStr(const QDate &date);
QString DateStrToShamsiFolder(const QString &text);
QString DateStrToFolderDate(const QString &text);
QString ShamsiStrToGregorianStr(const QString &text);
// Empty text gives an invalid QDate (the "0" date-time).
QDate ShamsiStrToDate(const QString &text, QChar separator = u'/');

QString PadZeros(const QString &text, int width);
int TimeStrToSeconds(const QString &text);
QString MSecToTimeStr(qint64 ms);
QString MSecToTimeFrameStr(qint64 ms);
QString SecondsToMinSecStr(qint64 seconds);
int MinSecStrToSeconds(const QString &text);
QString MinutesToHourMinStr(qint64 minutes);
QString IncMillisecondToTimeStr(const QString &dateTimeText, qint64 ms);
// Up/Down stepping of one digit in the date-time entry; returns the new text.
QString ChangeTime(const QString &text, int sel, int step);
// "YYYY/MM/DD HH:NN:SS" in the display calendar.
QString DateTimeToDisplayStr(const QDateTime &dateTime);
// The reverse: a wall time; raises EConvertError naming the text when it is not a valid
// "YYYY/MM/DD HH:NN:SS" in the display calendar.
QDateTime DisplayStrToDateTime(const QString &text);
