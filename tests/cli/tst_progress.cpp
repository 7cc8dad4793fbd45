// The terminal progress bar of `tessaly clip`: what it says and that it fits the terminal.
#include "CliProgress.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void bar_data();
    void bar();
    void fitsTheTerminal_data();
    void fitsTheTerminal();
};

void TestProgress::bar_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("filled");
    // Twice as fast as real time: 30 s left of media take 15 s.
    QTest::newRow("half, 2x") << 30000LL << 60000LL << 15000LL
                              << u" 50%  00:00:30 / 00:01:00  2.0x  left 00:00:15"_s << 50;
    QTest::newRow("not started") << 0LL << 60000LL << 0LL
                                 << u"  0%  00:00:00 / 00:01:00  --  left --:--:--"_s << 0;
    QTest::newRow("slower than real time") << 1000LL << 7200000LL << 5000LL
                                           << u"  0%  00:00:01 / 02:00:00  0.2x  left 09:59:55"_s << 0;
    // The encoder may report past the end asked for; the bar never runs over.
    QTest::newRow("past the end") << 61000LL << 60000LL << 20000LL
                                  << u"100%  00:01:00 / 00:01:00  3.0x  left 00:00:00"_s << 100;
    QTest::newRow("no length") << 0LL << 0LL << 5000LL << u"  0%  00:00:00 / 00:00:00  --  left --:--:--"_s << 0;
}

void TestProgress::bar()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QFETCH(int, filled);
    const QString bar = FormatProgressBar({done, total, elapsed}, 200);
    QVERIFY2(bar.endsWith(u"] "_s + text), qPrintable(bar));
    const qsizetype close = bar.indexOf(u']');
    const QString inside = bar.mid(1, close - 1);
    QVERIFY(bar.startsWith(u'['));
    QCOMPARE(inside.count(u'#') + inside.count(u'-'), inside.size());
    QCOMPARE(qRound(100.0 * inside.count(u'#') / inside.size()), filled);
    // Hashes first, then dashes.
    QVERIFY(!inside.contains(u"-#"_s));
}

void TestProgress::fitsTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("length"); // of the whole line
    QTest::addColumn<int>("barWidth");
    // The last column stays free; a narrow terminal still gets a bar of ten.
    QTest::newRow("80") << 80 << 79 << 79 - 2 - 47;
    QTest::newRow("132") << 132 << 131 << 131 - 2 - 47;
    QTest::newRow("40") << 40 << 12 + 47 << 10;
}

void TestProgress::fitsTheTerminal()
{
    QFETCH(int, columns);
    QFETCH(int, length);
    QFETCH(int, barWidth);
    const QString bar = FormatProgressBar({12345, 60000, 6000}, columns);
    QVERIFY2(bar.endsWith(u"]  20%  00:00:12 / 00:01:00  2.1x  left 00:00:23"_s), qPrintable(bar));
    QCOMPARE(bar.size(), length);
    QCOMPARE(bar.indexOf(u']') - 1, barWidth);
}

QTEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"
