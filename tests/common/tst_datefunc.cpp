// Calendar conversions and the date and time texts built on them.
#include "DateFunc.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registers TShamsiDate as a meta type so it can be a test data column and be read with QFETCH.
Q_DECLARE_METATYPE(TShamsiDate)

namespace QTest {
// QCOMPARE uses this to print a mismatched TShamsiDate as year/month/day; the test library frees
// the string with delete[], which is why qstrdup is used.
template <>
char *toString(const TShamsiDate &d)
{
    return qstrdup(QByteArray::number(d.Year) + '/' + QByteArray::number(d.Month) + '/'
                   + QByteArray::number(d.Day));
}
} // namespace QTest

class TestDateFunc : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void gregorianShamsi_data();
    void gregorianShamsi();
    void everyDayRoundTrips();
    void addDays_data();
    void addDays();
    void validShamsiDate_data();
    void validShamsiDate();
    void twoDigitYearsAre13xx();

    void shamsiFolder_data();
    void shamsiFolder();
    void folderDateFollowsMode();
    void displayStrSeparator();
    void shamsiTextToGregorian_data();
    void shamsiTextToGregorian();
    void splitDateStr_data();
    void splitDateStr();

    void timeStrToSeconds_data();
    void timeStrToSeconds();
    void msecTexts_data();
    void msecTexts();
    void minuteTexts();
    void incMillisecondKeepsDate();
    void changeTime_data();
    void changeTime();
};

// Runs after every test function; Shamsi mode and the separator are global, so without this reset
// the tests that change them would affect later tests.
void TestDateFunc::cleanup()
{
    SetShamsiMode(false);
    SetDateSeparator(u'/');
}

// Each row is checked in both directions. 1403 is a leap year and 1402 a common one, as the 30-day
// and 29-day ends of month 12 show.
void TestDateFunc::gregorianShamsi_data()
{
    QTest::addColumn<QDate>("gregorian");
    QTest::addColumn<TShamsiDate>("shamsi");

    QTest::newRow("new year 1403") << QDate(2024, 3, 20) << TShamsiDate{1403, 1, 1};
    QTest::newRow("last day of common 1402") << QDate(2024, 3, 19) << TShamsiDate{1402, 12, 29};
    QTest::newRow("leap day of 1403") << QDate(2025, 3, 20) << TShamsiDate{1403, 12, 30};
    QTest::newRow("new year 1404") << QDate(2025, 3, 21) << TShamsiDate{1404, 1, 1};
    // 1980-01-01 maps to 1358/10/11, and 1358/01/01, which twoDigitYearsAre13xx shows is day 0 of
    // ShamsiDaysFromEpoch, maps to 1979-03-21.
    QTest::newRow("anchor 1980-01-01") << QDate(1980, 1, 1) << TShamsiDate{1358, 10, 11};
    QTest::newRow("epoch 1358/01/01") << QDate(1979, 3, 21) << TShamsiDate{1358, 1, 1};
    // A date before the anchor checks that counting backwards works too.
    QTest::newRow("before the anchor") << QDate(1970, 1, 1) << TShamsiDate{1348, 10, 11};
    QTest::newRow("leap day of 1399") << QDate(2021, 3, 20) << TShamsiDate{1399, 12, 30};
    QTest::newRow("new year 1400") << QDate(2021, 3, 21) << TShamsiDate{1400, 1, 1};
    QTest::newRow("summer 1403") << QDate(2024, 7, 23) << TShamsiDate{1403, 5, 2};
    // The table ends at 1453: 1457 is a common year, so 1458 starts a day earlier
    // than a cyclic leap rule would have it.
    QTest::newRow("end of common 1457") << QDate(2079, 3, 19) << TShamsiDate{1457, 12, 29};
    QTest::newRow("new year 1458") << QDate(2079, 3, 20) << TShamsiDate{1458, 1, 1};
}

void TestDateFunc::gregorianShamsi()
{
    QFETCH(QDate, gregorian);
    QFETCH(TShamsiDate, shamsi);
    QCOMPARE(GregorianToShamsi(gregorian), shamsi);
    QCOMPARE(ShamsiToGregorian(shamsi), gregorian);
}

