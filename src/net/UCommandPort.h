#pragma once
// The video-wall command port: a controller connects and sends a channel name ended by
// CR LF; the window then shows that channel live. Nothing is ever sent back.
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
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

signals:
    void channelRequested(const QString &name);

private:
    void Accept();
    void Read(QTcpSocket *socket);
    bool Allowed(const QHostAddress &peer) const;

    QTcpServer *FServer;
    QList<std::pair<QHostAddress, int>> FAllow;
    bool FAllowNobody = false;
    int FClients = 0;
};
