/*
 * Logs on to the SMB shares listed under [Login] with the gio command-line tool and records each
 * share's local FUSE folder in the path map. ConfiguredShares reads the numbered entries, and
 * TShareSettings reads the port, time-out and default password. TShareConnector mounts one share
 * at a time, blocking in waitForFinished, and ConnectConfiguredShares walks all shares with it.
 * TShareLogons does the same without blocking: each logon runs gio mount and then gio info as
 * QProcess signals arrive, sharing one time-out timer. Done then removes the logon from FPending,
 * updates the path map and reports the remaining shares.
 */
#include "UShares.h"

#include "Common.h"
#include "UConfig.h"
#include "UPathMap.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcNet, "tessaly.net", QtWarningMsg)

namespace {

constexpr int ShareCount = 9;

// The answers `gio mount` reads for a password prompt, one a line: user, domain, password.
bool FitsOnALine(const QString &text)
{
    // A CR or LF inside a user or password would turn into extra answers to gio's prompts, so such
    // entries are refused.
    return !text.contains(u'\n') && !text.contains(u'\r');
}

QProcessEnvironment GioEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C"_s); // "local path:" is read from its output untranslated
    return env;
}

} // namespace

QList<TShareLogon> ConfiguredShares(const TConfigFile &config, const QString &defaultPassword)
{
    QList<TShareLogon> logons;
    // The entries are read from Path1 to Path9; missing and empty ones are skipped, and each logon
    // keeps its number.
    for (int i = 1; i <= ShareCount; ++i) {
        QString value = config.ReadString(u"Login"_s, u"Path%1"_s.arg(i), QString());
        if (value.isEmpty())
            continue;
        TShareLogon logon;
        logon.Number = i;
        // Without ';' the value is the resource alone, logged on as root with the default
        // password. With ';', CutToken supplies the resource and then the user, and what remains
        // of the value is the password.
        if (!value.contains(u';')) {
            logon.Resource = value;
            logon.User = u"root"_s;
            logon.Password = defaultPassword;
        } else {
            logon.Resource = CutToken(value, u";"_s);
            logon.User = CutToken(value, u";"_s);
            logon.Password = value;
        }
        logons.append(logon);
    }
    return logons;
}

TShareSettings TShareSettings::Read(const TConfigFile &config)
{
    TShareSettings s;
    s.DefaultPassword = config.ReadString(u"Login"_s, u"DefaultSharePassword"_s, u"dwxio7596"_s);
    // Port 0 leaves the port out of the URI, since ShareUri adds it only when positive. The
    // time-out is read in seconds, kept between 1 and 600 and turned into milliseconds, so 30
    // becomes 30000.
    s.Port = qBound(0, config.ReadInteger(u"Login"_s, u"SharePort"_s, 0), 65535);
    s.TimeoutMs = qBound(1, config.ReadInteger(u"Login"_s, u"ShareTimeout"_s, 30), 600) * 1000;
    return s;
}

TShareConnector::TShareConnector(int port, int timeoutMs)
    : FPort(port)
    , FTimeoutMs(timeoutMs)
{
}

QString TShareConnector::ShareOf(const QString &resource)
{
    QString p = resource.trimmed();
    p.replace(u'\\', u'/');
    // Only the server and the first folder count: \\srv\rec\day1 and //srv/rec both give
    // \\srv\rec, and fewer than two names give an empty result.
    if (!p.startsWith(u"//"_s))
        return QString();
    const QStringList names = p.mid(2).split(u'/', Qt::SkipEmptyParts);
    if (names.size() < 2)
        return QString();
    return u"\\\\"_s + names.at(0) + u'\\' + names.at(1);
}

QString TShareConnector::MountedFolder(const QString &uri) const
{
    QProcess gio;
    gio.setProcessEnvironment(GioEnvironment());
    // With the null device as input, gio info cannot wait on a prompt.
    gio.setStandardInputFile(QProcess::nullDevice());
    gio.start(u"gio"_s, {u"info"_s, u"--"_s, uri});
    // On time-out the process is killed and reaped before the empty result is returned.
    if (!gio.waitForFinished(FTimeoutMs)) {
        gio.kill();
        gio.waitForFinished();
        return QString();
    }
    if (gio.exitStatus() != QProcess::NormalExit || gio.exitCode() != 0)
        return QString();
    return LocalFolderIn(gio.readAllStandardOutput());
}