// Walks every day from 1950 to 2060 and checks that each Shamsi date is valid, converts back to
// the same day, and is exactly the previous date plus one day, so any skipped or repeated day
// fails.
void TestDateFunc::everyDayRoundTrips()
{
    const QDate last(2060, 12, 31);
    // The previous date starts at the day before the loop, so the first step is checked as well.
    TShamsiDate previous = GregorianToShamsi(QDate(1949, 12, 31));
    for (QDate g(1950, 1, 1); g <= last; g = g.addDays(1)) {
        const TShamsiDate s = GregorianToShamsi(g);
        if (!IsValidShamsiDate(s.Year, s.Month, s.Day))
            QFAIL(qPrintable(u"%1 gave an invalid Shamsi date"_s.arg(g.toString(Qt::ISODate))));
        if (ShamsiToGregorian(s) != g)
            QFAIL(qPrintable(u"%1 does not round-trip"_s.arg(g.toString(Qt::ISODate))));

        TShamsiDate expected = previous;
        // Adds one day, going to day 1 of the next month after the month's last day as given by
        // ShamsiMonthLength, and to month 1 of the next year after month 12.
        if (++expected.Day > ShamsiMonthLength(expected.Year, expected.Month)) {
            expected.Day = 1;
            if (++expected.Month > 12) {
                expected.Month = 1;
                ++expected.Year;
            }
        }
        if (s != expected)
            QFAIL(qPrintable(u"%1 does not follow the day before"_s.arg(g.toString(Qt::ISODate))));
        previous = s;
    }
}

void TestDateFunc::addDays_data()
{
    QTest::addColumn<TShamsiDate>("start");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<TShamsiDate>("expected");

    QTest::newRow("zero leaves the date") << TShamsiDate{1403, 12, 30} << qint64(0)
                                          << TShamsiDate{1403, 12, 30};
    QTest::newRow("into the leap day") << TShamsiDate{1403, 12, 29} << qint64(1)
                                       << TShamsiDate{1403, 12, 30};
    QTest::newRow("over a common year end") << TShamsiDate{1402, 12, 29} << qint64(1)
                                            << TShamsiDate{1403, 1, 1};
    QTest::newRow("31-day month end") << TShamsiDate{1403, 6, 31} << qint64(1)
                                      << TShamsiDate{1403, 7, 1};
    // 1403 is a leap year, so 366 days reach the same date one year on; 1400 is common, so 365
    // days do.
    QTest::newRow("leap year ahead") << TShamsiDate{1403, 1, 1} << qint64(366)
                                     << TShamsiDate{1404, 1, 1};
    QTest::newRow("common year ahead") << TShamsiDate{1400, 1, 1} << qint64(365)
                                       << TShamsiDate{1401, 1, 1};
    // 3652 = 10 × 365 + 2, so the ten years before the anchor hold two leap days.
    QTest::newRow("ten years back from the anchor") << TShamsiDate{1358, 10, 11} << qint64(-3652)
                                                    << TShamsiDate{1348, 10, 11};
    // Eleven days back from day 11 of month 10 land on day 30 of month 9, so month 9 has 30 days.
    QTest::newRow("one day back from the anchor") << TShamsiDate{1358, 10, 11} << qint64(-11)
                                                  << TShamsiDate{1358, 9, 30};
}

void TestDateFunc::addDays()
{
    QFETCH(TShamsiDate, start);
    QFETCH(qint64, days);
    QFETCH(TShamsiDate, expected);
    QCOMPARE(ShamsiAddDays(start, days), expected);
}

// Rows expect months 1 to 12, days from 1 to the month's length, and day 30 of month 12 only in a
// leap year.
void TestDateFunc::validShamsiDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("valid");

    QTest::newRow("1402 has no leap day") << 1402 << 12 << 30 << false;
    QTest::newRow("1403 has a leap day") << 1403 << 12 << 30 << true;
    QTest::newRow("1457 after the table") << 1457 << 12 << 30 << false;
    QTest::newRow("month 13") << 1403 << 13 << 1 << false;
    QTest::newRow("month 0") << 1403 << 0 << 1 << false;
    QTest::newRow("day 0") << 1403 << 1 << 0 << false;
    // Month 6 has 31 days; month 7 has only 30.
    QTest::newRow("day 31 of month 6") << 1403 << 6 << 31 << true;
    QTest::newRow("day 31 of month 7") << 1403 << 7 << 31 << false;
    // Year 0 is rejected, while small years are read as 13xx, so 4 stands for the leap year 1304
    // and 3 for the common year 1303.
    QTest::newRow("year 0") << 0 << 1 << 1 << false;
    QTest::newRow("two-digit leap year 04") << 4 << 12 << 30 << true;
    QTest::newRow("two-digit common year 03") << 3 << 12 << 30 << false;
}

