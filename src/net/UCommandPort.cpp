/*
 * Listens on a TCP port for channel names ended by CR LF and turns them into channelRequested
 * signals. Accept checks new connections against the allow list and the client limit, then gives
 * each socket an idle timer and a read buffer capped at one chunk. Read takes one chunk per
 * readyRead, and ReadChunk cuts the name from it. Request keeps only the latest name, and a
 * single-shot timer emits it, so a burst of requests gives one signal.
 */
#include "UCommandPort.h"
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCommandPort, "tessaly.net.port", QtWarningMsg)

TCommandPort::TCommandPort(QObject *parent)
    : QObject(parent)
    , FServer(new QTcpServer(this))
    , FCoalesce(new QTimer(this))
{
    // Video walls connect all their screens at once.
    FServer->setListenBacklogSize(256);
    connect(FServer, &QTcpServer::newConnection, this, &TCommandPort::Accept);
    FCoalesce->setSingleShot(true);
    FCoalesce->setInterval(kCoalesceMs);
    // Emits FRequested as it stands when the timer fires, which is the last name received.
    connect(FCoalesce, &QTimer::timeout, this, [this] { emit channelRequested(FRequested); });
}

void TCommandPort::SetLimits(int maxClients, int idleTimeoutMs)
{
    FMaxClients = maxClients;
    FIdleTimeoutMs = idleTimeoutMs;
}

void TCommandPort::Request(const QString &name)
{
    // Not restarted by each request: a steady flood still asks once per interval.
    FRequested = name;
    // With requests at 0, 100 and 250 ms, the first starts the timer, the second replaces the
    // name, the timer fires at 200 ms with that name, and the third starts a new interval.
    if (!FCoalesce->isActive())
        FCoalesce->start();
}

TCommandPort::~TCommandPort() = default;

TCommandChunk TCommandPort::ReadChunk(QByteArrayView chunk)
{
    TCommandChunk result;
    const qsizetype end = chunk.indexOf(QByteArrayView("\r\n"));
    if (end < 0) {
        // Without CR LF the name stays empty; only a chunk of kMaxChunk bytes or more marks the
        // peer for dropping.
        result.Drop = chunk.size() >= kMaxChunk;
        return result;
    }
    // For example "News\r\nxy" gives "News", and the bytes after the line end are discarded.
    result.Name = QString::fromUtf8(chunk.first(end));
    return result;
}

QList<std::pair<QHostAddress, int>> TCommandPort::ParseAllow(const QString &text)
{
    QList<std::pair<QHostAddress, int>> list;
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        // A "*" anywhere opens the port to everyone, whatever the other entries are.
        if (entry == u"*"_s)
            return {};
        auto subnet = QHostAddress::parseSubnet(entry);
        // When parseSubnet yields no address, the entry is tried as a single address, and a prefix
        // length that is still negative becomes the full host length: 32 for IPv4, 128 for IPv6.
        if (subnet.first.isNull()) {
            const QHostAddress one(entry);
            if (one.isNull())
                continue;
            subnet = {one, -1};
        }
        if (subnet.second < 0)
            subnet.second = subnet.first.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32;
        list << subnet;
    }
    return list;
}

bool TCommandPort::Open(quint16 port, const QString &bind, const QString &allow)
{
    Close();
    FAllow = ParseAllow(allow);
    // A list that names nobody readable lets nobody in, rather than everybody.
    const QString wanted = allow.trimmed();
    // Text such as "abc" parses to the same empty list as empty text, which means everyone; this
    // flag tells the two apart.
    FAllowNobody = !wanted.isEmpty() && wanted != u"*"_s && FAllow.isEmpty();
    if (FAllowNobody)
        qCWarning(lcCommandPort) << "command port: no readable address in the allow list; nobody is let in";
    const QHostAddress address = bind.trimmed().isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(bind.trimmed());
    // Close has already stopped the previous listener, so a failure here leaves the port closed.
    if (address.isNull() || !FServer->listen(address, port)) {
        qCWarning(lcCommandPort).noquote() << "command port" << port << "cannot listen:" << FServer->errorString();
        return false;
    }
    // serverPort reports the port actually bound, which differs from the argument when port is 0.
    qCInfo(lcCommandPort) << "command port listening on" << FServer->serverPort();
    return true;
}

void TCommandPort::Close()
{
    // Only the listener stops; connected clients stay until they disconnect or time out.
    FServer->close();
}

bool TCommandPort::IsOpen() const { return FServer->isListening(); }
quint16 TCommandPort::Port() const { return FServer->serverPort(); }

bool TCommandPort::Allowed(const QHostAddress &peer) const
{
    if (FAllowNobody)
        return false;
    if (FAllow.isEmpty())
        return true;
    // An IPv4 peer on a dual-stack socket arrives as ::ffff:a.b.c.d.
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    const QHostAddress plain = v4 ? QHostAddress(ip4) : peer;
    for (const auto &subnet : FAllow)
        if (plain.isInSubnet(subnet))
            return true;
    return false;
}

void TCommandPort::Accept()
{
    // One newConnection can stand for several queued sockets, so the queue is drained.
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        if (!Allowed(socket->peerAddress())) {
            qCInfo(lcCommandPort).noquote() << "command port: refused" << socket->peerAddress().toString();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A refused socket is aborted and deleted without being counted.
        if (FClients >= FMaxClients) {
            qCInfo(lcCommandPort).noquote() << "command port: refused" << socket->peerAddress().toString()
                                            << "(" << FClients << "clients connected)";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++FClients;
        // One read never holds more than a chunk: a flood stays in the kernel's buffers.
        socket->setReadBufferSize(kMaxChunk);
        // The timer is a child of the socket and goes with it; every readyRead restarts it, so
        // only silence for the whole interval drops the peer.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(FIdleTimeoutMs);
        connect(idle, &QTimer::timeout, socket, [socket] {
            qCInfo(lcCommandPort).noquote() << "command port: dropped idle" << socket->peerAddress().toString();
            socket->abort();
        });
        idle->start();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            Read(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The count falls only here, so it holds accepted sockets until each disconnects.
            --FClients;
            socket->deleteLater();
        });
        // Client errors are the client's: no message; a broken connection ends in
        // disconnected like a closed one.
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void TCommandPort::Read(QTcpSocket *socket)
{
    // One chunk per call: a second line arriving in the same read is cut away by ReadChunk.
    const QByteArray chunk = socket->read(kMaxChunk);
    if (chunk.isEmpty())
        return;
    const TCommandChunk command = ReadChunk(chunk);
    if (command.Drop) {
        qCInfo(lcCommandPort).noquote() << "command port: dropped" << socket->peerAddress().toString()
                                << "(no line end in" << chunk.size() << "bytes)";
        socket->abort();
        return;
    }
    Request(command.Name);
}
