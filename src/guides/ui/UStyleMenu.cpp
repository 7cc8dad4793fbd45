/*
 * Chooses and installs the application's style sheet. ApplyRememberedStyle reads "Theme" from the
 * user store and looks for its file in the program or working directory. It caches the sheet in
 * FKnown by the file's base name and installs it, falling back to the built-in style when the file
 * is missing or invalid. FillStyleMenu lists the style files as exclusive checkable actions,
 * checks the active one and preloads the other sheets. Picking an item only writes the name to the
 * store; the choice takes effect at the next start.
 */
#include "UStyleMenu.h"
#include "UBuiltInStyle.h"
#include "UMessages.h"
#include "URegistry.h"
#include "UStyles.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

TStyleManager::TStyleManager(TUserStore &store, QString programDir, QString workingDir, QObject *parent)
    : QObject(parent)
    , FStore(store)
    , FProgramDir(std::move(programDir))
    , FWorkingDir(std::move(workingDir))
{
}

bool TStyleManager::ActivateBuiltIn()
{
    ApplyBuiltInStyle();
    // FActive holds the built-in style's name, so a menu item is checked only when a file has that
    // same base name.
    FActive = QString::fromUtf16(kBuiltInStyleName);
    return true;
}

QString TStyleManager::ApplyRememberedStyle(const QString &defaultName)
{
    const QString name = FStore.ReadString(u"Theme"_s, defaultName);
    const QString file = FindStyleFile(name, FProgramDir, FWorkingDir);
    // No file was found for the remembered or default name, so the built-in style is used.
    if (file.isEmpty()) {
        ActivateBuiltIn();
        return FActive;
    }
    const QString styleName = QFileInfo(file).completeBaseName();
    // Each sheet is loaded once; a name already in FKnown is reused without reading its file
    // again.
    if (!FKnown.contains(styleName)) {
        QString sheet;
        if (!LoadStyleSheet(file, sheet)) {
            TMessages::ShowError(nullptr, file + u" is not valid style"_s);
            ActivateBuiltIn();
            return FActive;
        }
        FKnown.insert(styleName, sheet);
    }
    // If Fusion cannot be created, the current widget style stays and the sheet is still applied.
    if (QStyle *style = QStyleFactory::create(u"Fusion"_s))
        QApplication::setStyle(style); // sheets draw best over a style that honours them fully
    qApp->setStyleSheet(FKnown.value(styleName));
    FActive = styleName;
    return FActive;
}

void TStyleManager::FillStyleMenu(QMenu *menu, QWidget *messageParent)
{
    const QStringList files = ListStyleFiles(StyleFolder(FProgramDir, FWorkingDir));
    // With no style files, the submenu's action is removed from its parent menu and hidden.
    if (files.isEmpty()) {
        if (auto *parentMenu = qobject_cast<QMenu *>(menu->parent()))
            parentMenu->removeAction(menu->menuAction());
        menu->menuAction()->setVisible(false);
        return;
    }
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const QString &file : files) {
        const QString caption = QFileInfo(file).completeBaseName();
        QAction *item = menu->addAction(caption);
        item->setStatusTip(file);
        item->setToolTip(file);
        item->setCheckable(true);
        item->setActionGroup(group);
        // The file's base name is compared with the active style name, so exactly that entry
        // starts checked.
        item->setChecked(caption == FActive);
        connect(item, &QAction::triggered, this, [this, item] { Style1Click(item); });
        // The sheets of other styles are loaded ahead of time. An invalid file is reported but its
        // menu item is kept.
        if (caption != FActive && !FKnown.contains(caption)) {
            QString sheet;
            if (LoadStyleSheet(file, sheet))
                FKnown.insert(caption, sheet);
            else
                TMessages::ShowError(messageParent, file + u" is not valid style"_s);
        }
    }
}

void TStyleManager::Style1Click(QAction *item)
{
    // Flushed at once so the choice survives the restart the message asks for; the running style
    // is not changed.
    FStore.WriteString(u"Theme"_s, StyleNameFromCaption(item->text()));
    FStore.Flush();
    TMessages::ShowMessage(nullptr, u"Please restart application"_s);
}
