// The timer texts of the Extract dialog's Server page: day fields, start and stop with
// the margins, and the next slot prepared after a timer was sent.
#include "DateFunc.h"
#include "uServerTimer.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Tests the Server page text helpers with fixed inputs, through the free functions only, without
// the dialog.
class TestServerTimer : public QObject {
    Q_OBJECT

private slots:
    // A row may switch to solar Hijri dates, so the mode is reset after every row to keep it from
    // leaking into the next.
    void cleanup() { SetShamsiMode(false); }

    void day_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("week"); // ticked days, Saturday to Friday
        QTest::addColumn<bool>("shamsi");
        QTest::addColumn<QString>("expected");
        // Page 0 turns a yyyy/MM/dd date into yyyy-MM-dd. In shamsi mode the date is read as solar
        // Hijri, so 1406/01/01 gives 2027-03-21.
        QTest::newRow("one time") << 0 << u"2027/03/21"_s << QString() << false << u"2027-03-21"_s;
        QTest::newRow("one time, solar hijri") << 0 << u"1406/01/01"_s << QString() << true << u"2027-03-21"_s;
        // Page 1 gives every day, whatever the week column holds.
        QTest::newRow("daily") << 1 << u"2027/03/21"_s << u"0000000"_s << false << u"MTWTFSS"_s;
        // Page 2 maps the Saturday-first ticks onto a Monday-first day string: "1010000" ticks
        // Saturday and Monday, giving M first and S sixth.
        QTest::newRow("saturday and monday") << 2 << QString() << u"1010000"_s << false << u"M----S-"_s;
        QTest::newRow("sunday and friday") << 2 << QString() << u"0100001"_s << false << u"----F-S"_s;
        QTest::newRow("every day ticked") << 2 << QString() << u"1111111"_s << false << u"MTWTFSS"_s;
        QTest::newRow("none ticked") << 2 << QString() << u"0000000"_s << false << u"-------"_s;
    }

    void day()
    {
        QFETCH(int, page);
        QFETCH(QString, date);
        QFETCH(QString, week);
        QFETCH(bool, shamsi);
        QFETCH(QString, expected);
        SetShamsiMode(shamsi);
        QList<bool> satToFri;
        for (const QChar c : week)
            satToFri.append(c == u'1');
        // The int page column is cast to TTimerPage.
        QCOMPARE(ServerTimerDay(static_cast<TTimerPage>(page), date, satToFri), expected);
    }

    void startStop_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("marginStart");
        QTest::addColumn<QString>("marginStop");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("stopText");
        QTest::newRow("no margins") << u"06:55"_s << u"07:30"_s << u"00"_s << u"00"_s << u"0655"_s << u"0730"_s;
        // Start moves earlier by its margin and stop moves later by its margin: 22:00 less 5 is
        // 2155, and 23:00 plus 10 is 2310.
        QTest::newRow("margins") << u"22:00"_s << u"23:00"_s << u"05"_s << u"10"_s << u"2155"_s << u"2310"_s;
        // Margins that would cross midnight stop at 0000 and 2359, as with 00:03 less 5 and 23:55
        // plus 10.
        QTest::newRow("margins cross midnight") << u"00:03"_s << u"23:55"_s << u"5"_s << u"10"_s
                                                << u"0000"_s << u"2359"_s;
        // Spaces and underscores from an input mask count as zero, so " 6:05" gives 0605, and an
        // empty or "_" margin gives 0.
        QTest::newRow("mask blanks") << u" 6:05"_s << u"7_:30"_s << u""_s << u"_"_s << u"0605"_s << u"0730"_s;
    }

    void startStop()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, marginStart);
        QFETCH(QString, marginStop);
        QFETCH(QString, startText);
        QFETCH(QString, stopText);
        QCOMPARE(TimerStartText(HourMinToMinutes(start), MarginToMinutes(marginStart)), startText);
        QCOMPARE(TimerStopText(HourMinToMinutes(end), MarginToMinutes(marginStop)), stopText);
    }

    void notANumber()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, HourMinToMinutes(u"ab:cd"_s));
        // A time without a colon throws as well.
        QVERIFY_THROWS_EXCEPTION(EConvertError, HourMinToMinutes(u"2200"_s));
        QVERIFY_THROWS_EXCEPTION(EConvertError, MarginToMinutes(u"x"_s));
    }

    void nextSlot_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("marginStop");
        QTest::addColumn<QString>("nextStart");
        QTest::addColumn<QString>("nextEnd");
        // The next slot starts at the previous end and keeps the same length: 10:00 to 11:30 gives
        // 11:30 to 13:00. An end landing exactly on midnight becomes 23:59 less the stop margin
        // (23:54 with 5), while an end past midnight wraps, so 23:45 plus 45 minutes gives 00:30.
        QTest::newRow("ends at midnight") << u"22:00"_s << u"23:00"_s << 0 << u"23:00"_s << u"23:59"_s;
        QTest::newRow("ends at midnight, stop margin") << u"22:00"_s << u"23:00"_s << 5 << u"23:00"_s << u"23:54"_s;
        QTest::newRow("same length") << u"10:00"_s << u"11:30"_s << 15 << u"11:30"_s << u"13:00"_s;
        QTest::newRow("past midnight wraps") << u"23:00"_s << u"23:45"_s << 0 << u"23:45"_s << u"00:30"_s;
    }

    void nextSlot()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, marginStop);
        QFETCH(QString, nextStart);
        QFETCH(QString, nextEnd);
        const TTimerSlot next = NextTimerSlot(start, end, marginStop);
        QCOMPARE(next.Start, nextStart);
        QCOMPARE(next.End, nextEnd);
    }
};

QTEST_GUILESS_MAIN(TestServerTimer)
#include "tst_servertimer.moc"