void TestDateFunc::validShamsiDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, valid);
    QCOMPARE(IsValidShamsiDate(year, month, day), valid);
}

void TestDateFunc::twoDigitYearsAre13xx()
{
    // A two-digit year converts exactly like the same year plus 1300.
    QCOMPARE(ShamsiToGregorian({3, 5, 2}), ShamsiToGregorian({1303, 5, 2}));
    QCOMPARE(ShamsiDaysFromEpoch({58, 1, 1}), qint64(0));
    QCOMPARE(ShamsiToGregorian({58, 1, 1}), QDate(1979, 3, 21));
    // "99" reads as 1399, whose leap day is 2021-03-20, as in gregorianShamsi.
    QCOMPARE(ShamsiStrToGregorianStr(u"99/12/30"_s), u"2021/03/20"_s);
}

// Each row gives a Gregorian date text, the expected Shamsi folder with backslashes and two-digit
// month and day, and whether EConvertError should be thrown.
void TestDateFunc::shamsiFolder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder"); // empty with throws
    QTest::addColumn<bool>("throws");

    QTest::newRow("slashes") << u"2024/07/23"_s << u"1403\\05\\02"_s << false;
    QTest::newRow("dashes") << u"2024-07-23"_s << u"1403\\05\\02"_s << false;
    QTest::newRow("backslashes") << u"2024\\07\\23"_s << u"1403\\05\\02"_s << false;
    QTest::newRow("time after the day") << u"2024-07-23 10:11:12"_s << u"1403\\05\\02"_s << false;
    // 2024-07-03 is 1403/04/13; one-digit month and day are accepted in the input.
    QTest::newRow("one-digit parts") << u"2024/7/3"_s << u"1403\\04\\13"_s << false;
    // Empty text gives an empty folder instead of an error.
    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("non-numeric month") << u"2024/xx/23"_s << QString() << true;
    QTest::newRow("no separators") << u"20240723"_s << QString() << true;
    // The Gregorian date is validated, so 30 February throws instead of rolling over into March.
    QTest::newRow("no Gregorian 30 February") << u"2024/02/30"_s << QString() << true;
    QTest::newRow("letter in the day") << u"2024/07/2x"_s << QString() << true;
}

void TestDateFunc::shamsiFolder()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(bool, throws);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateStrToShamsiFolder(text));
    else
        QCOMPARE(DateStrToShamsiFolder(text), folder);
}

// With Shamsi mode off, the text is only reformatted with slashes; with it on, the date is
// converted; a time part is dropped either way.
void TestDateFunc::folderDateFollowsMode()
{
    QCOMPARE(DateStrToFolderDate(u"2024-07-23"_s), u"2024/07/23"_s);
    SetShamsiMode(true);
    QCOMPARE(DateStrToFolderDate(u"2024-07-23"_s), u"1403/05/02"_s);
    QCOMPARE(DateStrToFolderDate(u"2024-07-23 00:00:00"_s), u"1403/05/02"_s);
}

// The separator set here applies to Gregorian display and to the Gregorian text from
// ShamsiStrToGregorianStr, while Shamsi display still uses slashes.
void TestDateFunc::displayStrSeparator()
{
    const QDate date(2024, 7, 23);
    const QDateTime moment(date, QTime(9, 5, 7));
    SetDateSeparator(u'-');
    QCOMPARE(DateToDisplayStr(date), u"2024-07-23"_s);
    QCOMPARE(DateTimeToDisplayStr(moment), u"2024-07-23 09:05:07"_s);
    QCOMPARE(ShamsiStrToGregorianStr(u"1403/05/02"_s), u"2024-07-23"_s);

    SetShamsiMode(true);
    QCOMPARE(DateToDisplayStr(date), u"1403/05/02"_s);
    QCOMPARE(DateTimeToDisplayStr(moment), u"1403/05/02 09:05:07"_s);
    QCOMPARE(DateToShamsiStr(QDate(2021, 4, 1)), u"1400/01/12"_s);
}

