#include "UShares.h"

#include "Common.h"
#include "UConfig.h"
#include "UPathMap.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcNet, "tessaly.net", QtWarningMsg)

namespace {

constexpr int ShareCount = 9;

// The answers `gio mount` reads for a password prompt, one a line: user, domain, password.
bool FitsOnALine(const QString &text)
{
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
    for (int i = 1; i <= ShareCount; ++i) {
        QString value = config.ReadString(u"Login"_s, u"Path%1"_s.arg(i), QString());
        if (value.isEmpty())
            continue;
        TShareLogon logon;
        logon.Number = i;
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
    gio.setStandardInputFile(QProcess::nullDevice());
    gio.start(u"gio"_s, {u"info"_s, u"--"_s, uri});
    if (!gio.waitForFinished(FTimeoutMs)) {
        gio.kill();
        gio.waitForFinished();
        return QString();
    }
    if (gio.exitStatus() != QProcess::NormalExit || gio.exitCode() != 0)
        return QString();
    const QStringList lines = QString::fromUtf8(gio.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(u"local path: "_s)) {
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
    const QStringList names = share.mid(2).split(u'\\');
    QUrl url;
    url.setScheme(u"smb"_s);
    url.setHost(names.at(0));
    if (FPort > 0)
        url.setPort(FPort);
    url.setPath(u"/"_s + names.at(1) + u"/"_s);
    if (!url.isValid())
        return false;
    const QString uri = url.toString(QUrl::FullyEncoded);

    QString domain;
    QString account = user;
    if (const qsizetype slash = user.indexOf(u'\\'); slash >= 0) {
        domain = user.left(slash);
        account = user.mid(slash + 1);
    }
    QProcess gio;
    gio.setProcessEnvironment(GioEnvironment());
    gio.start(u"gio"_s, {u"mount"_s, u"--"_s, uri});
    if (!gio.waitForStarted(FTimeoutMs)) {
        qCInfo(lcNet).noquote() << "cannot run gio to log on to" << share;
        return false;
    }
    // Asked once; a refused password asks again and then meets the end of the input.
    gio.write((account + u'\n' + domain + u'\n' + password + u'\n').toUtf8());
    gio.closeWriteChannel();
    if (!gio.waitForFinished(FTimeoutMs)) {
        gio.kill();
        gio.waitForFinished();
        qCInfo(lcNet).noquote() << "no answer from" << share;
        return false;
    }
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
    map.Load(config);
    const TShareSettings settings = TShareSettings::Read(config);
    TShareConnector connector(settings.Port, settings.TimeoutMs);
    ConnectConfiguredShares(config, connector, map);
    SetPathMap(map);
}
