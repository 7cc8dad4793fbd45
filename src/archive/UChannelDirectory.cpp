/*
 * Looks channels up by scanning Channels(), which each subclass supplies, and builds the
 * one-channel directory used when a folder template is named directly.
 */
#include "UChannelDirectory.h"

using namespace Qt::StringLiterals;

// Every key is compared, since the hash itself matches names with letter case significant.
QString TChannel::Value(const QString &field) const
{
    for (auto it = Values.cbegin(); it != Values.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

std::optional<TChannel> TChannelDirectory::Find(const QString &name) const
{
    // Names are compared with letter case significant; the first match wins.
    for (const TChannel &c : Channels())
        if (c.Name == name)
            return c;
    return std::nullopt;
}

std::optional<TChannel> TChannelDirectory::FindId(int id) const
{
    for (const TChannel &c : Channels())
        if (c.ID == id)
            return c;
    return std::nullopt;
}

TFolderDirectory::TFolderDirectory(const QString &recordTemplate, const QString &name,
                                   const QString &url)
{
    FChannel.ID = 1;
    FChannel.Name = name;
    FChannel.Record = recordTemplate;
    FChannel.Url = url;
    FChannel.Values = {{u"ID"_s, u"1"_s}, {u"Name"_s, name}, {u"Record"_s, recordTemplate},
                       {u"Url"_s, url}};
}
