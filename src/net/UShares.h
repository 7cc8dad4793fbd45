#pragma once
// Logon to the recorders' file shares listed in TConfig.ini ([Login] Path1..Path9), so
// that the archive and job paths on them open like local ones. A share is mounted through
// GVfs (`gio mount`, the credentials written to its standard input, never on a command
// line) and its files are then reached under GVfs's FUSE folder; the path map learns that
// folder for the share. Failures stay silent: the viewer starts in any case and a path on
// an unreachable share fails where it is opened.
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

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
    // What `gio` is given for a logon: the share's smb:// URI (empty when the resource
    // names no share or a text cannot be typed on one line) and the answers to its
    // password prompt (user, domain, password, one a line).
    static QString ShareUri(const QString &resource, int port);
    static QByteArray PromptAnswers(const QString &user, const QString &password);
    // The FUSE folder that `gio info` names ("local path: ..."), when it exists here.
    static QString LocalFolderIn(const QByteArray &gioInfoOutput);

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

// The start-up logons without blocking the caller: [PathMap] becomes the process's path map
// at once, then every configured share is logged on at the same time by its own `gio`
// processes, driven by signals; a reached share joins the path map as soon as it is there.
// While logons are pending, statusText() says which; destroying the object ends them.
class TShareLogons : public QObject {
    Q_OBJECT
public:
    explicit TShareLogons(QObject *parent = nullptr);
    ~TShareLogons() override;

    void Start(const TConfigFile &config);
    bool IsRunning() const { return !FPending.isEmpty(); }
    // The shares still being logged on to, in [Login] order.
    QStringList Pending() const;

signals:
    // For the status line: "Connecting to \\srv\share…" while logons are pending, then
    // what came of them ("Shares connected" or the ones not reached).
    void statusText(const QString &text);
    // One share is done: its local folder (now in the path map) or, when not reached, empty.
    void shareDone(const QString &share, const QString &localFolder);
    void finished();

private:
    struct TLogon;
    std::shared_ptr<TLogon> Find(const TLogon *logon) const;
    void StartMount(TLogon &logon);
    void StartInfo(TLogon &logon);
    void Done(TLogon &logon, const QString &folder);
    void ReportPending();

    TShareSettings FSettings;
    QList<std::shared_ptr<TLogon>> FPending;
    QStringList FFailed;
};
