// The tessaly command-line tool, run as a process: output, messages and exit status.
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The tool is run as a child process, and only its output, error text and exit code are checked.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void helpListsCommands();
};

void TestCli::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // In a data column, out must match standard output exactly, while error only has to appear
    // somewhere in standard error.
    QTest::addColumn<QString>("out");   // exact standard output
    QTest::addColumn<QString>("error"); // a text the standard error must hold; empty: none

    // The helper builds the "date OPTION VALUE" argument list used by most rows.
    auto date = [](const QString &option, const QString &value) {
        return QStringList{u"date"_s, option, value};
    };
    // --to-shamsi takes YYYY-MM-DD but prints with slashes, while row 598 rejects a slashed input.
    QTest::newRow("to shamsi") << date(u"--to-shamsi"_s, u"2024-07-23"_s) << 0
                               << u"1403/05/02\n"_s << QString();
    // 1403/12/30 exists but 1402/12/30 does not (row 592), so the tool must tell leap years apart.
    QTest::newRow("to shamsi, leap day") << date(u"--to-shamsi"_s, u"2025-03-20"_s) << 0
                                         << u"1403/12/30\n"_s << QString();
    QTest::newRow("to shamsi, before 1980") << date(u"--to-shamsi"_s, u"1970-01-01"_s) << 0
                                            << u"1348/10/11\n"_s << QString();
    QTest::newRow("to gregorian") << date(u"--to-gregorian"_s, u"1403/05/02"_s) << 0
                                  << u"2024/07/23\n"_s << QString();
    QTest::newRow("to gregorian, new year") << date(u"--to-gregorian"_s, u"1400/01/01"_s) << 0
                                            << u"2021/03/21\n"_s << QString();
    // "--option=value" is accepted as well as the option and value given as two arguments.
    QTest::newRow("option=value form") << QStringList{u"date"_s, u"--to-gregorian=1403/12/30"_s}
                                       << 0 << u"2025/03/20\n"_s << QString();

    // Every bad input exits with 2 and writes nothing to standard output.
    QTest::newRow("no leap day in 1402") << date(u"--to-gregorian"_s, u"1402/12/30"_s) << 2
                                         << QString() << u"not a valid Solar Hijri date"_s;
    QTest::newRow("Shamsi month 13") << date(u"--to-gregorian"_s, u"1403/13/01"_s) << 2
                                     << QString() << u"not a valid Solar Hijri date"_s;
    QTest::newRow("no 29 February in 2023") << date(u"--to-shamsi"_s, u"2023-02-29"_s) << 2 << QString()
                                    << u"not a valid Gregorian date"_s;
    QTest::newRow("wrong form for to-shamsi") << date(u"--to-shamsi"_s, u"2024/07/23"_s) << 2
                                              << QString() << u"YYYY-MM-DD"_s;
    QTest::newRow("trailing text") << date(u"--to-gregorian"_s, u"1403/05/02x"_s) << 2
                                   << QString() << u"YYYY/MM/DD"_s;
    QTest::newRow("missing date") << QStringList{u"date"_s, u"--to-shamsi"_s} << 2 << QString()
                                  << u"Usage: tessaly date"_s;
    QTest::newRow("unknown option") << date(u"--to-julian"_s, u"2024-07-23"_s) << 2 << QString()
                                    << u"unknown option '--to-julian'"_s;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << QString()
                                     << u"unknown command 'frobnicate'"_s;
    QTest::newRow("no command") << QStringList{} << 2 << QString() << u"Usage: tessaly"_s;
}

void TestCli::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, error);

    QProcess p;
    // TESSALY_CLI is a string-literal macro here, because QStringLiteral accepts only a literal.
    p.start(QStringLiteral(TESSALY_CLI), args);
    // The run gets 30 s; on a timeout the process error is printed.
    QVERIFY2(p.waitForFinished(30000), qPrintable(p.errorString()));
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    // Normal exit is required, so a crash fails even if its exit code happened to match.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    // An empty error column means standard error must be empty.
    if (error.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.contains(error), qPrintable(stdErr));
}

void TestCli::helpListsCommands()
{
    QProcess p;
    p.start(QStringLiteral(TESSALY_CLI), {u"--help"_s});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // The top-level help must list "date" on its own line, indented two spaces.
    QVERIFY2(help.contains(u"\n  date "_s), qPrintable(help));

    // The finished process object is reused for the date subcommand's help.
    p.start(QStringLiteral(TESSALY_CLI), {u"date"_s, u"--help"_s});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().contains("--to-gregorian"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
