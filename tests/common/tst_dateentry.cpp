// The tool bar's date-time entry in every look, on its drawn pixels: wherever the cursor
// goes, the text stays where it is and nothing is drawn against the right border.
#include "TestLooks.h"
#include "UDateEntry.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleOptionFrame>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The entry with its contents rectangle, as its style lays it out, in reach.
class TProbe : public TDateEntry {
public:
    QRect Contents()
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    }
};

// The first and the last column of the area holding a pixel apart from its background.
QPair<int, int> InkColumns(const QImage &image, const QRect &area, const QColor &background)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (Contrast(image.pixelColor(x, y), background) > 1.5) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}
} // namespace

class TestDateEntry : public QObject {
    Q_OBJECT
private slots:
    void textKeepsOffTheBorder_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const auto &[name, sheet] : Looks())
            QTest::newRow(qPrintable(name)) << sheet;
    }

    void textKeepsOffTheBorder()
    {
        QFETCH(QString, sheet);
        ApplyLook(sheet);
        const auto restore = qScopeGuard([] { ApplyLook(QString()); });
        QApplication::setCursorFlashTime(0); // the cursor is always drawn
        QWidget window;
        auto *entry = new TProbe;
        entry->setParent(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 60);
        entry->SetMoment(QDateTime(QDate(2026, 12, 28), QTime(20, 58, 48)));
        window.resize(entry->width() + 20, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(other));
        // Where the text starts with no cursor in it.
        // The edit writes 2 pixels in from its contents' sides; the style's frame may shade
        // those, so only what lies within is looked at.
        const QRect area = entry->Contents().adjusted(2, 2, -2, -2);
        const QImage unfocused = entry->grab().toImage();
        const QColor background = InkOf(unfocused, area).Background;
        const int left = InkColumns(unfocused, area, background).first;
        QVERIFY(left >= area.left());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(entry));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        for (int position = 0; position <= 19; ++position) {
            const QImage shot = entry->grab().toImage();
            const auto [from, to] = InkColumns(shot, area, background);
            // Beyond the first character the cursor's block does not start the ink.
            QVERIFY2(position == 0 || from == left, qPrintable(u"text moved at %1"_s.arg(position)));
            QVERIFY2(to < area.right(),
                     qPrintable(u"drawn at the border at %1: %2 of %3"_s.arg(position).arg(to).arg(area.right())));
            if (position == 19)
                SaveShot(entry);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        }
    }
};

QTEST_MAIN(TestDateEntry)
#include "tst_dateentry.moc"
