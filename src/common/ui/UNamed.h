#pragma once
// Controls carry their names as object names, so that windows and tests find them.
#include <QCheckBox>
#include <QString>

template <typename T>
T *Named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

inline QCheckBox *NamedCheckBox(const QString &name, const QString &caption, QWidget *parent)
{
    return Named(new QCheckBox(caption, parent), name);
}
