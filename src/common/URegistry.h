#pragma once
// The per-user store: one private INI file per executable name and first argument.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class TUserStore {
public:
    // Opens ~/.config/Quarvik/<exeName><firstArgument>.ini (created with mode 0600).
    TUserStore(const QString &exeName, const QString &firstArgument);
    // The store of this process: its executable name and first command-line argument.
    static TUserStore ForApplication(const QStringList &arguments);
    static QString FilePathFor(const QString &exeName, const QString &firstArgument);

    bool isOpen() const { return FOpen; }
    QString fileName() const { return FFileName; }

    int ReadInteger(const QString &name, int def) const;
    QString ReadString(const QString &name, const QString &def) const;
    bool ReadBool(const QString &name, bool def) const;
    QByteArray ReadBytes(const QString &name, const QByteArray &def) const;
    bool ValueExists(const QString &name) const;

    void WriteInteger(const QString &name, int value);
    void WriteString(const QString &name, const QString &value);
    void WriteBool(const QString &name, bool value);
    void WriteBytes(const QString &name, const QByteArray &value);
    // Writes pending values to disk, keeping the file private.
    void Flush();

private:
    QString FFileName;
    bool FOpen = false;
    std::shared_ptr<QSettings> FSettings;
};
