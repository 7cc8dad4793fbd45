// The "SQL Server" provider up to the login: the connection string, what the FreeTDS
// driver really sends to a server, and that a dead or silent server cannot hang Init.
#include "UDMCommon.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A loopback listener that speaks just enough TDS to receive a LOGIN7 message and read
// the user name, password and database out of it; then it closes the connection. In
// silent mode it accepts and never answers.
class TFakeTdsServer {
public:
    struct TLogin {
        QString UserName, Password, DataBase;
    };

    explicit TFakeTdsServer(bool silent = false)
        : FSilent(silent)
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Binding to a zeroed address with port 0 lets the kernel choose a free loopback port, and
        // getsockname reads the chosen port back. If any step fails, FPort stays 0 and no thread
        // starts, which is why every test first checks port() > 0.
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(FListener, 8) != 0
            || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        FPort = ntohs(address.sin_port);
        // The thread shares FStop, FConnections and FLogins with the test thread. Those reads go
        // through atomics or FMutex.
        FThread = std::thread([this] { Serve(); });
    }

    ~TFakeTdsServer()
    {
        // FStop must be set before the join: Serve and every read poll in 50 ms slices and return
        // once they see it. Closing the listener only after the join keeps the thread from ever
        // using a closed descriptor.
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FListener >= 0)
            ::close(FListener);
    }

    int port() const { return FPort; }
    int connections() const { return FConnections; }
    QList<TLogin> logins() const
    {
        std::lock_guard lock(FMutex);
        return FLogins;
    }

private:
    // Polls in 50 ms slices instead of blocking, so a stop request is noticed within about 50 ms.
    // It returns false on stop or a poll error; timeouts just loop.
    static bool WaitReadable(int fd, const std::atomic<bool> &stop)
    {
        pollfd p{fd, POLLIN, 0};
        while (!stop) {
            const int r = ::poll(&p, 1, 50);
            if (r > 0)
                return true;
            if (r < 0)
                return false;
        }
        return false;
    }

    // Loops because recv may return fewer bytes than asked. A closed peer (0) or an error ends the
    // read with false, and so does a stop.
    bool ReadExactly(int fd, char *buffer, size_t size)
    {
        while (size > 0) {
            if (!WaitReadable(fd, FStop))
                return false;
            const ssize_t n = ::recv(fd, buffer, size, 0);
            if (n <= 0)
                return false;
            buffer += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // One TDS message (possibly several packets); its type in type.
    bool ReadMessage(int fd, int &type, QByteArray &body)
    {
        // A TDS message may span several packets, so each packet's payload is appended to body
        // until a packet marks the end.
        body.clear();
        for (;;) {
            char header[8];
            if (!ReadExactly(fd, header, sizeof header))
                return false;
            type = static_cast<unsigned char>(header[0]);
            // The packet length is big-endian and includes the 8-byte header. For example, bytes
            // 0x00 and 0x1a give 26, so 18 payload bytes follow; a length below 8 cannot be valid
            // and ends the read.
            const int length = (static_cast<unsigned char>(header[2]) << 8)
                | static_cast<unsigned char>(header[3]);
            if (length < 8)
                return false;
            QByteArray part(length - 8, '\0');
            if (!ReadExactly(fd, part.data(), static_cast<size_t>(part.size())))
                return false;
            body += part;
            // Status bit 0x01 marks the last packet of the message.
            if (header[1] & 0x01)
                return true;
        }
    }

    static void SendPreloginReply(int fd)
    {
        // VERSION at 11 (6 bytes), ENCRYPTION at 17 (1 byte: not supported), terminator.
        const unsigned char payload[] = {0x00, 0x00, 11, 0x00, 6, 0x01, 0x00, 17, 0x00, 1,
                                         0xff, 15,   0,  0,    0, 0,    0,    0x02};
        QByteArray packet;
        packet += char(0x04);
        packet += char(0x01);
        // The payload is 18 bytes, so the length is 26 and is written big-endian as 0x00, 0x1a.
        // This matches how ReadMessage decodes headers.
        const int length = 8 + int(sizeof payload);
        packet += char(length >> 8);
        packet += char(length & 0xff);
        packet += QByteArray("\x00\x00\x01\x00", 4);
        packet += QByteArray(reinterpret_cast<const char *>(payload), sizeof payload);
        (void)!::send(fd, packet.constData(), static_cast<size_t>(packet.size()), MSG_NOSIGNAL);
    }

    static QString Field(const QByteArray &login, int index, bool password = false)
    {
        // In a LOGIN7 body, offset/length pairs of 4 bytes each start at byte 36. Index 1 reads
        // the pair at 40 (user name), 2 reads the one at 44 (password), and 8 reads the one at 68
        // (database). A body too short for the pair yields an empty string.
        const int at = 36 + 4 * index;
        if (login.size() < at + 4)
            return {};
        const auto u16 = [&](int i) {
            return static_cast<unsigned char>(login[i]) | (static_cast<unsigned char>(login[i + 1]) << 8);
        };
        const int offset = u16(at);
        const int chars = u16(at + 2);
        // Offsets count from the start of the LOGIN7 data, and lengths count UTF-16 characters,
        // hence twice as many bytes.
        QByteArray bytes = login.mid(offset, 2 * chars);
        if (password) {
            for (char &c : bytes) {
                // Undoes the TDS password scrambling by XOR with 0xa5 and then a nibble swap. For
                // example, 0x33 becomes 0x96 after the XOR and 0x69 after the swap.
                const unsigned char b = static_cast<unsigned char>(c) ^ 0xa5;
                c = static_cast<char>(((b & 0x0f) << 4) | (b >> 4));
            }
        }
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                  bytes.size() / 2);
    }

    void Serve()
    {
        while (!FStop) {
            if (!WaitReadable(FListener, FStop))
                return;
            // Connections are handled one at a time on this thread, and each is closed before the
            // next accept.
            const int fd = ::accept(FListener, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++FConnections;
            int type = 0;
            QByteArray body;
            // Silent mode drains whatever the client sends and never replies, until the client
            // gives up or the server stops. The client is left waiting for the pre-login answer.
            if (FSilent) {
                while (!FStop && ReadMessage(fd, type, body)) {
                }
            } else if (ReadMessage(fd, type, body)) {
                // 0x12 is a PRELOGIN message, which needs the reply before the client will send
                // LOGIN7 (type 0x10). A client that skips PRELOGIN is also accepted.
                if (type == 0x12) {
                    SendPreloginReply(fd);
                    // A failed second read resets type, so a partly read message whose header said
                    // LOGIN7 is never recorded.
                    if (!ReadMessage(fd, type, body))
                        type = 0;
                }
                if (type == 0x10) {
                    std::lock_guard lock(FMutex);
                    // The connection is closed straight after the login is recorded, so the
                    // client's Init can only fail.
                    FLogins.append({Field(body, 1), Field(body, 2, true), Field(body, 8)});
                }
            }
            ::close(fd);
        }
    }

    bool FSilent;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    // Atomic because connections() is read from the test thread while Serve increments it.
    std::atomic<int> FConnections{0};
    // Mutable so the const logins() can lock it; it guards FLogins only.
    mutable std::mutex FMutex;
    QList<TLogin> FLogins;
    std::thread FThread;
};

// No database is set here, yet the tests still expect the server to see Dozazidir.
TConnectionSettings SqlServerAt(int port, const QString &userName, const QString &password)
{
    TConnectionSettings settings;
    settings.ProviderName = u"SQL Server"_s;
    settings.Server = u"127.0.0.1"_s;
    settings.Port = port;
    settings.UserName = userName;
    settings.Password = password;
    return settings;
}

} // namespace

