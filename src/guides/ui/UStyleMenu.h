#pragma once
// Applies the remembered style at start and lists the installed styles in a menu.
#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class TUserStore;

class TStyleManager : public QObject {
    Q_OBJECT
public:
    TStyleManager(TUserStore &store, QString programDir, QString workingDir, QObject *parent = nullptr);

    // Before any window: "Theme" (or the default name) when its file exists, else the
    // built-in plain style. Returns the active style's name.
    QString ApplyRememberedStyle(const QString &defaultName);
    QString activeStyle() const { return FActive; }

    // Fills menu with one radio item per style file; removes menuAction from its parent
    // menu when there is none.
    void FillStyleMenu(QMenu *menu, QWidget *messageParent);

private:
    void Style1Click(QAction *item);
    bool ActivateBuiltIn();

    TUserStore &FStore;
    QString FProgramDir;
    QString FWorkingDir;
    QString FActive;
    QHash<QString, QString> FKnown; // style name -> sheet, the styles loaded so far
};
