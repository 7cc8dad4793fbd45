/*
 * Shows a TDayFileList as a flat four-column list whose last column, the path, is hidden but is
 * the text a play request carries. The page follows the list through its signals: a change
 * rebuilds every row, a busy change sets or restores the application's wait cursor, and a row
 * selection moves the current item to the middle of the view. A double click, or Return or keypad
 * Enter on the current item, emits playRequested with that row's path.
 */
#include "UFilesPage.h"

#include "UArchive.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The order matches the QStringList that Refill builds for each row. ColPath is hidden but is
// still read back by the double-click and Enter handlers.
enum TColumn { ColDate, ColTime, ColName, ColPath };
}

TFilesPage::TFilesPage(TDayFileList &list, QWidget *parent)
    : QWidget(parent)
    , FList(list)
{
    lv = new QTreeWidget(this);
    lv->setObjectName(u"lv"_s);
    lv->setColumnCount(4);
    lv->setHeaderLabels({u"Date"_s, u"Time"_s, u"Name"_s, u"Path"_s});
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Before any width is set: the header otherwise keeps counting the room the hidden
    // last column had while it was stretched, and a scroll bar shows for it.
    lv->header()->setStretchLastSection(false);
    lv->setColumnWidth(ColDate, 80);
    lv->setColumnWidth(ColTime, 65);
    lv->setColumnWidth(ColName, 100);
    lv->setColumnHidden(ColPath, true);
    // Lets eventFilter see key presses before the tree handles Return itself.
    lv->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lv);

    connect(lv, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { emit playRequested(item->text(ColPath)); });
    // FList is held by reference, so the list must outlive this page and its connections.
    connect(&FList, &TDayFileList::changed, this, &TFilesPage::Refill);
    connect(&FList, &TDayFileList::busyChanged, this, &TFilesPage::SetBusy);
    connect(&FList, &TDayFileList::rowSelected, this, &TFilesPage::SelectRow);
    // Fills once from the rows the list already has, because later fills only come from changed.
    Refill();
}

void TFilesPage::Refill()
{
    // Every row is rebuilt, so the current item and the scroll position are lost. The new items go
    // in with one addTopLevelItems call rather than one at a time.
    lv->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(FList.Count());
    for (const TFileRow &row : FList.Rows())
        items << new QTreeWidgetItem(QStringList{row.Date, row.Time, row.Name, row.Path});
    lv->addTopLevelItems(items);
}

void TFilesPage::SelectRow(int row)
{
    // topLevelItem gives null for a row outside 0..count-1, such as -1, and that row is then
    // ignored.
    QTreeWidgetItem *item = lv->topLevelItem(row);
    if (!item)
        return;
    lv->setCurrentItem(item);
    lv->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

void TFilesPage::SetBusy(bool busy)
{
    // Qt stacks override cursors, so without this guard two busy=true calls would need two
    // restores to clear the wait cursor.
    if (busy == FBusy)
        return;
    FBusy = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

bool TFilesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lv && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QTreeWidgetItem *item = lv->currentItem())
                emit playRequested(item->text(ColPath));
            // The key is consumed even when no item is current, so the tree never handles Return
            // or Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
