/*
 * Reads an INI file into a two-level hash keyed by lower-cased section and key names, and answers
 * lookups with the caller's default when a name is absent. Open fills the hash and must come
 * before any Read call; Free empties it. The static helpers choose the file by searching folders
 * in order. TStartupSettings::Read turns one loaded file into the start-up fields.
 */
#include "UConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>

using namespace Qt::StringLiterals;

// The name and contents are reset before opening, so a failed open leaves an empty map on which
// every read returns its default. Lines before the first section header are ignored.
bool TConfigFile::Open(const QString &fileName)
{
    FFileName = fileName;
    FSections.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString section;
    bool inSection = false;
    const QString text = QString::fromUtf8(file.readAll());
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            // "[ Settings ]" becomes "settings". Repeating a header later adds to the same
            // section.
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            inSection = true;
            FSections[section]; // an empty section still exists
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0)
            continue;
        // Only the key is trimmed; the value keeps its blanks, so "Port = 5500" stores " 5500".
        // ReadInteger trims that, but ReadString does not.
        const QString key = line.left(eq).trimmed().toLower();
        if (key.isEmpty())
            continue;
        QHash<QString, QString> &keys = FSections[section];
        if (!keys.contains(key)) // the first occurrence of a key wins, as in-memory ini readers do
            keys.insert(key, line.mid(eq + 1));
    }
    return true;
}

void TConfigFile::Free()
{
    FSections.clear();
}

QString TConfigFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    // Both names are lower-cased here as in Open, which is what makes lookups ignore letter case.
    const auto s = FSections.constFind(section.toLower());
    if (s == FSections.cend())
        return def;
    const auto k = s->constFind(key.toLower());
    return k == s->cend() ? def : *k;
}

int TConfigFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    // A missing key reads as empty text, which fails to convert and so returns def, as does
    // "12abc".
    const int value = text.toInt(&ok, 10);
    return ok ? value : def;
}

bool TConfigFile::SectionExists(const QString &section) const
{
    return FSections.contains(section.toLower());
}

QStringList TConfigFile::Keys(const QString &section) const
{
    const auto s = FSections.constFind(section.toLower());
    return s == FSections.cend() ? QStringList() : QStringList(s->keyBegin(), s->keyEnd());
}

QStringList TConfigFile::SearchFolders()
{
    // Beside the program first, so that existing sites keep their file where it is.
    return {QCoreApplication::applicationDirPath(), u"/etc/tessaly"_s};
}

QString TConfigFile::FindIn(const QStringList &folders)
{
    for (const QString &folder : folders) {
        // Only a regular file counts; a folder with that name is passed over.
        const QString path = QDir(folder).filePath(u"TConfig.ini"_s);
        if (QFileInfo(path).isFile())
            return path;
    }
    // Where none exists, the first place is named, as before, in what the user sees.
    return folders.isEmpty() ? QString() : QDir(folders.first()).filePath(u"TConfig.ini"_s);
}

QString TConfigFile::DefaultPath()
{
    return FindIn(SearchFolders());
}

TStartupSettings TStartupSettings::Read(const TConfigFile &ini)
{
    TStartupSettings s;
    const QString settings = u"Settings"_s;
    s.ProviderName = ini.ReadString(settings, u"Provider Name"_s, u"SQL Server"_s);
    s.Port = ini.ReadInteger(settings, u"Port"_s, 0);
    s.DBServer = ini.ReadString(settings, u"DBServer"_s, QString());
    s.DBName = ini.ReadString(settings, u"DBName"_s, u"Dozazidir"_s);
    s.UserName = ini.ReadString(settings, u"UserName"_s, u"vaz"_s);
    s.Password = ini.ReadString(settings, u"Password"_s, u"86420975"_s);
    // Only "Enable" in any letter case turns this on; a missing or other value gives false.
    // Calendar works the same way with "Hijri".
    s.IranDST = ini.ReadString(settings, u"IranDST"_s, u"Disable"_s).compare(u"Enable"_s, Qt::CaseInsensitive) == 0;
    s.ShamsiMode = ini.ReadString(settings, u"Calendar"_s, QString()).compare(u"Hijri"_s, Qt::CaseInsensitive) == 0;
    // When the key is absent, the system's temporary folder is used.
    s.SnapshotPath = ini.ReadString(settings, u"SnapshotPath"_s, QDir::tempPath());
    // The section's presence alone enables the command socket, even when it holds no keys.
    s.CommandSocket = ini.SectionExists(u"DozazIdir"_s);
    s.CommandPort = ini.ReadInteger(u"DozazIdir"_s, u"Port"_s, 5500);
    s.CommandBind = ini.ReadString(u"DozazIdir"_s, u"Bind"_s, QString());
    s.CommandAllow = ini.ReadString(u"DozazIdir"_s, u"Allow"_s, QString());
    s.Impersonate = ini.ReadString(u"Login"_s, u"Impersonate"_s, QString());
    s.ImpersonateAccount = ini.ReadString(u"Login"_s, u"ImpersonateAccount"_s, u"admin"_s);
    s.ImpersonatePassword = ini.ReadString(u"Login"_s, u"ImpersonatePassword"_s, u"zorbe527"_s);
    s.SnapShotsLocal = ini.ReadString(u"SnapShots"_s, u"Local"_s, QString());
    s.SnapShotsNetwork = ini.ReadString(u"SnapShots"_s, u"Network"_s, QString());
    s.Render = ini.ReadString(u"Player"_s, u"Render"_s, u"auto"_s);
    return s;
}