void TestDateFunc::shamsiTextToGregorian_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid with throws or for empty text
    QTest::addColumn<bool>("throws");

    QTest::newRow("summer 1403") << u"1403/05/02"_s << QDate(2024, 7, 23) << false;
    QTest::newRow("one-digit parts") << u"1403/5/2"_s << QDate(2024, 7, 23) << false;
    QTest::newRow("leap day") << u"1403/12/30"_s << QDate(2025, 3, 20) << false;
    QTest::newRow("empty") << QString() << QDate() << false;
    QTest::newRow("no leap day in 1402") << u"1402/12/30"_s << QDate() << true;
    QTest::newRow("not a date") << u"abc"_s << QDate() << true;
    // Day 31 exists in some Gregorian months, but month 7 of a Shamsi year has 30 days, so this
    // must throw.
    QTest::newRow("Gregorian-looking day 31 of month 7") << u"1403/07/31"_s << QDate() << true;
}

void TestDateFunc::shamsiTextToGregorian()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, throws);
    // The text form and the date form must both throw on the same bad input.
    if (throws) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, ShamsiStrToGregorianStr(text));
        QVERIFY_THROWS_EXCEPTION(EConvertError, ShamsiStrToDate(text));
        return;
    }
    QCOMPARE(ShamsiStrToDate(text), date);
    // The text form is yyyy/MM/dd with the slash that cleanup restores, and empty text gives empty
    // text.
    QCOMPARE(ShamsiStrToGregorianStr(text), date.isValid() ? date.toString(u"yyyy/MM/dd"_s) : QString());
    QString dashed = text;
    // The same text with dashes must parse when the dash is passed as the separator.
    QCOMPARE(ShamsiStrToDate(dashed.replace(u'/', u'-'), u'-'), date);
}

void TestDateFunc::splitDateStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TShamsiDate>("parts");
    QTest::addColumn<bool>("valid");

    QTest::newRow("valid") << u"1403/05/02"_s << TShamsiDate{1403, 5, 2} << true;
    QTest::newRow("non-numeric month reads 0") << u"1403/x/02"_s << TShamsiDate{1403, 0, 2} << false;
    // With two parts, the second lands in Day and Month reads 0; with four parts, Day reads 0; a
    // non-numeric part reads 0.
    QTest::newRow("missing day") << u"1403/05"_s << TShamsiDate{1403, 0, 5} << false;
    QTest::newRow("extra part") << u"1403/05/02/7"_s << TShamsiDate{1403, 5, 0} << false;
    QTest::newRow("empty") << QString() << TShamsiDate{0, 0, 0} << false;
}

void TestDateFunc::splitDateStr()
{
    QFETCH(QString, text);
    QFETCH(TShamsiDate, parts);
    QFETCH(bool, valid);
    // The fields start at -1 so the comparison shows that each one was written, even when
    // SplitDateStr returns false.
    TShamsiDate date{-1, -1, -1};
    QCOMPARE(SplitDateStr(text, u'/', date), valid);
    QCOMPARE(date, parts);
}

void TestDateFunc::timeStrToSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("throws");

    // 01:02:03 is 3600 + 120 + 3 = 3723 seconds.
    QTest::newRow("plain") << u"01:02:03"_s << 3723 << false;
    QTest::newRow("minus") << u"-00:01:30"_s << -90 << false;
    QTest::newRow("plus") << u"+10:00:00"_s << 36000 << false;
    // Hours are not wrapped, so 24:00:05 gives 86400 + 5.
    QTest::newRow("24 hours past midnight") << u"24:00:05"_s << 86405 << false;
    // A single part is taken as hours: 12 × 3600 = 43200.
    QTest::newRow("missing parts read 0") << u"12"_s << 43200 << false;
    QTest::newRow("empty") << QString() << 0 << false;
    // Every part must be exactly two digits, so one-digit parts, letters and a leading blank all
    // throw.
    QTest::newRow("one-digit parts") << u"1:2:3"_s << 0 << true;
    QTest::newRow("letters") << u"ab:00:00"_s << 0 << true;
    QTest::newRow("blank in a part") << u" 1:00:00"_s << 0 << true;
}

void TestDateFunc::timeStrToSeconds()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QFETCH(bool, throws);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(EConvertError, TimeStrToSeconds(text));
    else
        QCOMPARE(TimeStrToSeconds(text), seconds);
}