QString TShareConnector::ShareUri(const QString &resource, int port)
{
    const QString share = ShareOf(resource);
    if (share.isEmpty())
        return QString();
    const QStringList names = share.mid(2).split(u'\\');
    QUrl url;
    url.setScheme(u"smb"_s);
    url.setHost(names.at(0));
    if (port > 0)
        url.setPort(port);
    url.setPath(u"/"_s + names.at(1) + u"/"_s);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

QByteArray TShareConnector::PromptAnswers(const QString &user, const QString &password)
{
    QString domain;
    QString account = user;
    // "DOM\ops" gives account ops and domain DOM, and the answers become "ops\nDOM\npw\n"; without
    // a backslash the domain line is empty.
    if (const qsizetype slash = user.indexOf(u'\\'); slash >= 0) {
        domain = user.left(slash);
        account = user.mid(slash + 1);
    }
    return (account + u'\n' + domain + u'\n' + password + u'\n').toUtf8();
}

QString TShareConnector::LocalFolderIn(const QByteArray &gioInfoOutput)
{
    const QStringList lines = QString::fromUtf8(gioInfoOutput).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(u"local path: "_s)) {
            // 12 is the length of "local path: "; a path that is not an existing folder counts as
            // none.
            const QString folder = line.mid(12);
            return QFileInfo(folder).isDir() ? folder : QString();
        }
    }
    return QString(); // mounted, but no FUSE folder: mpv and ffmpeg could not read it
}

bool TShareConnector::ConnectShare(const QString &resource, const QString &user,
                                   const QString &password)
{
    FLocalFolder.clear();
    const QString share = ShareOf(resource);
    if (share.isEmpty() || !FitsOnALine(user) || !FitsOnALine(password))
        return false;
    const QString uri = ShareUri(resource, FPort);
    if (uri.isEmpty())
        return false;
    // With no backslash, indexOf gives -1 and mid(0) keeps the whole user; the account is used
    // only in the log.
    QString account = user.mid(user.indexOf(u'\\') + 1);
    QProcess gio;
    gio.setProcessEnvironment(GioEnvironment());
    gio.start(u"gio"_s, {u"mount"_s, u"--"_s, uri});
    if (!gio.waitForStarted(FTimeoutMs)) {
        qCInfo(lcNet).noquote() << "cannot run gio to log on to" << share;
        return false;
    }
    // Asked once; a refused password asks again and then meets the end of the input.
    gio.write(PromptAnswers(user, password));
    gio.closeWriteChannel();
    if (!gio.waitForFinished(FTimeoutMs)) {
        gio.kill();
        gio.waitForFinished();
        qCInfo(lcNet).noquote() << "no answer from" << share;
        return false;
    }
    // mounted only shapes the log message, because a share mounted earlier makes the mount fail
    // yet still has a folder; success rests on gio info alone.
    const bool mounted = gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0;
    // A share mounted before (another program, an earlier run) answers "already mounted".
    FLocalFolder = MountedFolder(uri);
    if (FLocalFolder.isEmpty()) {
        qCInfo(lcNet).noquote() << share << "not reached" << (mounted ? "(no local folder)" : "");
        return false;
    }
    qCInfo(lcNet).noquote() << share << "reached as" << (account.isEmpty() ? u"guest"_s : account)
                            << "at" << FLocalFolder;
    return true;
}

void ConnectConfiguredShares(const TConfigFile &config, TShareConnector &connector, TPathMap &map)
{
    // Only the default password comes from these settings; the connector brings its own port and
    // time-out.
    const TShareSettings settings = TShareSettings::Read(config);
    for (const TShareLogon &logon : ConfiguredShares(config, settings.DefaultPassword)) {
        // The result is not reported: a share out of reach fails where it is used.
        if (connector.ConnectShare(logon.Resource, logon.User, logon.Password))
            map.Add(TShareConnector::ShareOf(logon.Resource), connector.LocalFolder());
    }
}