class TestSqlServer : public QObject {
    Q_OBJECT
private slots:
    void connectionString_data();
    void connectionString();
    void credentialsReachTheServerUnchanged_data();
    void credentialsReachTheServerUnchanged();
    void bracesCannotAddAttributes_data();
    void bracesCannotAddAttributes();
    void closedPortFailsAtOnce();
    void silentServerTimesOut();
};

void TestSqlServer::connectionString_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");

    // The expected strings show the rules checked. Port is left out when it is 0. A value holding
    // ";" is wrapped in braces and a "}" inside it is doubled. An empty expected string means the
    // call must refuse to build any string.
    QTest::newRow("plain") << u"db.example"_s << 1433 << u"86420975"_s
        << u"Driver={FreeTDS};Server=db.example;Port=1433;Database=Dozazidir;UID=vaz;PWD=86420975;TDS_Version=7.4;"_s;
    QTest::newRow("port 0 is the driver's default") << u"db.example"_s << 0 << u"pw"_s
        << u"Driver={FreeTDS};Server=db.example;Database=Dozazidir;UID=vaz;PWD=pw;TDS_Version=7.4;"_s;
    QTest::newRow("semicolon") << u"db"_s << 0 << u"a;Port=1"_s
        << u"Driver={FreeTDS};Server=db;Database=Dozazidir;UID=vaz;PWD={a;Port=1};TDS_Version=7.4;"_s;
    QTest::newRow("closing brace doubled") << u"db"_s << 0 << u"a}b"_s
        << u"Driver={FreeTDS};Server=db;Database=Dozazidir;UID=vaz;PWD={a}}b};TDS_Version=7.4;"_s;
    // Braced, this would read "{x}}};UID=sa}". The test requires an empty result instead, so a
    // brace followed by a semicolon is refused outright.
    QTest::newRow("brace then semicolon cannot be written") << u"db"_s << 0 << u"x};UID=sa"_s
        << QString();
    QTest::newRow("leading blank kept") << u"db"_s << 0 << u" pw"_s
        << u"Driver={FreeTDS};Server=db;Database=Dozazidir;UID=vaz;PWD={ pw};TDS_Version=7.4;"_s;
    // The backslash of a named instance passes through unchanged.
    QTest::newRow("instance name") << u"db\\SQLEXPRESS"_s << 0 << u"pw"_s
        << u"Driver={FreeTDS};Server=db\\SQLEXPRESS;Database=Dozazidir;UID=vaz;PWD=pw;TDS_Version=7.4;"_s;
}

