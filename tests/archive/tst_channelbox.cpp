// The tool bar's channel box driven as the keyboard drives it: the box takes the focus as a
// click would, and every key goes to whatever widget has the focus then (the box, or the
// list once it has dropped down). Typing narrows the list, arrows and Return choose, and
// Return or keypad Enter ask for the mode button's command once.
#include "UChannelBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A window with the box and another field to take the focus from it.
struct TWindow {
    TWindow()
    {
        auto *layout = new QVBoxLayout(&Window);
        Box = new TChannelBox(&Window);
        Box->setObjectName(u"cbTV"_s);
        layout->addWidget(Box);
        layout->addWidget(new QLineEdit(&Window));
        QList<TChannel> channels;
        int id = 0;
        for (const QString &name : {u"Sport HD"_s, u"News 24"_s, u"Channel One"_s,
                                    u"Radio Tessaly"_s, u"Newsroom Live"_s})
            channels.append(TChannel{++id, name, {}, {}, {}, {}});
        Box->SetChannels(channels);
        Window.resize(300, 120);
        Window.show();
    }
    ~TWindow() { Box->hidePopup(); }

    // What the list offers now.
    QStringList Listed() const
    {
        QStringList names;
        const QAbstractItemModel *model = Box->view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, Box->modelColumn()).data().toString();
        return names;
    }
    bool ListShown() const { return Box->view()->isVisible(); }

    QWidget Window;
    TChannelBox *Box;
};

// One key to whatever has the keyboard focus, as the window system would deliver it.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

void Type(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, c.toLatin1());
    }
}

} // namespace

class TestChannelBox : public QObject {
    Q_OBJECT

private slots:
    void typingNarrowsTheList();
    void enterChooses_data();
    void enterChooses();
};

// "new" typed letter by letter narrows the list to the names that hold it, whichever widget
// has the keys once the list has dropped down; Backspace widens it again.
void TestChannelBox::typingNarrowsTheList()
{
    TWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    w.Box->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w.Box->count(), 5);
    QCOMPARE(w.Box->itemText(0), u"Channel One"_s); // sorted

    Type(u"new"_s);
    QCOMPARE(w.Box->currentText(), u"new"_s);
    QCOMPARE(w.Listed(), (QStringList{u"News 24"_s, u"Newsroom Live"_s}));
    QVERIFY(w.ListShown());

    Type(u"sr"_s);
    QCOMPARE(w.Listed(), QStringList{u"Newsroom Live"_s});
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    QCOMPARE(w.Box->currentText(), u"ne"_s);
    QCOMPARE(w.Listed(), (QStringList{u"Channel One"_s, u"News 24"_s, u"Newsroom Live"_s}));

    // Escape closes the list; typing again opens it narrowed.
    Key(Qt::Key_Escape);
    QTRY_VERIFY(!w.ListShown());
    Type(u"w"_s);
    QCOMPARE(w.Listed(), (QStringList{u"News 24"_s, u"Newsroom Live"_s}));
    QVERIFY(w.ListShown());
}

void TestChannelBox::enterChooses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("chosen");
    // With the list down, arrows walk it and Enter takes the row they stand on.
    QTest::newRow("Return, list down, arrows") << int(Qt::Key_Return) << false << true << 2 << u"Newsroom Live"_s;
    QTest::newRow("keypad Enter, list down, arrows") << int(Qt::Key_Enter) << true << true << 1 << u"News 24"_s;
    // Enter on the typed text alone takes the first name listed.
    QTest::newRow("Return, list down") << int(Qt::Key_Return) << false << true << 0 << u"News 24"_s;
    QTest::newRow("Return, list closed") << int(Qt::Key_Return) << false << false << 0 << u"News 24"_s;
    QTest::newRow("keypad Enter, list closed") << int(Qt::Key_Enter) << true << false << 0 << u"News 24"_s;
}

void TestChannelBox::enterChooses()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, listOpen);
    QFETCH(int, downs);
    QFETCH(QString, chosen);
    TWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    w.Box->setFocus(Qt::MouseFocusReason);
    QSignalSpy enter(w.Box, &TChannelBox::enterPressed);
    QSignalSpy activated(w.Box, &QComboBox::activated);
    Type(u"new"_s);
    QVERIFY(w.ListShown());
    if (!listOpen) {
        Key(Qt::Key_Escape);
        QTRY_VERIFY(!w.ListShown());
        QCOMPARE(w.Box->currentText(), u"new"_s);
    }
    for (int i = 0; i < downs; ++i)
        Key(Qt::Key_Down);
    QCOMPARE(enter.count(), 0);
    Key(Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(enter.count(), 1);
    QTRY_VERIFY(!w.ListShown());
    QCOMPARE(w.Box->currentText(), chosen);
    QCOMPARE(w.Box->SelectedChannel(), chosen);
    QCOMPARE(w.Box->currentData().toInt(), chosen == u"News 24"_s ? 2 : 5);
    // The keys go on to the box, not to a list left open or to another window.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.Box));
    QTest::qWait(50);
    QCOMPARE(enter.count(), 1);
    QCOMPARE(activated.count(), 1); // the logo follows the choice
}

QTEST_MAIN(TestChannelBox)
#include "tst_channelbox.moc"
