#pragma once
// Restores and saves a real window's placement through the store's rules.
#include <QString>

class QWidget;
class TUserStore;

void RestoreWindowPlacement(const TUserStore &store, QWidget *window, const QString &name, int tag);
void SaveWindowPlacement(TUserStore &store, const QWidget *window, const QString &name);
