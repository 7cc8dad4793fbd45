#pragma once
// Paths written for Windows machines (\\server\share\..., //server/share/..., Z:\...) as
// the database rows and job files carry them, turned into the local folders where those
// shares and drives are reached here. Entries come from the section [PathMap] of
// TConfig.ini (network path or drive = local folder) and from the shares logged on at
// start-up.
#include <QList>
#include <QString>

class TConfigFile;

class TPathMap {
public:
    struct TEntry {
        QString Key;   // normalised: "/" separators, lower case, no trailing "/"
        QString Local; // the local folder, no trailing "/" (except the root)
    };

    // Adds the entries of [PathMap]; keys that are neither a network path nor a drive
    // are ignored.
    void Load(const TConfigFile &config);
    // False when from is neither a network path nor a drive, or is already mapped (a
    // folder the site configured wins over one found at start-up).
    bool Add(const QString &from, const QString &localFolder);
    bool Contains(const QString &from) const;
    bool IsEmpty() const { return FEntries.isEmpty(); }
    QList<TEntry> Entries() const { return FEntries; }

    // The local path: the longest mapped prefix (letter case ignored, "\" and "/" alike)
    // replaced by its folder, "\" turned into "/", and each following name that exists
    // under another letter case spelled as on the disk (the shares were case-blind).
    // A path no entry covers comes back unchanged.
    QString Map(const QString &path) const;

    // A network path or a drive path: the kinds of path this map is about.
    static bool IsWindowsPath(const QString &path);
    // "\\Server\Share\a\" -> "//server/share/a"; empty when not a Windows path.
    static QString NormalisedKey(const QString &path);

private:
    QList<TEntry> FEntries;
};

// The process's map: set once at start-up (after the shares were logged on), read by every
// place that opens a path from the database or a job file, from any thread.
void SetPathMap(const TPathMap &map);
TPathMap CurrentPathMap();
// The one call for such a path: CurrentPathMap().Map(path).
QString MapPath(const QString &path);
// A "|"-separated chunk list ("a|b|"): each name mapped, the separators kept.
QString MapPathList(const QString &list);
