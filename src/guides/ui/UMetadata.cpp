/*
 * Edits one guide row. DoActive loads the row through a TGuideRowEditor into the fields and runs
 * the dialog modally. The overridden accept gathers the fields into a TGuideEdit and stores it,
 * and closes the dialog only when the store does not throw. Keywords are not typed: the read-only
 * box mirrors FKeyWordsText, which only the keyword picker changes. The EPG id, Shamsi flag and
 * user id are captured in DoActive and used by accept, so DoActive must come before OK.
 */
#include "UMetadata.h"
#include "DateFunc.h"
#include "UDMCommon.h"
#include "UKeyWords.h"
#include "UMessages.h"
#include "UNamed.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfMetadata::TfMetadata(TDMCommon &dm, QWidget *parent)
    : QDialog(parent)
    , FDM(dm)
    , FEditor(dm)
{
    setObjectName(u"fMetadata"_s);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The picker is a child of this dialog, so every click reuses it and it is destroyed along
    // with this dialog.
    FKeyWords = new TfKeyWords(dm, this);
    ETitle = Named(new QLineEdit(this), u"ETitle"_s);
    lPartnerShip = Named(new QLabel(u"PartnerShip"_s, this), u"lPartnerShip"_s);
    EPPG = Named(new QLineEdit(this), u"EPPG"_s);
    // Builds a named line edit with a Qt input mask. A "9" requires a digit, and ";_" shows blanks
    // as underscores, so "9999/99/99" accepts input such as 1402/05/17.
    auto masked = [this](const QString &name, const QString &mask) {
        auto *edit = Named(new QLineEdit(this), name);
        edit->setInputMask(mask);
        return edit;
    };
    medate = masked(u"medate"_s, u"9999/99/99;_"_s);
    mefrom = masked(u"mefrom"_s, u"99:99:99;_"_s);
    meDuration = masked(u"meDuration"_s, u"999:99;_"_s);
    Memo1 = Named(new QPlainTextEdit(this), u"Memo1"_s);
    mKeyWords = Named(new QPlainTextEdit(this), u"mKeyWords"_s);
    // Read-only, so the box cannot drift from FKeyWordsText, which is what accept stores.
    mKeyWords->setReadOnly(true);
    mKeyWords->setMaximumHeight(80);
    sbKeyWords = Named(new QToolButton(this), u"sbKeyWords"_s);
    sbKeyWords->setText(u"---"_s);
    lUser = Named(new QLabel(this), u"lUser"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BitBtn1 = Named(buttons->button(QDialogButtonBox::Ok), u"BitBtn1"_s);
    BitBtn2 = Named(buttons->button(QDialogButtonBox::Cancel), u"BitBtn2"_s);
    // Wired to the override rather than QDialog::accept, so OK stores the row before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfMetadata::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(sbKeyWords, &QToolButton::clicked, this, &TfMetadata::sbKeyWordsClick);

    auto *form = new QFormLayout;
    form->addRow(u"Title"_s, ETitle);
    form->addRow(lPartnerShip, EPPG);
    auto *when = new QHBoxLayout;
    when->addWidget(medate);
    when->addWidget(new QLabel(u"Time"_s, this));
    when->addWidget(mefrom);
    when->addWidget(new QLabel(u"Len"_s, this));
    when->addWidget(meDuration);
    form->addRow(u"Date"_s, when);
    form->addRow(u"Description"_s, Memo1);
    auto *keys = new QHBoxLayout;
    keys->addWidget(mKeyWords);
    keys->addWidget(sbKeyWords, 0, Qt::AlignTop);
    form->addRow(u"KeyWords"_s, keys);
    auto *user = new QHBoxLayout;
    user->addWidget(new QLabel(u"Updated By : "_s, this));
    user->addWidget(lUser, 1);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(user);
    column->addWidget(buttons);
    resize(460, 420);
}

bool TfMetadata::DoActive(const QString &CHName, const QString &Title, const QString &TableName,
                          const QString &Date_, const QString &MarkIn, const QString &Duration,
                          const QString &EPGID, int RowID, bool Shamsi, int UserID)
{
    setWindowTitle(Title);
    // The partnership label and field appear only when the title is exactly "PPG".
    const bool ppg = Title == u"PPG"_s;
    lPartnerShip->setVisible(ppg);
    EPPG->setVisible(ppg);
    // The row must be loaded before the Value, IsPPG, CurrentDescription and LastEditor reads
    // below.
    FEditor.Load(TableName, RowID, CHName);
    FEPGID = EPGID;
    FShamsi = Shamsi;
    FUserID = UserID;
    const Qt::LayoutDirection direction = ShamsiMode() ? Qt::RightToLeft : Qt::LeftToRight;
    for (QWidget *w : std::initializer_list<QWidget *>{ETitle, EPPG, Memo1, mKeyWords})
        w->setLayoutDirection(direction);
    ETitle->setText(FEditor.Value(u"Title"_s));
    // Cleared when the row is not PPG, so text from an earlier call does not stay in the field.
    EPPG->setText(FEditor.IsPPG() ? FEditor.Value(u"PPG"_s) : QString());
    FKeyWordsText = FEditor.Value(u"KeyWords"_s);
    mKeyWords->setPlainText(FKeyWordsText);
    Memo1->setPlainText(FEditor.CurrentDescription());
    medate->setText(Date_);
    mefrom->setText(MarkIn);
    meDuration->setText(Duration);
    lUser->setText(FEditor.LastEditor(Title));
    ETitle->setFocus();
    return exec() == QDialog::Accepted;
}

void TfMetadata::sbKeyWordsClick()
{
    QString text = FKeyWordsText;
    // The top-right corner is mapped to screen coordinates, so the picker opens beside this
    // dialog.
    const QPoint at = mapToGlobal(QPoint(width(), 0));
    // The picker works on a copy. FKeyWordsText and the box change only when the picker reports OK
    // with a changed text.
    if (FKeyWords->DoActive(text, at.x(), at.y())) {
        FKeyWordsText = text;
        mKeyWords->setPlainText(text);
    }
}

void TfMetadata::accept()
{
    TGuideEdit edit;
    edit.Title = ETitle->text();
    edit.PPG = EPPG->text();
    edit.Date = medate->text();
    edit.Time = mefrom->text();
    edit.Duration = meDuration->text();
    edit.Description = Memo1->toPlainText();
    // Taken from FKeyWordsText rather than the box, so the text is stored in the format the picker
    // produced.
    edit.KeyWords = FKeyWordsText;
    // What was typed stays in the dialog when it cannot be stored.
    try {
        // Uses the EPG id, Shamsi flag and user id captured by the last DoActive.
        FEditor.Store(edit, FEPGID, FShamsi, FUserID);
    } catch (const EConvertError &error) {
        TMessages::ShowError(this, QString::fromStdString(error.what()));
        return;
    } catch (const EDatabaseError &error) {
        TMessages::ShowError(this, QString::fromStdString(error.what()));
        return;
    }
    // Reached only when Store threw neither exception, so a failed store keeps the dialog open.
    QDialog::accept();
}
