#pragma once
// The width a cell of a list or table needs to show a text whole, in its font and style.
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>

inline int ItemCellWidth(const QAbstractItemView *view, const QString &text)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.widget = view;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
}
