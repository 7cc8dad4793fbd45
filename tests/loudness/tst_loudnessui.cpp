// The loudness windows: the player's readout, the day's plot (measured once, then kept;
// a click plays the moment under it) and the Extract dialog's range figures.
#include "LoudnessMedia.h"
#include "ULoudnessDayView.h"
#include "ULoudnessRangePanel.h"
#include "ULoudnessReadout.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLoudnessUi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readoutShowsDashesWithoutValues();
    void dayPlotClickPlaysThatMoment();
    void rangePanelMeasuresTheMarks();

private:
    QStringList FChunks; // 10 s at -30 dBFS, 10 s at -20 dBFS
};

void TestLoudnessUi::initTestCase()
{
    const QString steps = Steps({{-30, 10}, {-20, 10}});
    FChunks = MakeChunks(TmpDir(u"chunks"_s), {steps, steps}, 20, 10);
    QCOMPARE(FChunks.size(), 2);
}

void TestLoudnessUi::readoutShowsDashesWithoutValues()
{
    TLoudnessReadout readout;
    readout.show();
    auto *momentary = readout.findChild<QLabel *>(u"lMomentary"_s);
    auto *shortTerm = readout.findChild<QLabel *>(u"lShortTerm"_s);
    auto *integrated = readout.findChild<QLabel *>(u"lIntegrated"_s);
    QVERIFY(momentary && shortTerm && integrated);
    QCOMPARE(momentary->text(), u"--"_s);
    QCOMPARE(integrated->text(), u"--"_s);
    readout.SetValues(-22.96, -23.04, -std::numeric_limits<double>::infinity());
    QCOMPARE(momentary->text(), u"-23.0"_s);
    QCOMPARE(shortTerm->text(), u"-23.0"_s);
    QCOMPARE(integrated->text(), u"-inf"_s);
    // The values stop coming (a radio channel without audio, a stop): dashes again.
    QTRY_COMPARE_WITH_TIMEOUT(momentary->text(), u"--"_s, 5000);
    QCOMPARE(integrated->text(), u"--"_s);
}

void TestLoudnessUi::dayPlotClickPlaysThatMoment()
{
    const QString cache = TmpDir(u"cache"_s);
    const QDateTime midnight(QDate(2026, 3, 1), QTime(0, 0));
    // 12:00:00 to 12:00:20.
    const QList<TDayChunk> chunks{{FChunks.at(0), midnight.addSecs(12 * 3600 + 10)},
                                  {FChunks.at(1), midnight.addSecs(12 * 3600 + 20)}};
    TLoudnessDayView view(cache);
    view.resize(1200, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy shown(&view, &TLoudnessDayView::dayShown);
    view.ShowDay(u"ch"_s, midnight, chunks);
    QVERIFY(view.Measuring());
    QVERIFY(shown.wait(60000));
    QCOMPARE(view.Day().Status, TLoudnessStatus::Measured);
    QVERIFY(view.Day().HasValue(12 * 3600 + 15));

    // The x of 12:00 is where MomentAt says 12:00 begins; a click there plays 12:00.
    int x = 0;
    while (x < view.width() && (!view.MomentAt(x).isValid() || view.MomentAt(x) < midnight.addSecs(12 * 3600)))
        ++x;
    QVERIFY(x < view.width());
    QSignalSpy play(&view, &TLoudnessDayView::playAt);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(x, view.height() / 3));
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.at(0).at(0).toString(), u"ch"_s);
    const QDateTime moment = play.at(0).at(1).toDateTime();
    // One pixel of a day 1200 pixels wide is about 90 s.
    QVERIFY2(qAbs(moment.secsTo(midnight.addSecs(12 * 3600))) <= 120, qPrintable(moment.toString(Qt::ISODate)));
    // Outside the plot's time axis nothing plays.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, view.height() / 3));
    QCOMPARE(play.size(), 1);

    // A second view of the same day reads the kept measurement: shown at once.
    TLoudnessDayView again(cache);
    QSignalSpy againShown(&again, &TLoudnessDayView::dayShown);
    again.ShowDay(u"ch"_s, midnight, chunks);
    QCOMPARE(againShown.size(), 1);
    QVERIFY(!again.Measuring());
    QCOMPARE(again.Day().ShortTerm[12 * 3600 + 15], view.Day().ShortTerm[12 * 3600 + 15]);
}

void TestLoudnessUi::rangePanelMeasuresTheMarks()
{
    TLoudnessRangePanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *measure = panel.findChild<QPushButton *>(u"bLoudness"_s);
    auto *text = panel.findChild<QLabel *>(u"lLoudness"_s);
    QVERIFY(measure && text);
    QVERIFY(!measure->isEnabled());
    // The marks: 2 s to 8 s of the first chunk, all of it at -30 dBFS.
    panel.SetRange(FChunks, 2, 6);
    QVERIFY(measure->isEnabled());
    QSignalSpy measured(&panel, &TLoudnessRangePanel::measured);
    QTest::mouseClick(measure, Qt::LeftButton);
    QVERIFY(measured.wait(60000));
    QVERIFY2(qAbs(panel.Result().Integrated + 30) <= 0.1, qPrintable(text->text()));
    QVERIFY2(text->text().startsWith(u"I %1 LUFS"_s.arg(panel.Result().Integrated, 0, 'f', 1)), qPrintable(text->text()));
    QVERIFY2(text->text().contains(u"LRA "_s) && text->text().endsWith(u" dBTP"_s), qPrintable(text->text()));
    QVERIFY2(qAbs(panel.Result().TruePeak + 30) <= 0.2, qPrintable(QString::number(panel.Result().TruePeak)));
}

QTEST_MAIN(TestLoudnessUi)
#include "tst_loudnessui.moc"
