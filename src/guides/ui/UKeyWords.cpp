/*
 * Shows the vocabulary, read through the data module, as a modal list of check boxes, with the
 * words found in the passed keyword text already checked. On OK it rebuilds the keyword text from
 * the checked items. DoActive pairs each item with its check flag by position in the vocabulary,
 * so the two lists must line up.
 */
#include "UKeyWords.h"
#include "DateFunc.h"
#include "UMetadataCore.h"
#include "UNamed.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfKeyWords::TfKeyWords(TDMCommon &dm, QWidget *parent)
    : QDialog(parent)
    , FDM(dm)
{
    setObjectName(u"fKeyWords"_s);
    setWindowTitle(u"KeyWords"_s);
    cbKeyWords = Named(new QListWidget(this), u"cbKeyWords"_s);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(13);
    cbKeyWords->setFont(font);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = Named(buttons->button(QDialogButtonBox::Ok), u"btnOk"_s);
    btnCancel = Named(buttons->button(QDialogButtonBox::Cancel), u"btnCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->addWidget(cbKeyWords);
    column->addWidget(buttons);
    resize(260, 360);
}

bool TfKeyWords::DoActive(QString &KeyWords, int PosLeft, int PosTop)
{
    // Kept so the result can be compared: an OK that leaves the text as it was returns false and
    // leaves KeyWords untouched.
    const QString passed = KeyWords;
    const QStringList vocabulary = ReadVocabulary(FDM);
    const QList<bool> checked = PreCheckedKeyWords(vocabulary, passed);
    // The dialog is reused across calls, so items from the previous call are removed first.
    cbKeyWords->clear();
    cbKeyWords->setLayoutDirection(ShamsiMode() ? Qt::RightToLeft : Qt::LeftToRight);
    for (qsizetype i = 0; i < vocabulary.size(); ++i) {
        auto *item = new QListWidgetItem(vocabulary.at(i), cbKeyWords);
        // Items have no selectable flag, so the user can check them but not select them.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    move(PosLeft, PosTop);
    if (exec() != QDialog::Accepted)
        return false;
    QList<bool> now;
    // Read back in list order, which is the vocabulary's order, so index i still names
    // vocabulary.at(i).
    for (int i = 0; i < cbKeyWords->count(); ++i)
        now << (cbKeyWords->item(i)->checkState() == Qt::Checked);
    const QString text = KeyWordsText(vocabulary, now);
    // Both Cancel and an OK that changes nothing report false.
    if (text == passed)
        return false;
    KeyWords = text;
    return true;
}
