/*
 * Turns Windows-style paths, with a drive letter or a leading "//", into local folders using a
 * table of path prefixes, usually loaded from the [PathMap] section. Both sides are normalised and
 * compared without regard to case, and the longest covering prefix wins. The remaining names are
 * matched case-insensitively against the disk. One process-wide map sits behind a read-write lock:
 * SetPathMap replaces it, while MapPath, MapPathList and CurrentPathMap read it.
 */
#include "UPathMap.h"
#include "UConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QReadWriteLock>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// "\" and "/" alike, repeated separators after the leading "//" of a network path made one,
// no trailing separator; the letter case kept. Empty when not a Windows path.
QString Normalised(const QString &path)
{
    // For example, "c:\Data\\x\" becomes "c:/Data/x", "\\srv\share\" becomes "//srv/share", and
    // "C:" alone stays "C:".
    QString p = path;
    p.replace(u'\\', u'/');
    static const QRegularExpression drive(u"^[A-Za-z]:(/|$)"_s);
    QString head;
    if (p.startsWith(u"//"_s)) {
        head = u"//"_s;
        p = p.mid(2);
    } else if (drive.match(p).hasMatch()) {
        head = p.left(2);
        p = p.mid(2);
    } else {
        return QString();
    }
    const QStringList names = p.split(u'/', Qt::SkipEmptyParts);
    if (head == u"//"_s && names.isEmpty())
        return QString(); // "\\" alone names no server
    QString result = head + names.join(u'/');
    // Drive paths get a '/' after the letter, while a network head already ends in "//".
    if (head != u"//"_s && !names.isEmpty())
        result = head + u'/' + names.join(u'/');
    return result;
}

QString Joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Below a mapped folder, each name that is not there as written but is under another
// letter case takes the disk's spelling; from the first name found neither way the rest is
// kept as written (a file still to be made, a "#Date" placeholder).
QString MatchCase(const QString &local, const QStringList &names)
{
    QString current = local;
    bool resolving = true;
    for (const QString &name : names) {
        QString next = Joined(current, name);
        // The folder is listed only when the exact spelling is missing. The first case-insensitive
        // match in name order is taken; when there is none, resolving stops for good.
        if (resolving && !QFileInfo::exists(next)) {
            resolving = false;
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &entry : entries) {
                if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                    next = Joined(current, entry);
                    resolving = true;
                    break;
                }
            }
        }
        current = next;
    }
    return current;
}

QReadWriteLock &MapLock()
{
    static QReadWriteLock lock;
    return lock;
}

TPathMap &ProcessMap()
{
    static TPathMap map;
    return map;
}

} // namespace

QString TPathMap::NormalisedKey(const QString &path)
{
    // The result is lower-cased so that keys compare without regard to case. It is empty for
    // anything that is not a Windows path.
    return Normalised(path.trimmed()).toLower();
}

bool TPathMap::IsWindowsPath(const QString &path)
{
    return !Normalised(path).isEmpty();
}

void TPathMap::Load(const TConfigFile &config)
{
    const QString section = u"PathMap"_s;
    // Entries are appended to what the map already holds. Keys that collapse to the same prefix
    // keep whichever Add sees first, in the order Keys returns.
    for (const QString &key : config.Keys(section))
        Add(key, config.ReadString(section, key, QString()).trimmed());
}

bool TPathMap::Add(const QString &from, const QString &localFolder)
{
    const QString key = NormalisedKey(from);
    // A key that is not a Windows path, an empty target or a prefix already present is refused;
    // the first mapping of a prefix stays.
    if (key.isEmpty() || localFolder.trimmed().isEmpty() || Contains(from))
        return false;
    FEntries.append({key, QDir::cleanPath(localFolder.trimmed())});
    return true;
}

bool TPathMap::Contains(const QString &from) const
{
    const QString key = NormalisedKey(from);
    return std::any_of(FEntries.cbegin(), FEntries.cend(),
                       [&](const TEntry &e) { return e.Key == key; });
}

QString TPathMap::Map(const QString &path) const
{
    const QString n = Normalised(path);
    if (n.isEmpty())
        return path;
    const TEntry *best = nullptr;
    for (const TEntry &e : FEntries) {
        // The prefix must end at a name boundary: "c:/data" covers "c:/data/x" but not
        // "c:/database". The longest covering key wins, so "//srv/share/sub" beats "//srv/share".
        const bool covers = n.startsWith(e.Key, Qt::CaseInsensitive)
                         && (n.size() == e.Key.size() || n.at(e.Key.size()) == u'/');
        if (covers && (!best || e.Key.size() > best->Key.size()))
            best = &e;
    }
    if (!best)
        return path;
    const QStringList names = n.mid(best->Key.size()).split(u'/', Qt::SkipEmptyParts);
    QString local = MatchCase(best->Local, names);
    // A trailing separator on the input is kept on the local path, because callers may join file
    // names onto it.
    if ((path.endsWith(u'/') || path.endsWith(u'\\')) && !local.endsWith(u'/'))
        local += u'/';
    return local;
}

void SetPathMap(const TPathMap &map)
{
    QWriteLocker locker(&MapLock());
    // The whole map is replaced under the write lock, so readers see either the old table or the
    // new one.
    ProcessMap() = map;
}

TPathMap CurrentPathMap()
{
    QReadLocker locker(&MapLock());
    return ProcessMap();
}

QString MapPath(const QString &path)
{
    // Paths that are not Windows paths are returned as they are without taking the lock, as are
    // paths that no entry covers.
    if (!TPathMap::IsWindowsPath(path))
        return path;
    QReadLocker locker(&MapLock());
    return ProcessMap().Map(path);
}

QString MapPathList(const QString &list)
{
    // Each '|'-separated item is mapped on its own; empty items stay empty and the item order is
    // kept.
    QStringList names = list.split(u'|');
    for (QString &name : names)
        name = MapPath(name);
    return names.join(u'|');
}
