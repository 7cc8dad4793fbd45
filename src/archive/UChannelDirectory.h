#pragma once
// The channels an operator may watch: name, id, the archive folder template, the live
// address and the rights on each. The viewer's directory reads them from the database
// once at login; the command-line tool may name a folder template directly.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct TChannel {
    int ID = 0;
    QString Name;
    QString Record; // the archive folder template (#Date, #ShamsiDate)
    QString Url;    // the live stream address
    QString EPGID;
    // Every column of the channel row by its name, for the pages that need more.
    QHash<QString, QString> Values;
    // A column by name, letter case ignored; empty when the row has no such column.
    QString Value(const QString &field) const;
};

struct TChannelRights {
    bool AllowRecord = false;
    bool AllowServerRecord = false;
    bool AllowHiResRecord = false;
};

class TChannelDirectory {
public:
    virtual ~TChannelDirectory() = default;
    // In the order the directory keeps them.
    virtual QList<TChannel> Channels() const = 0;
    // The operator's rights on a channel; raises the directory's own error when they
    // cannot be read.
    virtual TChannelRights Rights(int channelId) = 0;

    std::optional<TChannel> Find(const QString &name) const;
    std::optional<TChannel> FindId(int id) const;
};

// One channel given by its folder template (and optionally its live address); every
// right is granted, since whoever runs the tool on the folder can read it anyway.
class TFolderDirectory : public TChannelDirectory {
public:
    explicit TFolderDirectory(const QString &recordTemplate, const QString &name = QString(),
                              const QString &url = QString());
    QList<TChannel> Channels() const override { return {FChannel}; }
    TChannelRights Rights(int) override { return {true, true, true}; }

private:
    TChannel FChannel;
};
