#pragma once
// TConfig.ini, read once into memory. Sections and keys match without regard to letter
// case; a value is everything after the first "="; the file is never written.
#include <QHash>
#include <QString>
#include <QStringList>

class TConfigFile {
public:
    TConfigFile() = default;
    // A missing or unreadable file behaves as an empty one.
    bool Open(const QString &fileName);
    void Free();

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal text; anything that is not an integer gives the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool SectionExists(const QString &section) const;
    // The key names of a section, lower-cased, in no particular order.
    QStringList Keys(const QString &section) const;
    QString fileName() const { return FFileName; }

    // The configuration file of this program: the first TConfig.ini of SearchFolders()
    // (the executable's folder, then /etc/tessaly).
    static QString DefaultPath();
    static QStringList SearchFolders();
    // The first folder's TConfig.ini that is a file; the first folder's when none is.
    static QString FindIn(const QStringList &folders);

private:
    QString FFileName;
    QHash<QString, QHash<QString, QString>> FSections; // lower-cased section -> lower-cased key
};

// The machine-wide settings the start-up needs, with the defaults of the key table.
struct TStartupSettings {
    QString ProviderName;
    int Port = 0;
    QString DBServer;
    QString DBName;
    QString UserName;
    QString Password;
    bool IranDST = false;
    bool ShamsiMode = false;
    QString SnapshotPath;
    bool CommandSocket = false;
    int CommandPort = 5500;
    // The address the port listens on (all when empty) and who may send (anyone when empty).
    QString CommandBind;
    QString CommandAllow;
    QString Impersonate;
    // The account behind [Login] Impersonate; settings so that no password is built in.
    QString ImpersonateAccount;
    QString ImpersonatePassword;
    QString SnapShotsLocal;
    QString SnapShotsNetwork;
    // [Player] Render: auto, opengl or software (how the pictures are drawn).
    QString Render;

    static TStartupSettings Read(const TConfigFile &ini);
};
