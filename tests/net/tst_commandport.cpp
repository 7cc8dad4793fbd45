// The command port under the loads of a long shift: connections that never send are
// dropped, it never holds more than its share of open files, and a burst of requests
// asks for the last name once.
#include "UCommandPort.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int kWaitMs = 10000;

std::unique_ptr<QTcpSocket> Connect(quint16 port)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, port);
    return client;
}
} // namespace

class TestCommandPort : public QObject {
    Q_OBJECT
private slots:
    void clientsAreCappedAndIdleOnesDropped()
    {
        TCommandPort port;
        port.SetLimits(3, 2000);
        QVERIFY(port.Open(0, u"127.0.0.1"_s));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 5; ++i) {
            clients.push_back(Connect(port.Port()));
            QVERIFY(clients.back()->waitForConnected(kWaitMs));
        }
        // Over the cap the port lets go at once: the kernel's queue, not the program's
        // files, holds whoever waits.
        QTRY_COMPARE_WITH_TIMEOUT(port.ClientCount(), 3, kWaitMs);
        const auto closed = [&clients] {
            return std::count_if(clients.begin(), clients.end(), [](const auto &c) {
                return c->state() == QAbstractSocket::UnconnectedState;
            });
        };
        QTRY_COMPARE_WITH_TIMEOUT(closed(), 2, kWaitMs);

        // Nobody sent anything: all go in time, and the port takes new ones again.
        QTRY_COMPARE_WITH_TIMEOUT(port.ClientCount(), 0, kWaitMs);
        for (const auto &c : clients)
            QTRY_COMPARE_WITH_TIMEOUT(c->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QSignalSpy names(&port, &TCommandPort::channelRequested);
        auto late = Connect(port.Port());
        QVERIFY(late->waitForConnected(kWaitMs));
        late->write("News 24\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(names.count(), 1, kWaitMs);
        QCOMPARE(names.first().first().toString(), u"News 24"_s);
    }

    void aBurstAsksOnceForTheLastName()
    {
        TCommandPort port;
        QVERIFY(port.Open(0, u"127.0.0.1"_s));
        QSignalSpy names(&port, &TCommandPort::channelRequested);
        // 30 controllers ask one after the other before the window gets to them; the
        // last asks for another channel.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 30; ++i) {
            clients.push_back(Connect(port.Port()));
            QVERIFY(clients.back()->waitForConnected(kWaitMs));
            clients.back()->write(i + 1 < 30 ? "Channel One\r\n" : "News 24\r\n");
            QVERIFY(clients.back()->waitForBytesWritten(kWaitMs));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!names.isEmpty() && names.last().first().toString() == u"News 24"_s, kWaitMs);
        QCOMPARE(names.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCommandPort)
#include "tst_commandport.moc"
