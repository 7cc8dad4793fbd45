#pragma once
// The login remembered between runs: user name and AutoLogin in the per-user store; the
// password only when AutoLogin asks for it, in the desktop's secret store where one works,
// else scrambled in the private (0600) per-user file as before.
#include <QString>

class TSecretStore;
class TUserStore;

class TRememberedLogin {
public:
    struct TLogin {
        QString UserName;
        QString Password;
        bool AutoLogin = false;
    };

    TRememberedLogin(TUserStore &store, TSecretStore &secrets);

    // The secret store's password first, then the file's scrambled "PassWord" (left by an
    // earlier version or by the fallback), which moves into the secret store when that works.
    TLogin Load(const QString &defaultUserName);
    // After a successful login.
    void Save(const TLogin &login);

    // The secret store's name for this per-user store's password of `userName`.
    QString SecretKey(const QString &userName) const;

private:
    void ClearFilePassword();

    TUserStore &FStore;
    TSecretStore &FSecrets;
};
