#pragma once
// A test-side wrapper around TSvdrpClient: collects what the client reports and waits for
// whole replies while the event loop runs.
#include "USVDRPClient.h"

#include <QList>
#include <QObject>
#include <QString>

class TSvdrpSession : public QObject {
public:
    TSvdrpSession()
    {
        connect(&Client, &TSvdrpClient::connected, this, [this] { ++Connected; });
        connect(&Client, &TSvdrpClient::greeting, this, [this](const QString &text) { Greeting = text; });
        connect(&Client, &TSvdrpClient::reply, this, [this](const TSvdrpReply &r) { Replies.append(r); });
        connect(&Client, &TSvdrpClient::disconnected, this, [this] { ++Disconnected; });
        connect(&Client, &TSvdrpClient::error, this, [this](const QString &message) { Errors.append(message); });
    }

    // Sends a command and waits for the last line of its reply (empty on a time-out).
    QList<TSvdrpReply> Ask(const QString &command, int timeoutMs = 5000)
    {
        Replies.clear();
        if (!Client.Send(command))
            return {};
        const bool done = SvdrpWaitUntil([this] { return !Replies.isEmpty() && Replies.last().Last; },
                                         timeoutMs);
        return done ? Replies : QList<TSvdrpReply>{};
    }

    TSvdrpClient Client;
    QList<TSvdrpReply> Replies;
    QString Greeting;
    QStringList Errors;
    int Connected = 0;
    int Disconnected = 0;
};
