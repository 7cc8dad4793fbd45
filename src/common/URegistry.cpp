/*
 * Keeps per-user settings in an INI file under the user's configuration folder, named after the
 * executable and its first argument. The constructor creates the folder and an empty file, makes
 * the file owner-only, then opens it through QSettings. Every read and write passes its name
 * through KeyOf. When the store did not open, reads return their defaults and writes do nothing.
 * Flush forces pending values to disk and applies the owner-only permissions again.
 */
#include "URegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The first argument becomes part of a file name: it must not reach another folder.
QString SafeFileNamePart(QString text)
{
    // Separators and NUL become "_", and a whole "." or ".." becomes "_" or "__". So "viewer" with
    // the argument "../x" names the file "viewer.._x.ini" inside the Quarvik folder.
    for (QChar &c : text)
        if (c == u'/' || c == u'\\' || c == QChar(0))
            c = u'_';
    if (text == u"."_s || text == u".."_s)
        text.fill(u'_');
    return text;
}

// Value names may hold "/" and "\" (QSettings reads them as groups); keep them flat.
QString KeyOf(const QString &name)
{
    QString key = name;
    // "a/b\c" is stored as the one flat key "a|b|c", not as a value "c" in nested groups.
    key.replace(u'/', u'|').replace(u'\\', u'|');
    return key;
}
} // namespace

QString TUserStore::FilePathFor(const QString &exeName, const QString &firstArgument)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(u"Quarvik/"_s + SafeFileNamePart(exeName + firstArgument) + u".ini"_s);
}

TUserStore TUserStore::ForApplication(const QStringList &arguments)
{
    // completeBaseName drops the folder and the last suffix, so "/opt/bin/viewer" gives "viewer";
    // with no arguments the name is empty.
    const QString exe = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).completeBaseName();
    return TUserStore(exe, arguments.size() > 1 ? arguments.at(1) : QString());
}

TUserStore::TUserStore(const QString &exeName, const QString &firstArgument)
    : FFileName(FilePathFor(exeName, firstArgument))
{
    const QFileInfo info(FFileName);
    // On any failure before the end FOpen stays false.
    if (!QDir().mkpath(info.absolutePath()))
        return;
    QFile file(FFileName);
    // Create it private before the first value is written into it.
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.close();
    }
    file.setPermissions(kPrivate);
    FSettings = std::make_shared<QSettings>(FFileName, QSettings::IniFormat);
    FOpen = FSettings->status() == QSettings::NoError && info.isReadable();
}

bool TUserStore::ValueExists(const QString &name) const
{
    return FOpen && FSettings->contains(KeyOf(name));
}

int TUserStore::ReadInteger(const QString &name, int def) const
{
    if (!ValueExists(name))
        return def;
    bool ok = false;
    // Values are read as text and parsed, so a hand-written "12" and a 12 from WriteInteger both
    // read back as 12; text that is not a number gives def.
    const int value = FSettings->value(KeyOf(name)).toString().toInt(&ok);
    return ok ? value : def;
}

QString TUserStore::ReadString(const QString &name, const QString &def) const
{
    return ValueExists(name) ? FSettings->value(KeyOf(name)).toString() : def;
}

bool TUserStore::ReadBool(const QString &name, bool def) const
{
    if (!ValueExists(name))
        return def;
    const QString text = FSettings->value(KeyOf(name)).toString().trimmed().toLower();
    // Accepts "true", "1", "false" and "0" in any letter case and with surrounding spaces;
    // anything else, such as "yes", gives def.
    if (text == u"true"_s || text == u"1"_s)
        return true;
    if (text == u"false"_s || text == u"0"_s)
        return false;
    return def;
}

QByteArray TUserStore::ReadBytes(const QString &name, const QByteArray &def) const
{
    return ValueExists(name) ? FSettings->value(KeyOf(name)).toByteArray() : def;
}

// Writing into a store that could not be opened does nothing.
void TUserStore::WriteInteger(const QString &name, int value)
{
    if (FOpen)
        FSettings->setValue(KeyOf(name), value);
}

void TUserStore::WriteString(const QString &name, const QString &value)
{
    if (FOpen)
        FSettings->setValue(KeyOf(name), value);
}

void TUserStore::WriteBool(const QString &name, bool value)
{
    if (FOpen)
        FSettings->setValue(KeyOf(name), value);
}

void TUserStore::WriteBytes(const QString &name, const QByteArray &value)
{
    if (FOpen)
        FSettings->setValue(KeyOf(name), value);
}

void TUserStore::Flush()
{
    if (!FOpen)
        return;
    FSettings->sync();
    // The permissions are set again after each sync, so the file stays owner-only whatever writing
    // did to it.
    QFile::setPermissions(FFileName, kPrivate);
}
