// The socket client against small local peers that misbehave on purpose.
#include "SvdrpSession.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Accepts one client and does what the test asks with it.
class TPeer : public QObject {
public:
    explicit TPeer(std::function<void(QTcpSocket *)> onClient) : FOnClient(std::move(onClient))
    {
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = Server.nextPendingConnection()) {
                Client = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Received += s->readAll(); });
                connect(s, &QTcpSocket::disconnected, this, [this] { ClientGone = true; });
                FOnClient(s);
            }
        });
        Server.listen(QHostAddress::LocalHost, 0);
    }
    int Port() const { return Server.serverPort(); }

    QTcpServer Server;
    QTcpSocket *Client = nullptr;
    QByteArray Received;
    bool ClientGone = false;

private:
    std::function<void(QTcpSocket *)> FOnClient;
};

const QByteArray Greeting = "220 rec SVDRP VideoDiskRecorder 2.6.0; Sun Dec 13 11:13:48 2026; UTF-8\r\n";

} // namespace

class TestSvdrpSocket : public QObject {
    Q_OBJECT
private slots:
    void connectionRefused();
    void peerClosesAtOnce();
    void greetingAndCommandsOnTheWire();
    void endlessLineDropsPeer();
    void garbageDropsPeer();
    void closingInsideAHandler();
    void waitKeepsEventsFlowing();
};

void TestSvdrpSocket::connectionRefused()
{
    // A port that was free a moment ago: nobody listens there.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TSvdrpSession s;
    s.Client.Connect(u"127.0.0.1"_s, port);
    QVERIFY(SvdrpWaitUntil([&] { return s.Disconnected > 0; }, 5000));
    QCOMPARE(s.Connected, 0);
    QCOMPARE(s.Errors.size(), 1);
    QVERIFY(!s.Client.IsConnected());
    QVERIFY(!s.Client.Send(u"LSTT"_s));
    QTest::qWait(50);
    QCOMPARE(s.Disconnected, 1);
}

void TestSvdrpSocket::peerClosesAtOnce()
{
    // A recorder that does not list us in its allowed hosts closes without a byte.
    TPeer peer([](QTcpSocket *c) { c->close(); });
    TSvdrpSession s;
    s.Client.Connect(u"127.0.0.1"_s, peer.Port());
    QVERIFY(SvdrpWaitUntil([&] { return s.Disconnected > 0; }, 5000));
    QCOMPARE(s.Connected, 1);
    QVERIFY(s.Greeting.isEmpty());
    QVERIFY(s.Replies.isEmpty());
    QVERIFY(!s.Client.IsConnected());
    QTest::qWait(50);
    QCOMPARE(s.Disconnected, 1);

    // The same client connects again afterwards.
    TPeer second([](QTcpSocket *c) { c->write(Greeting); });
    s.Client.Connect(u"127.0.0.1"_s, second.Port());
    QVERIFY(SvdrpWaitUntil([&] { return !s.Greeting.isEmpty(); }, 5000));
    QVERIFY(s.Client.IsConnected());
}

void TestSvdrpSocket::greetingAndCommandsOnTheWire()
{
    TPeer peer([](QTcpSocket *c) {
        // The greeting in two pieces, split inside the line end.
        c->write(Greeting.left(30));
        c->flush();
        QTimer::singleShot(50, c, [c] { c->write(Greeting.mid(30)); });
    });
    TSvdrpSession s;
    s.Client.Connect(u"127.0.0.1"_s, peer.Port());
    QVERIFY(SvdrpWaitUntil([&] { return !s.Greeting.isEmpty(); }, 5000));
    QCOMPARE(s.Greeting, QString::fromLatin1(Greeting.mid(4).chopped(2)));
    QVERIFY(s.Replies.isEmpty()); // the greeting is not a reply

    QVERIFY(s.Client.Send(u"LSTC 7"_s));
    QVERIFY(s.Client.Send(u"NEWT 1:7:MTWTFSS:0800:0900:99:99:\u0648\u0631\u0632\u0634:"_s));
    // A line end inside a command would smuggle in a second command.
    QVERIFY(!s.Client.Send(u"LSTT\nDELT 1"_s));
    QVERIFY(!s.Client.Send(u"LSTT\r"_s));
    const QByteArray expected = "LSTC 7\nNEWT 1:7:MTWTFSS:0800:0900:99:99:"
        + u"\u0648\u0631\u0632\u0634"_s.toUtf8() + ":\n";
    QVERIFY(SvdrpWaitUntil([&] { return peer.Received.size() >= expected.size(); }, 5000));
    QCOMPARE(peer.Received, expected);

    peer.Client->write("250-1 1:7:MTWTFSS:0800:0900:99:99:News:\r\n250 2 0:7:M-W-F--:0800:0900:99:99:News:\r\n");
    QVERIFY(SvdrpWaitUntil([&] { return s.Replies.size() == 2; }, 5000));
    QVERIFY(!s.Replies[0].Last);
    QVERIFY(s.Replies[1].Last);
    QCOMPARE(ParseTimerLine(s.Replies[1].Text)->Id, 2);
}