void TestSqlServer::connectionString()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(TDMCommon::SqlServerConnectionString(server, port, u"Dozazidir"_s, u"vaz"_s, password),
             expected);
}

void TestSqlServer::credentialsReachTheServerUnchanged_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << u"vaz"_s << u"86420975"_s;
    // Each row holds characters that mean something in a connection string: ";", "=", "{", blanks,
    // and non-ASCII text. All must arrive at the server byte for byte.
    QTest::newRow("semicolon and attribute") << u"vaz"_s << u"a;Database=evil;UID=sa"_s;
    QTest::newRow("opening brace") << u"{vaz"_s << u"{x;y"_s;
    QTest::newRow("equals and blanks") << u"v z"_s << u" p=q "_s;
    QTest::newRow("non-ASCII") << u"vaz"_s << u"رمز-ü"_s;
}

void TestSqlServer::credentialsReachTheServerUnchanged()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);

    TFakeTdsServer server;
    QVERIFY(server.port() > 0);
    TDMCommon dm;
    // Init must fail because the fake server closes after reading LOGIN7. The login it captured is
    // still compared.
    QVERIFY(!dm.Init(SqlServerAt(server.port(), userName, password)));
    const auto logins = server.logins();
    // Exactly one login; a second would mean the driver retried the login.
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].UserName, userName);
    QCOMPARE(logins[0].Password, password);
    QCOMPARE(logins[0].DataBase, u"Dozazidir"_s);
}

void TestSqlServer::bracesCannotAddAttributes_data()
{
    // How a driver reads a doubled "}" differs between FreeTDS versions; whatever it
    // makes of the password, the user name and database must stay ours.
    QTest::addColumn<QString>("password");
    QTest::newRow("brace inside") << u"a}b"_s;
    QTest::newRow("brace at the end") << u"ab}"_s;
    QTest::newRow("doubled brace and attribute") << u"x}};Database=evil;UID=sa"_s;
    QTest::newRow("brace, semicolon, attribute") << u"x};Database=evil;UID=sa"_s;
}

void TestSqlServer::bracesCannotAddAttributes()
{
    QFETCH(QString, password);

    TFakeTdsServer server;
    QVERIFY(server.port() > 0);
    TDMCommon dm;
    QVERIFY(!dm.Init(SqlServerAt(server.port(), u"vaz"_s, password)));
    // The loop may run zero times. For the last row, SqlServerConnectionString refuses the
    // password, so no login may ever reach the server.
    for (const auto &login : server.logins()) {
        QCOMPARE(login.UserName, u"vaz"_s);
        QCOMPARE(login.DataBase, u"Dozazidir"_s);
    }
}

void TestSqlServer::closedPortFailsAtOnce()
{
    // Listening and then closing borrows a loopback port that nothing is listening on, so the
    // connect is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();

    QElapsedTimer timer;
    timer.start();
    TDMCommon dm;
    QVERIFY(!dm.Init(SqlServerAt(port, u"vaz"_s, u"pw"_s)));
    QVERIFY(!dm.connected());
    // Refused at once, well before the ten-second login time-out.
    QVERIFY2(timer.elapsed() < 9000, qPrintable(QString::number(timer.elapsed())));
}

void TestSqlServer::silentServerTimesOut()
{
    // A server that accepts and never answers would block the driver for ever without
    // the login time-out.
    TFakeTdsServer server(true);
    QVERIFY(server.port() > 0);
    QElapsedTimer timer;
    timer.start();
    TDMCommon dm;
    QVERIFY(!dm.Init(SqlServerAt(server.port(), u"vaz"_s, u"pw"_s)));
    // At least one accepted connection shows the driver reached the server, so the elapsed time
    // was spent waiting on it rather than failing earlier.
    QVERIFY(server.connections() >= 1);
    // A bound of 60 s tolerates slow machines while still catching a driver that never gives up.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestSqlServer)
#include "tst_sqlserver.moc"