void ConnectConfiguredShares(const TConfigFile &config)
{
    TPathMap map;
    // The site's [PathMap] entries are loaded first, and the finished map replaces the current one
    // once, after every share has been tried.
    map.Load(config);
    const TShareSettings settings = TShareSettings::Read(config);
    TShareConnector connector(settings.Port, settings.TimeoutMs);
    ConnectConfiguredShares(config, connector, map);
    SetPathMap(map);
}

// One share's logon: `gio mount`, then `gio info` for its folder, each within the time-out.
struct TShareLogons::TLogon {
    // The share in \\server\name form, used for the log, the pending list and the path map.
    QString Share;
    // The smb URI given to both gio runs.
    QString Uri;
    QByteArray Answers;
    // The running gio process (mount, then info); its signals reach a raw pointer to this logon.
    std::unique_ptr<QProcess> Gio;
    // One timer serves both steps; Done releases it.
    std::unique_ptr<QTimer> Timeout;
};

TShareLogons::TShareLogons(QObject *parent)
    : QObject(parent)
{
}

TShareLogons::~TShareLogons()
{
    // Pending logons end with the program; their processes do not outlive it.
    for (const std::shared_ptr<TLogon> &logon : std::as_const(FPending)) {
        if (logon->Gio) {
            // Disconnecting before the kill keeps finished and errorOccurred from calling
            // StartInfo or Done during destruction; each kill waits at most one second.
            logon->Gio->disconnect(this);
            logon->Gio->kill();
            logon->Gio->waitForFinished(1000);
        }
    }
}

QStringList TShareLogons::Pending() const
{
    QStringList shares;
    for (const std::shared_ptr<TLogon> &logon : FPending)
        shares << logon->Share;
    return shares;
}

void TShareLogons::Start(const TConfigFile &config)
{
    TPathMap map;
    map.Load(config);
    // The map is reset from the configuration at once, before any share is reached; Done adds each
    // folder as it arrives.
    SetPathMap(map);
    FSettings = TShareSettings::Read(config);
    FFailed.clear();
    QList<std::shared_ptr<TLogon>> started;
    for (const TShareLogon &entry : ConfiguredShares(config, FSettings.DefaultPassword)) {
        auto logon = std::make_shared<TLogon>();
        logon->Share = TShareConnector::ShareOf(entry.Resource);
        logon->Uri = TShareConnector::ShareUri(entry.Resource, FSettings.Port);
        // An entry with no URI, or with a user or password spanning lines, is logged and never
        // becomes pending.
        if (logon->Uri.isEmpty() || !FitsOnALine(entry.User) || !FitsOnALine(entry.Password)) {
            qCInfo(lcNet).noquote() << "not a share to log on to:" << entry.Resource;
            continue;
        }
        logon->Answers = TShareConnector::PromptAnswers(entry.User, entry.Password);
        FPending.append(logon);
        started.append(logon);
    }
    // With nothing to start, finished comes at once.
    if (started.isEmpty()) {
        emit finished();
        return;
    }
    // Every logon is pending before the first starts, so a Done inside StartMount cannot find
    // FPending empty and emit finished while others are still to come.
    ReportPending();
    for (const std::shared_ptr<TLogon> &logon : std::as_const(started))
        StartMount(*logon);
}

std::shared_ptr<TShareLogons::TLogon> TShareLogons::Find(const TLogon *logon) const
{
    for (const std::shared_ptr<TLogon> &p : FPending) {
        // Pointers are compared, so a logon that Done has already removed gives null.
        if (p.get() == logon)
            return p;
    }
    return nullptr;
}

