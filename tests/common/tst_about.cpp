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
    // The main window marks commands still to come on their tips, not on their hints.
    persons->setEnabled(false);
    persons->setStatusTip(u"Not available yet"_s);
    persons->setToolTip(u"Not available yet"_s);

    TFAbout window;
    window.DoActive({about, persons, copy});
    QTableWidget *vle = window.findChild<QTableWidget *>(u"vle"_s);
    QVERIFY(vle);
    QStringList shown;
    for (int row = 0; row < vle->rowCount(); ++row)
        shown << vle->item(row, 0)->text() + u" | "_s + vle->item(row, 1)->text();
    QCOMPARE(shown, (QStringList{u" | "_s, u"      About | F1"_s, u"      Define persons | "_s,
                                 u"Convert | "_s, u"      Copy as source | Ctrl+T"_s}));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
