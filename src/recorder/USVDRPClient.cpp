/*
 * Implements the recorder's SVDRP protocol in four parts: a byte-fed reply parser, parsers for
 * single reply texts, builders for command texts, and a socket client. The client passes
 * everything it reads to its TSvdrpParser. It emits the first 220 greeting through greeting() and
 * every other reply through reply(). Once the parser fails, the client drops the peer. FOpen makes
 * sure disconnected() fires only once per Connect, whether the end comes from Disconnect, the
 * socket or a parser failure.
 */
#include "USVDRPClient.h"
#include "ULog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------- parser

QList<TSvdrpReply> TSvdrpParser::Feed(const QByteArray &bytes)
{
    QList<TSvdrpReply> replies;
    // After a failure, incoming bytes are ignored until Reset clears the error.
    if (Failed())
        return replies;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) {
            FPending.append(bytes.mid(from));
            break;
        }
        // The length check covers the pending part too: a line is bounded wherever it splits.
        if (FPending.size() + (end - from) > MaxLineLength) {
            FError = u"Reply line longer than %1 bytes"_s.arg(MaxLineLength);
            FPending.clear();
            return replies;
        }
        // The part kept from earlier chunks becomes the front of this line.
        QByteArray line = FPending + bytes.mid(from, end - from);
        FPending.clear();
        from = end + 1;
        // A malformed line stops the parse; the replies already taken are still returned and the
        // rest of the chunk is discarded.
        if (!TakeLine(std::move(line), replies))
            return replies;
    }
    // Bytes with no newline are bounded here too, so a peer that never ends a line fails as soon
    // as its tail passes the limit. Exactly MaxLineLength bytes is still accepted.
    if (FPending.size() > MaxLineLength) {
        FError = u"Reply line longer than %1 bytes"_s.arg(MaxLineLength);
        FPending.clear();
    }
    return replies;
}

bool TSvdrpParser::TakeLine(QByteArray line, QList<TSvdrpReply> &replies)
{
    // Dropping the CR lets CR LF and bare LF endings give the same line.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return true; // a stray blank line carries nothing; not worth dropping the peer for
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // "250" alone is accepted, and so are "250 x" and "250-x". "250x", "25" and "ab0 x" are
    // rejected.
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2])
        || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        FError = u"Not an SVDRP reply line"_s;
        FPending.clear();
        return false;
    }
    TSvdrpReply reply;
    // Example: "550 No timers defined" gives Code 550, Last true, and Text "No timers defined".
    reply.Code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    reply.Last = line.size() == 3 || line[3] == ' ';
    QStringDecoder decoder(FEncoding);
    // On a three-byte line mid(4) is empty, so Text is empty. A fresh decoder per line carries no
    // state between lines.
    reply.Text = decoder.decode(line.mid(4));
    replies.append(reply);
    return true;
}

void TSvdrpParser::Reset()
{
    // The encoding is kept across a reset.
    FPending.clear();
    FError.clear();
}

// ---------------------------------------------------------------- lines

