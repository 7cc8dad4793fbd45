// The About window's command list: headings per category, each command's own hint and its
// shortcut, also for a command whose status tip says it is not available yet.
#include "UAbout.h"

#include <QAction>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void listsEachCommandsOwnHint();
};

void TestAbout::listsEachCommandsOwnHint()
{
    QObject owner;
    auto make = [&owner](const QString &hint, const QString &category, const QString &keys) {
        auto *a = new QAction(hint, &owner);
        a->setProperty(TFAbout::HintProperty, hint);
        a->setStatusTip(hint);
        a->setProperty("category", category);
        a->setShortcut(QKeySequence(keys, QKeySequence::PortableText));
        return a;
    };
    QAction *about = make(u"About"_s, QString(), u"F1"_s);
    QAction *persons = make(u"Define persons"_s, QString(), QString());
    QAction *copy = make(u"Copy as source"_s, u"Convert"_s, u"Ctrl+T"_s);
    // A command without a hint is listed by its caption, not as an empty row.
    QAction *n264 = make(QString(), u"Convert"_s, u"Ctrl+Shift+Right"_s);
    n264->setText(u"convert N264"_s);
    // The main window marks commands still to come on their tips, not on their hints.
    persons->setEnabled(false);
    persons->setStatusTip(u"Not available yet"_s);
    persons->setToolTip(u"Not available yet"_s);

    TFAbout window;
    window.DoActive({about, persons, copy, n264});
    QTableWidget *vle = window.findChild<QTableWidget *>(u"vle"_s);
    QVERIFY(vle);
    QStringList shown;
    for (int row = 0; row < vle->rowCount(); ++row)
        shown << vle->item(row, 0)->text() + u" | "_s + vle->item(row, 1)->text();
    QCOMPARE(shown, (QStringList{u" | "_s, u"      About | F1"_s, u"      Define persons | "_s,
                                 u"Convert | "_s, u"      Copy as source | Ctrl+T"_s,
                                 u"      convert N264 | Ctrl+Shift+Right"_s}));
    // The shortcuts show whole.
    window.resize(420, 520);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int last = vle->rowCount() - 1;
    QVERIFY(vle->columnWidth(1) >= vle->fontMetrics().horizontalAdvance(vle->item(last, 1)->text()));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
