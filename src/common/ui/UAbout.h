#pragma once
// The About window: the program's version and every command with its shortcut.
#include <QDialog>
#include <QList>

class QAction;
class QTableWidget;

class TFAbout : public QDialog {
    Q_OBJECT
public:
    // The action property holding the command's own hint: the status tip may say
    // something else for a while (a command not available yet), the list shows this.
    static constexpr const char *HintProperty = "hint";

    explicit TFAbout(QWidget *parent = nullptr);
    // Fills the list from the action list, one heading row per change of category.
    void DoActive(const QList<QAction *> &actions);
    // Shows the window modally; a stay-on-top owner is made normal meanwhile.
    void ShowFor(QWidget *owner, const QList<QAction *> &actions);

    QTableWidget *vle() const { return FVle; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *FVle;
};
