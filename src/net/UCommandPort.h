#pragma once
// The video-wall command port: a controller connects and sends a channel name ended by
// CR LF; the window then shows that channel live. Nothing is ever sent back.
// The port holds at most MaxClients connections and drops one that sends nothing for
// IdleTimeoutMs, so that it never takes the open files the player needs; a burst of
// requests asks once, for the last name.
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTimer;
class QTcpSocket;

// What one received chunk asks for. Every chunk stands alone: the name is the text before
// its first CR LF (empty without one) and whatever follows is dropped.
struct TCommandChunk {
    // The chunk filled the read limit without a line end: the peer is not sending names.
    bool Drop = false;
    QString Name;
};

class TCommandPort : public QObject {
    Q_OBJECT
public:
    // The most one read takes; a longer line is no channel name.
    static constexpr qsizetype kMaxChunk = 4096;
    // A video wall has a few dozen screens; far below the 1,024 open files of a common
    // desktop limit.
    static constexpr int kMaxClients = 256;
    // A controller that keeps its connection sends now and then.
    static constexpr int kIdleTimeoutMs = 5 * 60 * 1000;
    // Requests closer together than this are one request: the last.
    static constexpr int kCoalesceMs = 200;

    explicit TCommandPort(QObject *parent = nullptr);
    ~TCommandPort() override;

    static TCommandChunk ReadChunk(QByteArrayView chunk);
    // Empty or "*": anyone (the list is empty); otherwise addresses or subnets ("10.1.2.0/24") split by
    // commas or blanks. Unreadable entries are skipped.
    static QList<std::pair<QHostAddress, int>> ParseAllow(const QString &text);

    // Listens on port (all addresses unless bind names one); false when it cannot.
    bool Open(quint16 port, const QString &bind = QString(), const QString &allow = QString());
    void Close();
    bool IsOpen() const;
    quint16 Port() const;
    int ClientCount() const { return FClients; }
    void SetLimits(int maxClients, int idleTimeoutMs);

signals:
    void channelRequested(const QString &name);

private:
    void Accept();
    void Read(QTcpSocket *socket);
    bool Allowed(const QHostAddress &peer) const;
    void Request(const QString &name);

    QTcpServer *FServer;
    QTimer *FCoalesce;
    QString FRequested;
    int FMaxClients = kMaxClients;
    int FIdleTimeoutMs = kIdleTimeoutMs;
    QList<std::pair<QHostAddress, int>> FAllow;
    bool FAllowNobody = false;
    int FClients = 0;
};
