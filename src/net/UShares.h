#pragma once
// Logon to the recorders' file shares listed in TConfig.ini ([Login] Path1..Path9), so
// that the archive and job paths on them open like local ones. A share is mounted through
// GVfs (`gio mount`, the credentials written to its standard input, never on a command
// line) and its files are then reached under GVfs's FUSE folder; the path map learns that
// folder for the share. Failures stay silent: the viewer starts in any case and a path on
// an unreachable share fails where it is opened.
#include <QList>
#include <QString>

class TConfigFile;
class TPathMap;

// One share to log on to, as a [Login] PathN value gives it.
struct TShareLogon {
    int Number = 0; // N of PathN
    QString Resource;
    QString User;
    QString Password;
};

// The logons of Path1..Path9 in that order; empty or missing keys are skipped. A value
// without ";" is the resource alone, logged on as "root" with defaultPassword; otherwise
// resource ; user ; password, the password being everything after the second ";" (with
// one ";" only, the user is empty and the password is the rest).
QList<TShareLogon> ConfiguredShares(const TConfigFile &config, const QString &defaultPassword);

// The share settings of [Login] besides the paths.
struct TShareSettings {
    QString DefaultPassword; // DefaultSharePassword: for a bare resource
    int Port = 0;            // SharePort: the servers' SMB port; 0 for the standard one
    int TimeoutMs = 30000;   // ShareTimeout (seconds): how long one logon may take
    static TShareSettings Read(const TConfigFile &config);
};

class TShareConnector {
public:
    explicit TShareConnector(int port = 0, int timeoutMs = 30000);

    // Logs on to \\server\share (or //server/share; a deeper path logs on to its share)
    // as user ("DOMAIN\user" names the domain too) with password. True when the share is
    // mounted and its folder can be reached here; that folder is then LocalFolder(). A
    // share already mounted in this desktop session counts as reached.
    bool ConnectShare(const QString &resource, const QString &user, const QString &password);
    QString LocalFolder() const { return FLocalFolder; }
    // The share part of a resource, "\\server\share"; empty when it names none.
    static QString ShareOf(const QString &resource);

private:
    // The share's local folder when it is mounted; empty otherwise.
    QString MountedFolder(const QString &uri) const;

    int FPort;
    int FTimeoutMs;
    QString FLocalFolder;
};

// Logs on to every configured share with the connector and adds each reached share's
// folder to map (a [PathMap] entry of the site for the same share wins).
void ConnectConfiguredShares(const TConfigFile &config, TShareConnector &connector, TPathMap &map);
// At start-up: [PathMap], then the configured shares, become the process's path map.
void ConnectConfiguredShares(const TConfigFile &config);
