/*
 * Builds a modal dialog that lists the program's commands in a read-only two-column table of
 * command and shortcut, titled with the executable's name and file version. ShowFor fills the
 * table through DoActive and then runs the dialog. DoActive can also be called on its own to
 * refill the table. Escape or Space accepts the dialog, whether the focus is on the table (through
 * the event filter) or on the dialog itself.
 */
#include "UAbout.h"
#include "Common.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFAbout::TFAbout(QWidget *parent)
    : QDialog(parent)
    , FVle(new QTableWidget(0, 2, this))
{
    setObjectName(u"FAbout"_s);
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    setWindowTitle(exe + u"   Version : "_s + GetFileVersion());
    FVle->setObjectName(u"vle"_s);
    FVle->setHorizontalHeaderLabels({u"Command"_s, u"Shortcut"_s});
    FVle->verticalHeader()->hide();
    FVle->verticalHeader()->setDefaultSectionSize(20);
    FVle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FVle->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FVle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents); // shortcuts whole
    FVle->installEventFilter(this); // Esc and Space close the window even from the list
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"btnOk"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FVle);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(420, 520);
}

void TFAbout::DoActive(const QList<QAction *> &actions)
{
    FVle->setRowCount(0);
    QString category;
    // Without this flag the starting empty category would match actions that have no category, and
    // their heading would be skipped; with it the first action always opens a heading. Categories
    // File, File, Edit give the rows File, two indented commands, Edit, one command.
    bool first = true; // the remembered category starts as one that matches none
    auto addRow = [this](const QString &key, const QString &value) {
        const int row = FVle->rowCount();
        FVle->insertRow(row);
        FVle->setItem(row, 0, new QTableWidgetItem(key));
        FVle->setItem(row, 1, new QTableWidgetItem(value));
    };
    for (const QAction *action : actions) {
        const QString actionCategory = action->property("category").toString();
        if (first || actionCategory != category) {
            first = false;
            category = actionCategory;
            addRow(category, QString());
        }
        const QVariant hint = action->property(HintProperty);
        // The hint property comes first, even while the status tip says something else; an empty
        // hint or tip falls back to the caption below.
        QString text = hint.isValid() ? hint.toString() : action->statusTip();
        if (text.isEmpty())
            text = action->text(); // a command without a hint is listed by its caption
        // Commands are indented under their heading, and PortableText spells shortcuts in the form
        // "Ctrl+O".
        addRow(u"      "_s + text,
               action->shortcut().toString(QKeySequence::PortableText));
    }
}

void TFAbout::ShowFor(QWidget *owner, const QList<QAction *> &actions)
{
    DoActive(actions);
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Changing a window flag hides a visible window, so the owner is shown again. Without dropping
    // the flag, a stay-on-top owner could cover the modal dialog.
    if (onTop) {
        owner->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        owner->show();
    }
    exec();
    if (onTop) {
        // The flag comes back after exec returns, however the dialog was closed.
        owner->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        owner->show();
    }
}

void TFAbout::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the table in the constructor, this takes Escape and Space before the table can
    // handle them.
    if (watched == FVle && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Space) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
