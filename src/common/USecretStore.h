#pragma once
// The desktop's secret store (the Secret Service: GNOME Keyring, KWallet) through
// QtKeychain, used synchronously: each call waits a bounded time for its answer.
#include <QString>

#include <chrono>

class TSecretStore {
public:
    enum class TStatus {
        Ok,
        NotFound,    // the store answered: no such entry
        Unavailable, // no store, locked and not opened, refused, or no answer in time
    };
    struct TRead {
        TStatus Status = TStatus::Unavailable;
        QString Value;
    };

    static constexpr auto DefaultWait = std::chrono::seconds(20);

    // `service` groups this program's entries in the store. The wait leaves time to type
    // the keyring's password when the desktop asks for it.
    explicit TSecretStore(QString service, std::chrono::milliseconds wait = DefaultWait);

    // False when there is no session bus to ask (e.g. a shell without a desktop), or after a
    // call found no working store: later calls then answer Unavailable at once.
    bool MayWork() const;

    TRead Read(const QString &key);
    TStatus Write(const QString &key, const QString &value);
    // An entry that is not there counts as removed (Ok).
    TStatus Remove(const QString &key);

    QString service() const { return FService; }

private:
    QString FService;
    std::chrono::milliseconds FWait;
    bool FBroken = false;
};