void TShareLogons::StartMount(TLogon &logon)
{
    // A program that cannot start ends the logon inside start(): keep it alive till here.
    const std::shared_ptr<TLogon> keep = Find(&logon);
    // The timer and the process have no Qt parent; the logon owns them, and the lambdas use a raw
    // self pointer, which is valid only while FPending holds the logon.
    logon.Timeout = std::make_unique<QTimer>();
    logon.Timeout->setSingleShot(true);
    logon.Gio = std::make_unique<QProcess>();
    logon.Gio->setProcessEnvironment(GioEnvironment());
    QProcess *gio = logon.Gio.get();
    TLogon *self = &logon;
    // Whether mounted now or before (another program, an earlier run): its folder tells.
    connect(gio, &QProcess::finished, this, [this, self] { StartInfo(*self); });
    connect(gio, &QProcess::errorOccurred, this, [this, self](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Done(*self, QString());
    });
    connect(logon.Timeout.get(), &QTimer::timeout, this, [this, self] {
        qCInfo(lcNet).noquote() << "no answer from" << self->Share;
        self->Gio->disconnect(this);
        self->Gio->kill();
        self->Gio->waitForFinished(1000);
        Done(*self, QString());
    });
    gio->start(u"gio"_s, {u"mount"_s, u"--"_s, logon.Uri});
    // Asked once; a refused password asks again and then meets the end of the input.
    if (!Find(&logon))
        return;
    // Reached only while the logon is still pending, which means start did not fail at once.
    gio->write(logon.Answers);
    gio->closeWriteChannel();
    // This covers the mount; StartInfo restarts the same timer, so each step gets the full
    // time-out.
    logon.Timeout->start(FSettings.TimeoutMs);
}

void TShareLogons::StartInfo(TLogon &logon)
{
    const std::shared_ptr<TLogon> keep = Find(&logon);
    // Releasing keeps unique_ptr from deleting the process immediately.
    QProcess *mount = logon.Gio.release();
    mount->disconnect(this);
    mount->deleteLater(); // this runs inside its signal
    logon.Gio = std::make_unique<QProcess>();
    logon.Gio->setProcessEnvironment(GioEnvironment());
    logon.Gio->setStandardInputFile(QProcess::nullDevice());
    QProcess *gio = logon.Gio.get();
    TLogon *self = &logon;
    // The raw gio pointer stays valid while logon.Gio owns it, and Done disconnects it before
    // releasing it.
    connect(gio, &QProcess::finished, this, [this, self, gio](int code, QProcess::ExitStatus status) {
        const bool ok = status == QProcess::NormalExit && code == 0;
        Done(*self, ok ? TShareConnector::LocalFolderIn(gio->readAllStandardOutput()) : QString());
    });
    connect(gio, &QProcess::errorOccurred, this, [this, self](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Done(*self, QString());
    });
    gio->start(u"gio"_s, {u"info"_s, u"--"_s, logon.Uri});
    // After a Done inside start, logon.Timeout has been released and is null, so it is touched
    // only while the logon is still found.
    if (Find(&logon))
        logon.Timeout->start(FSettings.TimeoutMs);
}

void TShareLogons::Done(TLogon &logon, const QString &folder)
{
    const std::shared_ptr<TLogon> keep = Find(&logon); // alive until this call returns
    if (!keep)
        return;
    // Removing the logon first makes a second Done for it, from a late timer or process signal,
    // stop at the guard above.
    FPending.removeOne(keep);
    // Called from the signals of the timer or the process: both go once they return.
    QTimer *timer = keep->Timeout.release();
    timer->stop();
    timer->disconnect(this);
    timer->deleteLater();
    if (QProcess *gio = keep->Gio.release()) {
        gio->disconnect(this);
        gio->deleteLater();
    }
    if (folder.isEmpty()) {
        qCInfo(lcNet).noquote() << keep->Share << "not reached";
        FFailed << keep->Share;
    } else {
        qCInfo(lcNet).noquote() << keep->Share << "reached at" << folder;
        // A [PathMap] entry of the site for the same share wins (Add keeps it).
        TPathMap map = CurrentPathMap();
        map.Add(keep->Share, folder);
        SetPathMap(map);
    }
    // An empty folder tells listeners that the share was not reached.
    emit shareDone(keep->Share, folder);
    ReportPending();
    if (FPending.isEmpty())
        emit finished();
}

void TShareLogons::ReportPending()
{
    // The text shows the shares still pending; once none remain, it lists the shares that failed,
    // or reports success when none did.
    if (!FPending.isEmpty())
        emit statusText(u"Connecting to %1\u2026"_s.arg(Pending().join(u", "_s)));
    else if (!FFailed.isEmpty())
        emit statusText(u"Not reached: %1"_s.arg(FFailed.join(u", "_s)));
    else
        emit statusText(u"Shares connected"_s);
}
