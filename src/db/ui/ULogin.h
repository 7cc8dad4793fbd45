#pragma once
// The login dialog: three tries, the command-line login, the remembered login and AutoLogin.
#include "USecretStore.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TDMCommon;
class TUserStore;

class TfmLogin : public QDialog {
    Q_OBJECT
public:
    // Retry closes the dialog after a wrong login so that DoLogin shows it again.
    static constexpr int Retry = 4;

    TfmLogin(TDMCommon &dm, TUserStore &store, const QStringList &arguments,
             QWidget *parent = nullptr);

    bool DoLogin(int role_id, int TryCount);
    int UserID = 0;

    QLineEdit *EUserName;
    QLineEdit *EPassWord;
    QCheckBox *cbAutoLogin;
    QPushButton *btnOk;
    QPushButton *BitBtn1;
    QTimer *Timer1;

public slots:
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();

    TDMCommon &FDM;
    TUserStore &FStore;
    QStringList FArguments;
    TSecretStore FSecrets;
    int Frole_id = 0;
    int FTryCount = 0;
    bool FAutoLoginDue = false;
};
