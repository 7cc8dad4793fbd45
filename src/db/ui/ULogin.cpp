/*
 * Shows the login dialog filled from the remembered login, then reopens it until a login succeeds,
 * the user cancels or the tries run out. A wrong login costs a try and closes the dialog with
 * Retry, so DoLogin runs exec again. Success saves the remembered login. A three-second
 * single-shot timer presses OK when AutoLogin is checked; if the dialog is not yet visible, this
 * waits for showEvent.
 */
#include "ULogin.h"
#include "UDMCommon.h"
#include "ULoginCore.h"
#include "UMessages.h"
#include "URegistry.h"
#include "URememberedLogin.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfmLogin::TfmLogin(TDMCommon &dm, TUserStore &store, const QStringList &arguments, QWidget *parent)
    : QDialog(parent)
    , EUserName(new QLineEdit(this))
    , EPassWord(new QLineEdit(this))
    , cbAutoLogin(new QCheckBox(u"AutoLogin"_s, this))
    , btnOk(new QPushButton(u"OK"_s, this))
    , BitBtn1(new QPushButton(u"Cancel"_s, this))
    , Timer1(new QTimer(this))
    , FDM(dm)
    , FStore(store)
    , FArguments(arguments)
    , FSecrets(u"TessalyViewer"_s)
{
    setObjectName(u"fmLogin"_s);
    setWindowTitle(u"Login"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedWidth(350);
    EUserName->setObjectName(u"EUserName"_s);
    EPassWord->setObjectName(u"EPassWord"_s);
    EPassWord->setEchoMode(QLineEdit::Password);
    cbAutoLogin->setObjectName(u"cbAutoLogin"_s);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setDefault(true);
    BitBtn1->setObjectName(u"BitBtn1"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 16, 30, 16);
    layout->addWidget(new QLabel(u"User Name :"_s, this));
    layout->addWidget(EUserName);
    layout->addWidget(new QLabel(u"Password :"_s, this));
    layout->addWidget(EPassWord);
    layout->addWidget(cbAutoLogin);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(BitBtn1, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfmLogin::btnOkClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the remembered login.
    const TRememberedLogin::TLogin remembered = TRememberedLogin(FStore, FSecrets).Load(EUserName->text());
    EUserName->setText(remembered.UserName);
    EPassWord->setText(remembered.Password);
    cbAutoLogin->setChecked(remembered.AutoLogin);

    // The timer fires once, three seconds after construction, whether or not the dialog has been
    // shown yet.
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TfmLogin::Timer1Timer);
    Timer1->start();
}

void TfmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!EUserName->text().isEmpty())
        EPassWord->setFocus();
    if (FAutoLoginDue) // the timer ran out before the dialog was on screen
        QTimer::singleShot(0, this, &TfmLogin::Timer1Timer);
}

void TfmLogin::Timer1Timer()
{
    Timer1->stop();
    // A hidden dialog only marks AutoLogin as due; showEvent replays it through a zero-delay timer
    // once the dialog is on screen.
    FAutoLoginDue = !isVisible();
    if (!FAutoLoginDue && cbAutoLogin->isChecked())
        btnOkClick();
}

bool TfmLogin::DoLogin(int role_id, int TryCount)
{
    // With no connection the login counts as passed, and nothing is checked or saved.
    if (!FDM.connected())
        return true;
    FTryCount = TryCount;
    setResult(0);
    Frole_id = role_id;
    // Program arguments (after the program itself): exactly user name and password.
    if (FArguments.size() == 3) {
        EUserName->setText(FArguments.at(1));
        EPassWord->setText(FArguments.at(2));
        btnOkClick();
    }
    int outcome = 0;
    // exec returns Retry after a wrong login. The loop ends on Accepted, on Rejected or when
    // FTryCount reaches 0; e.g. TryCount 3 and three wrong passwords count 2, 1, 0, and DoLogin
    // returns false.
    do {
        outcome = exec();
    } while (FTryCount > 0 && outcome != QDialog::Accepted && outcome != QDialog::Rejected);
    if (outcome != QDialog::Accepted)
        return false;
    // The password is kept only when AutoLogin needs it.
    TRememberedLogin(FStore, FSecrets).Save({EUserName->text(), EPassWord->text(), cbAutoLogin->isChecked()});
    return true;
}

void TfmLogin::btnOkClick()
{
    std::optional<int> id;
    try {
        id = CheckLogin(FDM, Frole_id, EUserName->text(), EPassWord->text());
    } catch (const EDatabaseError &) {
        // A failing check never logs anyone in; it costs a try like a wrong password.
    }
    // A database error also leaves id empty, so it is handled exactly like a wrong password.
    if (!id) {
        TMessages::ShowMessage(this, u"UserName or Password is incorrect!."_s);
        --FTryCount;
        EPassWord->selectAll();
        EPassWord->setFocus();
        done(Retry);
        return;
    }
    UserID = *id;
    done(QDialog::Accepted);
}
