#include "URememberedLogin.h"

#include "ULog.h"
#include "ULoginCore.h"
#include "URegistry.h"
#include "USecretStore.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// The value names are the ones earlier versions wrote; they stay.
const QString kUserName = u"UserName"_s;
const QString kPassWord = u"PassWord"_s;
const QString kAutoLogin = u"AutoLogin"_s;
} // namespace

TRememberedLogin::TRememberedLogin(TUserStore &store, TSecretStore &secrets)
    : FStore(store)
    , FSecrets(secrets)
{
}

QString TRememberedLogin::SecretKey(const QString &userName) const
{
    // One set of remembered values per store file (program and first argument).
    return QFileInfo(FStore.fileName()).completeBaseName() + u'/' + userName;
}

void TRememberedLogin::ClearFilePassword()
{
    // The value stays, empty, for versions that expect it.
    FStore.WriteString(kPassWord, QString());
}

TRememberedLogin::TLogin TRememberedLogin::Load(const QString &defaultUserName)
{
    TLogin login;
    login.UserName = FStore.ReadString(kUserName, defaultUserName);
    login.AutoLogin = FStore.ReadBool(kAutoLogin, false);
    const QByteArray scrambled = FStore.ReadBytes(kPassWord, {});

    bool fromSecrets = false;
    if (!login.UserName.isEmpty()) {
        const TSecretStore::TRead read = FSecrets.Read(SecretKey(login.UserName));
        if (read.Status == TSecretStore::TStatus::Ok) {
            login.Password = read.Value;
            fromSecrets = true;
        }
    }
    if (!fromSecrets && !scrambled.isEmpty()) {
        login.Password = QString::fromUtf8(ScramblePassword(scrambled));
        // Move it where it belongs when it is still asked for and the secret store works.
        if (login.AutoLogin && !login.UserName.isEmpty()
            && FSecrets.Write(SecretKey(login.UserName), login.Password) == TSecretStore::TStatus::Ok) {
            ClearFilePassword();
            FStore.Flush();
        }
    } else if (fromSecrets && !scrambled.isEmpty()) {
        ClearFilePassword(); // an older copy from a run without the secret store
        FStore.Flush();
    }
    return login;
}

void TRememberedLogin::Save(const TLogin &login)
{
    const QString previous = FStore.ReadString(kUserName, QString());
    FStore.WriteString(kUserName, login.UserName);
    FStore.WriteBool(kAutoLogin, login.AutoLogin);
    if (!previous.isEmpty() && previous != login.UserName)
        FSecrets.Remove(SecretKey(previous));

    if (login.AutoLogin && !login.Password.isEmpty()) {
        if (FSecrets.Write(SecretKey(login.UserName), login.Password) == TSecretStore::TStatus::Ok) {
            ClearFilePassword();
        } else {
            qCInfo(lcDb).noquote() << "no secret store took the remembered password; it is kept scrambled in"
                                   << FStore.fileName();
            FStore.WriteBytes(kPassWord, ScramblePassword(login.Password.toUtf8()));
        }
    } else {
        ClearFilePassword();
        FSecrets.Remove(SecretKey(login.UserName));
    }
    FStore.Flush();
}