void TestSvdrpSocket::endlessLineDropsPeer()
{
    TPeer peer([](QTcpSocket *c) {
        c->write(Greeting);
        // 64 KiB without a line end, more than any reply line may hold.
        c->write(QByteArray(64 * 1024, 'x'));
    });
    TSvdrpSession s;
    s.Client.Connect(u"127.0.0.1"_s, peer.Port());
    QVERIFY(SvdrpWaitUntil([&] { return s.Disconnected > 0; }, 5000));
    QVERIFY(!s.Greeting.isEmpty());
    QCOMPARE(s.Errors.size(), 1);
    QVERIFY(!s.Client.IsConnected());
    QVERIFY(SvdrpWaitUntil([&] { return peer.ClientGone; }, 5000));
}

void TestSvdrpSocket::garbageDropsPeer()
{
    TPeer peer([](QTcpSocket *c) { c->write("HTTP/1.1 400 Bad Request\r\n\r\n250 later\r\n"); });
    TSvdrpSession s;
    s.Client.Connect(u"127.0.0.1"_s, peer.Port());
    QVERIFY(SvdrpWaitUntil([&] { return s.Disconnected > 0; }, 5000));
    QVERIFY(s.Replies.isEmpty());
    QCOMPARE(s.Errors.size(), 1);
    QVERIFY(SvdrpWaitUntil([&] { return peer.ClientGone; }, 5000));
}

void TestSvdrpSocket::closingInsideAHandler()
{
    // Lines already received must not reach anyone after the owner closed the connection.
    TPeer peer([](QTcpSocket *c) { c->write(Greeting + "250-1 a\r\n250-2 b\r\n250 3 c\r\n"); });
    TSvdrpSession s;
    connect(&s.Client, &TSvdrpClient::reply, &s, [&s] { s.Client.Disconnect(); });
    s.Client.Connect(u"127.0.0.1"_s, peer.Port());
    QVERIFY(SvdrpWaitUntil([&] { return s.Disconnected > 0; }, 5000));
    QTest::qWait(50);
    QCOMPARE(s.Replies.size(), 1);
    QCOMPARE(s.Disconnected, 1);
    QVERIFY(s.Errors.isEmpty());
}

void TestSvdrpSocket::waitKeepsEventsFlowing()
{
    // The answer arrives while the caller waits: the wait ends with it, not at its limit.
    TPeer peer([](QTcpSocket *c) {
        c->write(Greeting);
        QTimer::singleShot(200, c, [c] { c->write("250 7 News;Tessaly:1\r\n"); });
    });
    TSvdrpSession s;
    QElapsedTimer clock;
    clock.start();
    s.Client.Connect(u"127.0.0.1"_s, peer.Port());
    QVERIFY(SvdrpWaitUntil([&] { return !s.Replies.isEmpty(); }, 5000));
    QVERIFY(clock.elapsed() < 2000);

    // No answer at all: the wait gives up at its limit.
    clock.restart();
    QVERIFY(!SvdrpWaitUntil([] { return false; }, 300));
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(clock.elapsed() < 2000);
}

QTEST_GUILESS_MAIN(TestSvdrpSocket)
#include "tst_svdrpsocket.moc"