void TestDateFunc::msecTexts_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("timeFrame");

    QTest::newRow("zero") << qint64(0) << u"00:00:00"_s << u"00:00:00.00"_s;
    // 3723520 ms is 01:02:03 plus 520 ms; frame 13 here, and frame 24 for 999 ms, fit 40 ms per
    // frame rounded down.
    QTest::newRow("frame 13") << qint64(3723520) << u"01:02:03"_s << u"01:02:03.13"_s;
    QTest::newRow("last frame") << qint64(999) << u"00:00:00"_s << u"00:00:00.24"_s;
    // Hours wrap at 24, so 25 h and 1 s shows as 01:00:01.
    QTest::newRow("hours wrap at 24") << qint64(25 * 3600000LL + 1000) << u"01:00:01"_s
                                      << u"01:00:01.00"_s;
}

void TestDateFunc::msecTexts()
{
    QFETCH(qint64, ms);
    QFETCH(QString, time);
    QFETCH(QString, timeFrame);
    QCOMPARE(MSecToTimeStr(ms), time);
    QCOMPARE(MSecToTimeFrameStr(ms), timeFrame);
}

void TestDateFunc::minuteTexts()
{
    // Minutes are written with three digits and not wrapped: 61 s gives 001:01.
    QCOMPARE(SecondsToMinSecStr(61), u"001:01"_s);
    QCOMPARE(SecondsToMinSecStr(6000), u"100:00"_s); // minutes are not wrapped
    QCOMPARE(MinSecStrToSeconds(u"005:00"_s), 300);
    // Parsing accepts a one-digit minute, but it needs a colon and digits for the seconds.
    QCOMPARE(MinSecStrToSeconds(u"1:30"_s), 90);
    QVERIFY_THROWS_EXCEPTION(EConvertError, MinSecStrToSeconds(u"90"_s));
    QVERIFY_THROWS_EXCEPTION(EConvertError, MinSecStrToSeconds(u"1:3x"_s));
    // 1501 minutes are 25 h 1 min, shown as 01:01 because hours wrap at 24.
    QCOMPARE(MinutesToHourMinStr(1501), u"01:01"_s);
    // PadZeros never shortens text that is longer than the width.
    QCOMPARE(PadZeros(u"12345"_s, 3), u"12345"_s);
}

void TestDateFunc::incMillisecondKeepsDate()
{
    // Only the time part moves and the date text stays as it is, even across midnight: 23:59:50
    // plus 20 s gives 00:00:10 on the same date, and -40 ms from 10:00:00 gives 09:59:59.
    QCOMPARE(IncMillisecondToTimeStr(u"1403/05/02 23:59:50"_s, 20000), u"1403/05/02 00:00:10"_s);
    QCOMPARE(IncMillisecondToTimeStr(u"2024/07/23 10:00:00"_s, -40), u"2024/07/23 09:59:59"_s);
}

// sel is the 1-based position of one character in the 19-character text, and step is added to that
// digit alone, with no carry or borrow.
void TestDateFunc::changeTime_data()
{
    QTest::addColumn<int>("sel");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");

    const QString t = u"1403/05/09 19:00:00"_s;
    // Position 1 is the year's thousands digit, so 1403 becomes 2403; stepping position 4 down
    // turns 1403 into 1402.
    QTest::newRow("up") << 1 << 1 << u"2403/05/09 19:00:00"_s;
    QTest::newRow("down") << 4 << -1 << u"1402/05/09 19:00:00"_s;
    // Position 10 is the 9 of the day, and 9 + 1 does not carry, so the text stays the same; so
    // does 0 - 1 at position 9.
    QTest::newRow("no carry past 9") << 10 << 1 << t;
    QTest::newRow("no borrow below 0") << 9 << -1 << t;
    // Position 5 holds the slash, which becomes 0.
    QTest::newRow("separator becomes 0") << 5 << 1 << u"1403005/09 19:00:00"_s;
    // Positions outside 1 to 19 leave the text unchanged.
    QTest::newRow("position 0 ignored") << 0 << 1 << t;
    QTest::newRow("past the end ignored") << 20 << 1 << t;
}

void TestDateFunc::changeTime()
{
    QFETCH(int, sel);
    QFETCH(int, step);
    QFETCH(QString, result);
    QCOMPARE(ChangeTime(u"1403/05/09 19:00:00"_s, sel, step), result);
}

QTEST_GUILESS_MAIN(TestDateFunc)
#include "tst_datefunc.moc"