namespace {

bool ToInt(const QString &text, int &value)
{
    bool ok = false;
    // On text that is not a number, ok is false and value is set to 0.
    value = text.toInt(&ok);
    return ok;
}

bool IsHhMm(const QString &text)
{
    // Only the form is checked: "2599" passes because the ranges of hours and minutes are not
    // tested.
    if (text.size() != 4)
        return false;
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

QString TSvdrpTimer::SettingsWithoutFlags() const
{
    return QStringList{Channel, Day, Start, Stop, QString::number(Priority),
                       QString::number(Lifetime), File, Aux}
        .join(u':');
}

std::optional<TSvdrpTimer> ParseTimerLine(const QString &text)
{
    const QString line = text.trimmed();
    // The text is trimmed first, so a blank at index 0 cannot occur. A missing blank returns -1
    // and is rejected.
    const qsizetype blank = line.indexOf(u' ');
    if (blank <= 0)
        return std::nullopt;
    TSvdrpTimer timer;
    if (!ToInt(line.left(blank), timer.Id))
        return std::nullopt;
    const QStringList fields = line.mid(blank + 1).split(u':');
    // Example: "1 1:7:2027-03-21:2200:2300:99:99:News:" splits into nine fields (the last one
    // empty), giving Id 1, Flags 1, Channel "7" and File "News".
    if (fields.size() < 8)
        return std::nullopt;
    if (!ToInt(fields[0], timer.Flags) || !ToInt(fields[5], timer.Priority)
        || !ToInt(fields[6], timer.Lifetime))
        return std::nullopt;
    timer.Channel = fields[1];
    timer.Day = fields[2];
    timer.Start = fields[3];
    timer.Stop = fields[4];
    if (timer.Channel.isEmpty() || timer.Day.isEmpty() || !IsHhMm(timer.Start) || !IsHhMm(timer.Stop))
        return std::nullopt;
    timer.File = fields[7];
    // The recorder writes ":" inside fields as "|", so only a stray trailing part can follow.
    timer.Aux = fields.mid(8).join(u':');
    return timer;
}

std::optional<TSvdrpChannel> ParseChannelLine(const QString &text)
{
    // This text is not trimmed, so a leading blank makes the index 0 and the line is rejected.
    const qsizetype blank = text.indexOf(u' ');
    if (blank <= 0)
        return std::nullopt;
    TSvdrpChannel channel;
    if (!ToInt(text.left(blank), channel.Number))
        return std::nullopt;
    const qsizetype colon = text.indexOf(u':', blank + 1);
    if (colon < 0)
        return std::nullopt;
    // "Name,Short;Provider": the short name and the provider are not part of the name.
    QString names = text.mid(blank + 1, colon - blank - 1);
    const qsizetype semicolon = names.indexOf(u';');
    if (semicolon >= 0) {
        channel.Provider = names.mid(semicolon + 1);
        names.truncate(semicolon);
    }
    const qsizetype comma = names.indexOf(u',');
    if (comma >= 0)
        names.truncate(comma);
    channel.Name = names;
    if (channel.Name.isEmpty())
        return std::nullopt;
    return channel;
}

std::optional<int> ParseDeletedLine(const QString &text)
{
    const QString line = text.trimmed();
    if (!line.endsWith(u"deleted"_s))
        return std::nullopt;
    // The id is read from the first pair of double quotes, so "Timer \"3\" deleted" gives 3.
    const qsizetype open = line.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
    if (close < 0)
        return std::nullopt;
    int id = 0;
    if (!ToInt(line.mid(open + 1, close - open - 1), id))
        return std::nullopt;
    return id;
}

bool IsGreeting(const TSvdrpReply &reply)
{
    // Any later 220 reply still counts as a greeting here; the client decides which one to use.
    return reply.Code == 220 && reply.Text.contains(u"SVDRP"_s);
}

// ---------------------------------------------------------------- commands

QString SvdrpListChannel(const QString &channel) { return u"LSTC "_s + channel; }

QString SvdrpListTimers() { return u"LSTT"_s; }

QString SvdrpNewTimer(const QString &channel, const QString &day, const QString &start,
                      const QString &stop, const QString &file)
{
    // Example: with an empty file, "...:99:99::" loses its "::" and ends in "...:99:99".
    QString command = u"NEWT 1:%1:%2:%3:%4:99:99:%5:"_s.arg(channel, day, start, stop, file);
    command.replace(u"::"_s, QString());
    return command;
}

QString SvdrpUpdateTimer(const TSvdrpTimer &timer, bool active)
{
    return (active ? u"UPDT 1:"_s : u"UPDT 0:"_s) + timer.SettingsWithoutFlags();
}

QString SvdrpUpdateTimer(const QString &settings, bool active)
{
    const qsizetype colon = settings.indexOf(u':');
    // Everything up to the first colon (the old flags) is dropped. With no colon at all, the whole
    // text is used as the settings.
    const QString rest = colon < 0 ? settings : settings.mid(colon + 1);
    return (active ? u"UPDT 1:"_s : u"UPDT 0:"_s) + rest;
}

QString SvdrpModifyTimer(int id, bool active)
{
    return u"MODT %1 %2"_s.arg(id).arg(active ? u"on"_s : u"off"_s);
}

QString SvdrpDeleteTimer(int id) { return u"Delt %1"_s.arg(id); }

QString SvdrpQuit() { return u"QUIT"_s; }

QString SvdrpStatusText(const TSvdrpReply &reply)
{
    if (reply.Code == 250)
        return reply.Text;
    return u"%1 %2"_s.arg(reply.Code).arg(reply.Text);
}

bool SvdrpIsFailure(const TSvdrpReply &reply) { return reply.Code >= 400; }

bool SvdrpWaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // When the condition already holds, no event loop is started.
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    // The condition is polled every 10 ms, so the wait lasts at least one tick, even with a
    // timeout of 0.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    // The condition is read again rather than the timer, so a reply handled during the last tick
    // still counts.
    return done();
}

// ---------------------------------------------------------------- client

TSvdrpClient::TSvdrpClient(QObject *parent) : QObject(parent), FSocket(new QTcpSocket(this))
{
    // Registering the type lets the reply signal carry a TSvdrpReply through queued connections.
    qRegisterMetaType<TSvdrpReply>();
    connect(FSocket, &QTcpSocket::connected, this, [this] { emit connected(); });
    connect(FSocket, &QTcpSocket::readyRead, this, &TSvdrpClient::OnReadyRead);
    connect(FSocket, &QTcpSocket::disconnected, this, &TSvdrpClient::OnDisconnected);
    connect(FSocket, &QTcpSocket::errorOccurred, this, &TSvdrpClient::OnError);
}

TSvdrpClient::~TSvdrpClient()
{
    // No signals to a half-destroyed owner.
    FSocket->disconnect(this);
    // With signals cut first, this abort emits nothing to the owner.
    FSocket->abort();
}

bool TSvdrpClient::EndpointFromUrl(const QString &url, QString &host, int &port, int &channelNumber)
{
    // port() is -1 when the URL names no port, and such URLs are rejected.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || parsed.port() < 0)
        return false;
    // Example: 19080 gives 18080. A port of 1000 or less gives no usable port.
    const int svdrpPort = parsed.port() - 1000;
    if (svdrpPort <= 0)
        return false;
    QString path = parsed.path();
    // Trailing slashes are removed so that "/7/" reads like "/7".
    while (path.endsWith(u'/'))
        path.chop(1);
    bool ok = false;
    const int number = path.mid(path.lastIndexOf(u'/') + 1).toInt(&ok);
    if (!ok || number <= 0)
        return false;
    // The outputs are written only when every part is valid.
    host = parsed.host();
    port = svdrpPort;
    channelNumber = number;
    return true;
}

void TSvdrpClient::Connect(const QString &host, int port)
{
    // Closing the old connection first reports its end while FOpen still belongs to it. Setting
    // FOpen before this call would emit disconnected() for the new connection.
    Disconnect();
    FParser.Reset();
    FGreeted = false;
    FOpen = true;
    FSocket->connectToHost(host, static_cast<quint16>(port));
}

void TSvdrpClient::Disconnect()
{
    {
        // abort() may report the close itself; keep that quiet and report it once below.
        const QSignalBlocker quiet(FSocket);
        FSocket->abort();
    }
    FParser.Reset();
    // Reports disconnected() only if a Connect was still open.
    Closed();
}

void TSvdrpClient::Closed()
{
    if (!FOpen)
        return;
    FOpen = false;
    emit disconnected();
}

bool TSvdrpClient::Send(const QString &command)
{
    // A line end inside the command would let one Send issue several commands.
    if (!IsConnected() || command.contains(u'\n') || command.contains(u'\r'))
        return false;
    QStringEncoder encoder(FParser.Encoding());
    QByteArray bytes = encoder.encode(command);
    bytes.append('\n');
    // True only when the socket took the whole command, with its newline, into its buffer.
    return FSocket->write(bytes) == bytes.size();
}

bool TSvdrpClient::IsConnected() const
{
    // A failed parser counts as disconnected, so Send refuses commands while the bad connection is
    // being dropped.
    return FSocket->state() == QAbstractSocket::ConnectedState && !FParser.Failed();
}

bool TSvdrpClient::IsConnecting() const
{
    const auto state = FSocket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

void TSvdrpClient::SetEncoding(QStringConverter::Encoding encoding)
{
    FParser.SetEncoding(encoding);
}

void TSvdrpClient::OnReadyRead()
{
    const QList<TSvdrpReply> replies = FParser.Feed(FSocket->readAll());
    for (const TSvdrpReply &r : replies) {
        // A handler may have closed the connection; what follows belongs to no one.
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            return;
        // Only the first greeting is reported through greeting(). Replies before it, and any later
        // 220, are reported through reply().
        if (!FGreeted && IsGreeting(r)) {
            FGreeted = true;
            emit greeting(r.Text);
        } else {
            emit reply(r);
        }
    }
    // The valid replies that came before the bad line are delivered first. The drop happens only
    // if no handler closed the connection meanwhile.
    if (FParser.Failed() && FSocket->state() == QAbstractSocket::ConnectedState)
        Drop(FParser.Error());
}

void TSvdrpClient::OnDisconnected()
{
    FParser.Reset();
    Closed();
}

void TSvdrpClient::OnError()
{
    // The recorder closing the connection is an ordinary end, reported by disconnected().
    if (FSocket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    const QString message = FSocket->errorString();
    // The state is read before error() is emitted, because a handler may change it.
    const bool connecting = FSocket->state() != QAbstractSocket::ConnectedState;
    qCWarning(lcRecorder).noquote() << "SVDRP:" << message;
    emit error(message);
    // A failed connect never reaches disconnected() on the socket; end it here.
    if (connecting)
        Disconnect();
}

void TSvdrpClient::Drop(const QString &message)
{
    qCWarning(lcRecorder).noquote() << "SVDRP:" << message;
    emit error(message);
    // The error comes first, then Disconnect emits disconnected(), in the order the header
    // promises.
    Disconnect();
}
