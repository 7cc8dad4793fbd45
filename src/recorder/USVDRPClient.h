#pragma once
// The recorder's timer protocol (SVDRP): a pure, byte-fed reply parser, the parsing of the
// lines the viewer relies on, the command texts, and a thin socket client that only moves
// bytes. The parts without a socket are tested by feeding bytes.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringConverter>

#include <functional>
#include <optional>

class QTcpSocket;

// One reply line: "250-text" (more lines follow, Last false) or "250 text" (Last true).
// Text is everything after the separator, without the line end.
struct TSvdrpReply {
    int Code = 0;
    bool Last = true;
    QString Text;
};

// Byte-fed: lines may arrive split anywhere and end in CR LF or LF. A line that is not a
// reply (no three-digit code and "-" or " ") or an unterminated line longer than
// MaxLineLength makes the parser fail for good: the peer is not speaking SVDRP and is
// dropped, so a peer that never ends a line cannot grow memory without limit.
class TSvdrpParser {
public:
    static constexpr qsizetype MaxLineLength = 8 * 1024;

    // Replies completed by these bytes; after a failure nothing more is returned.
    QList<TSvdrpReply> Feed(const QByteArray &bytes);
    bool Failed() const { return !FError.isEmpty(); }
    QString Error() const { return FError; }
    // Bytes of an incomplete last line, kept for the next Feed.
    qsizetype PendingSize() const { return FPending.size(); }
    void Reset();
    // The recorder's greeting names UTF-8; an 8-bit recorder can be read with Latin1 or
    // System. Lines are decoded whole, so a multi-byte character is never split.
    void SetEncoding(QStringConverter::Encoding encoding) { FEncoding = encoding; }
    QStringConverter::Encoding Encoding() const { return FEncoding; }

private:
    bool TakeLine(QByteArray line, QList<TSvdrpReply> &replies);
    QByteArray FPending;
    QString FError;
    QStringConverter::Encoding FEncoding = QStringConverter::Utf8;
};

// A timer line's text (reply code and separator removed): the number, a blank, then the
// settings flags:channel:day:start:stop:priority:lifetime:file:aux
// ("1 1:7:2027-03-21:2200:2300:99:99:News:"). Channel is a number in LSTT lines and a
// channel ID ("T-8468-2-1007") in the echoes of NEWT, UPDT and MODT.
struct TSvdrpTimer {
    int Id = 0;
    int Flags = 0;
    QString Channel;
    QString Day;   // "YYYY-MM-DD" or a Monday-to-Sunday mask such as "M-W-F--"
    QString Start; // "HHMM"
    QString Stop;  // "HHMM"
    int Priority = 0;
    int Lifetime = 0;
    QString File;
    QString Aux;
    bool Active() const { return (Flags & 1) != 0; }
    bool Recording() const { return (Flags & 8) != 0; }
    // The settings as the recorder holds them, without the flags field
    // ("7:2027-03-21:2200:2300:99:99:News:").
    QString SettingsWithoutFlags() const;
};
std::optional<TSvdrpTimer> ParseTimerLine(const QString &text);

// The channel line of LSTC ("7 News;Provider:12345:..." → 7, "News"); the name is the
// channel name without the provider after ";".
struct TSvdrpChannel {
    int Number = 0;
    QString Name;
    QString Provider;
};
std::optional<TSvdrpChannel> ParseChannelLine(const QString &text);

// The deletion confirmation ("Timer \"3\" deleted" → 3).
std::optional<int> ParseDeletedLine(const QString &text);

// The greeting ("220 host SVDRP VideoDiskRecorder 2.6.0; date; UTF-8").
bool IsGreeting(const TSvdrpReply &reply);

// Command texts, without the line end (TSvdrpClient::Send adds it).
QString SvdrpListChannel(const QString &channel);   // "LSTC 7"
QString SvdrpListTimers();                          // "LSTT"
// "NEWT 1:channel:day:start:stop:99:99:file:" with every "::" then deleted.
QString SvdrpNewTimer(const QString &channel, const QString &day, const QString &start,
                      const QString &stop, const QString &file);
// "UPDT 1:..." or "UPDT 0:..." with the timer's settings: the recorder finds the timer by
// channel, day, start and stop.
QString SvdrpUpdateTimer(const TSvdrpTimer &timer, bool active);
// The same from a row's stored settings ("1:7:..."): the flags field is replaced.
QString SvdrpUpdateTimer(const QString &settings, bool active);
QString SvdrpModifyTimer(int id, bool active);      // "MODT 3 on" / "MODT 3 off"
QString SvdrpDeleteTimer(int id);                   // "Delt 3"
QString SvdrpQuit();                                // "QUIT"

// What the status line shows for a reply: the text of a 250 reply ("Timer \"3\" deleted"),
// the code and text of any other ("550 No timers defined", "501 Timer \"3\" not defined").
QString SvdrpStatusText(const TSvdrpReply &reply);
// True for replies that report a refusal or a failure (4xx, 5xx).
bool SvdrpIsFailure(const TSvdrpReply &reply);

// Runs the event loop until done() holds or timeoutMs passed; returns done(). Socket events
// keep flowing meanwhile, so a reply that done() waits for is handled inside the wait.
bool SvdrpWaitUntil(const std::function<bool()> &done, int timeoutMs);

// The connection to one recorder, on the thread that owns it (the UI thread). Connection
// failures and a misbehaving peer end in error() followed by disconnected().
class TSvdrpClient : public QObject {
    Q_OBJECT
public:
    explicit TSvdrpClient(QObject *parent = nullptr);
    ~TSvdrpClient() override;

    // A live stream URL names the recorder: its host, its port minus 1000, and the channel
    // number as the last path segment (http://127.0.0.1:19080/7 → 127.0.0.1, 18080, 7).
    static bool EndpointFromUrl(const QString &url, QString &host, int &port, int &channelNumber);

    void Connect(const QString &host, int port); // asynchronous; a previous connection is closed
    void Disconnect();                           // closes at once; emits disconnected() if it was open
    bool Send(const QString &command);           // adds LF; false when not connected or the
                                                 // command holds a line end of its own
    bool IsConnected() const;                    // connected and not failed
    bool IsConnecting() const;
    void SetEncoding(QStringConverter::Encoding encoding);

signals:
    void connected();
    void greeting(const QString &text);
    void reply(const TSvdrpReply &reply);
    void disconnected();
    void error(const QString &message);

private:
    void OnReadyRead();
    void OnDisconnected();
    void OnError();
    void Drop(const QString &message);
    void Closed(); // emits disconnected() once per Connect

    QTcpSocket *FSocket = nullptr;
    TSvdrpParser FParser;
    bool FGreeted = false;
    bool FOpen = false; // between Connect and the one disconnected() that ends it
};

Q_DECLARE_METATYPE(TSvdrpReply)
