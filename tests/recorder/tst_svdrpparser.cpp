// The SVDRP parsing and command texts, fed bytes without a socket.
#include "USVDRPClient.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "250-text" form, so a table can compare whole replies at once.
QStringList Render(const QList<TSvdrpReply> &replies)
{
    // Each reply becomes its code, then a space when Last is set or a dash when more lines follow,
    // then its text. An empty text keeps the trailing space, which is why the "code alone" row
    // expects "250 ".
    QStringList out;
    for (const TSvdrpReply &r : replies)
        out << u"%1%2%3"_s.arg(r.Code).arg(r.Last ? u" "_s : u"-"_s).arg(r.Text);
    return out;
}

} // namespace

// Each data/test slot pair runs a table through one parser or free function with no socket. Bytes
// go straight into TSvdrpParser::Feed, and the text helpers get plain strings.
class TestSvdrpParser : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void endlessLine();
    void encoding();
    void timerLine_data();
    void timerLine();
    void channelLine_data();
    void channelLine();
    void deletedLine_data();
    void deletedLine();
    void commands();
    void statusText_data();
    void statusText();
    void endpoint_data();
    void endpoint();
};

void TestSvdrpParser::replies_data()
{
    // Columns: the chunks fed in order, the rendered replies expected from all of them together,
    // whether the parser ends up failed, and how many bytes it still holds without a line end.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("pending");

    const QByteArray greeting = "220 vm SVDRP VideoDiskRecorder 2.6.0; Sun Dec 13 11:13:48 2026; UTF-8\r\n";
    const QString greetingText = u"220 vm SVDRP VideoDiskRecorder 2.6.0; Sun Dec 13 11:13:48 2026; UTF-8"_s;
    // A greeting comes back as an ordinary final reply with code 220.
    QTest::newRow("greeting") << QList<QByteArray>{greeting} << QStringList{greetingText} << false << 0;
    QTest::newRow("timer list") << QList<QByteArray>{
        "250-1 1:7:2027-03-21:2200:2300:99:99:News:\r\n250 2 1:7:M-W-F--:0800:0900:99:99:News:\r\n"}
        << QStringList{u"250-1 1:7:2027-03-21:2200:2300:99:99:News:"_s,
                       u"250 2 1:7:M-W-F--:0800:0900:99:99:News:"_s} << false << 0;
    QTest::newRow("LF only") << QList<QByteArray>{"550 No timers defined\n"}
        << QStringList{u"550 No timers defined"_s} << false << 0;
    // A bare code with no separator and no text still counts as a final reply, with empty text.
    QTest::newRow("code alone") << QList<QByteArray>{"250\r\n"} << QStringList{u"250 "_s} << false << 0;
    // Empty lines, CRLF or LF, yield no reply and do not fail the parser.
    QTest::newRow("blank lines skipped") << QList<QByteArray>{"\r\n\n250 ok\r\n"}
        << QStringList{u"250 ok"_s} << false << 0;

    // The same reply in pieces: nothing until its line end, the rest kept for later.
    QList<QByteArray> bytewise;
    for (char c : QByteArray("250 7 News;Tessaly:11000\r\n250-1 1:7"))
        bytewise << QByteArray(1, c);
    // The pending 9 is the length of "250-1 1:7", the unfinished second line still buffered after
    // the first reply was delivered.
    QTest::newRow("byte by byte, partial last line kept") << bytewise
        << QStringList{u"250 7 News;Tessaly:11000"_s} << false << 9;
    // A CR ending one chunk and the LF starting the next close a single line, with no empty line
    // between them.
    QTest::newRow("CR and LF split") << QList<QByteArray>{"501 Timer \"3\" not defined\r", "\n250 Timer", " \"3\" deleted\r\n"}
        << QStringList{u"501 Timer \"3\" not defined"_s, u"250 Timer \"3\" deleted"_s} << false << 0;

    // Anything that is not a reply means the peer does not speak SVDRP.
    QTest::newRow("garbage") << QList<QByteArray>{"250 ok\r\nHTTP/1.1 200 OK\r\n250 later\r\n"}
        << QStringList{u"250 ok"_s} << true << 0;
    // A line of non-text bytes fails the parser at once and yields nothing.
    QTest::newRow("binary") << QList<QByteArray>{QByteArray("\x00\x01\xff\r\n", 5)} << QStringList{} << true << 0;
    // The code must be three digits, and the character after it must be a space or a dash, as the
    // next row shows.
    QTest::newRow("two digits") << QList<QByteArray>{"25 x\r\n"} << QStringList{} << true << 0;
    QTest::newRow("bad separator") << QList<QByteArray>{"250:x\r\n"} << QStringList{} << true << 0;
    // Once the parser has failed it drops later input too: the valid "250 ok" in the second chunk
    // gives nothing, and pending stays 0.
    QTest::newRow("nothing after a failure") << QList<QByteArray>{"xx\r\n", "250 ok\r\n"}
        << QStringList{} << true << 0;
}

void TestSvdrpParser::replies()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, expected);
    QFETCH(bool, failed);
    QFETCH(int, pending);

    // Each row gets a fresh parser, so no failure or buffered bytes carry over between rows.
    TSvdrpParser parser;
    QList<TSvdrpReply> got;
    for (const QByteArray &piece : pieces)
        got += parser.Feed(piece);
    QCOMPARE(Render(got), expected);
    QCOMPARE(parser.Failed(), failed);
    QCOMPARE(parser.PendingSize(), pending);
}

void TestSvdrpParser::endlessLine()
{
    // A line of exactly the limit is fine, split or whole.
    const QByteArray longest = "250 " + QByteArray(TSvdrpParser::MaxLineLength - 4, 'x');
    // The first 5000 bytes hold no line end, so nothing comes out. The rest plus LF completes a
    // line of exactly MaxLineLength bytes before the LF, and that line must pass.
    TSvdrpParser ok;
    QCOMPARE(ok.Feed(longest.left(5000)).size(), 0);
    QCOMPARE(ok.Feed(longest.mid(5000) + "\n").size(), 1);
    QVERIFY(!ok.Failed());

    // A peer that never ends its line: the buffer stops growing and the parser fails.
    TSvdrpParser endless;
    const QByteArray chunk(1000, 'y');
    int fed = 0;
    // The cap of 100 chunks keeps a parser that never fails from hanging the test.
    while (!endless.Failed() && fed < 100) {
        QCOMPARE(endless.Feed(chunk).size(), 0);
        ++fed;
        // PendingSize never exceeds MaxLineLength, even on the feed that fails.
        QVERIFY(endless.PendingSize() <= TSvdrpParser::MaxLineLength);
    }
    QVERIFY(endless.Failed());
    // After eight 1000-byte chunks the 8000 pending bytes are still within MaxLineLength, and the
    // ninth takes them past it. This pins the limit between 8000 and 8999.
    QCOMPARE(fed, 9);
    // On failure the buffered bytes are dropped.
    QCOMPARE(endless.PendingSize(), 0);

    // Too long even when the end arrives in the same chunk.
    TSvdrpParser oneChunk;
    // The line is MaxLineLength plus four bytes before its CRLF, so the length check also applies
    // to a complete line, not only to an unfinished one.
    QCOMPARE(oneChunk.Feed("250 " + QByteArray(TSvdrpParser::MaxLineLength, 'z') + "\r\n").size(), 0);
    QVERIFY(oneChunk.Failed());

    // Reset clears the failed state, so the same parser accepts replies again.
    oneChunk.Reset();
    QCOMPARE(Render(oneChunk.Feed("250 again\r\n")), QStringList{u"250 again"_s});
}

void TestSvdrpParser::encoding()
{
    // "Sport 3" in Persian, UTF-8, split inside a character.
    const QString name = u"\u0648\u0631\u0632\u0634 3"_s;
    const QByteArray utf8 = "250 9 " + name.toUtf8() + ":1\r\n";
    TSvdrpParser parser;
    // The first 7 bytes are "250 9 " plus the first byte of a two-byte character, so decoding has
    // to wait for the whole line rather than work chunk by chunk.
    QList<TSvdrpReply> got = parser.Feed(utf8.left(7));
    got += parser.Feed(utf8.mid(7));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].Text, u"9 "_s + name + u":1"_s);

    TSvdrpParser latin;
    // Without SetEncoding the parser decodes UTF-8, as the first case shows. With Latin1, the
    // single byte \xfc becomes U+00FC.
    latin.SetEncoding(QStringConverter::Latin1);
    got = latin.Feed("250 9 Z\xfcrich:1\r\n");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].Text, u"9 Z\u00fcrich:1"_s);
}

// Columns: each field ParseTimerLine should fill, plus the Active and Recording answers derived
// from the flags.
void TestSvdrpParser::timerLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("aux");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("recording");

    QTest::newRow("one-time") << u"1 1:7:2027-03-21:2200:2300:99:99:News:"_s << true
        << 1 << 1 << u"7"_s << u"2027-03-21"_s << u"2200"_s << u"2300"_s << u"News"_s << QString() << true << false;
    QTest::newRow("weekly inactive") << u"12 0:7:M-W-F--:0800:0900:50:40:News:"_s << true
        << 12 << 0 << u"7"_s << u"M-W-F--"_s << u"0800"_s << u"0900"_s << u"News"_s << QString() << false << false;
    // Flags 9 reads as both active and recording, while flags 1 is active only and flags 0 is
    // neither.
    QTest::newRow("recording") << u"3 9:9:MTWTFSS:0000:2359:99:99:Sport:"_s << true
        << 3 << 9 << u"9"_s << u"MTWTFSS"_s << u"0000"_s << u"2359"_s << u"Sport"_s << QString() << true << true;
    // The channel may be a channel ID instead of a number. Everything after the file's colon is
    // kept whole as Aux.
    QTest::newRow("echo with channel ID and aux") << u"4 1:S19.2E-1-1-1007-2:-----SS:1900:1930:99:99:News~Evening:<epgsearch>x</epgsearch>"_s
        << true << 4 << 1 << u"S19.2E-1-1-1007-2"_s << u"-----SS"_s << u"1900"_s << u"1930"_s
        << u"News~Evening"_s << u"<epgsearch>x</epgsearch>"_s << true << false;
    // Leading and trailing blanks are ignored.
    QTest::newRow("blanks around") << u"  5 1:7:2027-03-21:2200:2300:99:99:News:  "_s << true
        << 5 << 1 << u"7"_s << u"2027-03-21"_s << u"2200"_s << u"2300"_s << u"News"_s << QString() << true << false;

    // Invalid rows fill every other column with empty values, which timerLine never reads because
    // it returns early.
    const auto bad = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << false << 0 << 0 << QString() << QString() << QString()
                            << QString() << QString() << QString() << false << false;
    };
    bad("no timers", u"No timers defined"_s);
    // A channel line also starts with a number and a space, yet it must not pass as a timer.
    bad("channel line", u"7 News;Tessaly:11000:H:S19.2E:27500:0:0:0:0:1007:1:1:2"_s);
    bad("deletion", u"Timer \"3\" deleted"_s);
    bad("too few fields", u"1 1:7:2027-03-21:2200:2300:99"_s);
    bad("id not a number", u"x 1:7:2027-03-21:2200:2300:99:99:News:"_s);
    bad("flags not a number", u"1 a:7:2027-03-21:2200:2300:99:99:News:"_s);
    // A start of "22" is not four digits, so the whole line is rejected.
    bad("start not HHMM", u"1 1:7:2027-03-21:22:2300:99:99:News:"_s);
    bad("empty", QString());
}

void TestSvdrpParser::timerLine()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<TSvdrpTimer> timer = ParseTimerLine(text);
    QCOMPARE(timer.has_value(), valid);
    if (!valid)
        return;
    // Only valid rows reach the field checks. The final check rebuilds the settings: for "1
    // 1:7:2027-03-21:2200:2300:99:99:News:" it drops "1 ", and the remaining "1:7:...:News:" must
    // equal the flags, a colon and SettingsWithoutFlags.
    QTEST(timer->Id, "id");
    QTEST(timer->Flags, "flags");
    QTEST(timer->Channel, "channel");
    QTEST(timer->Day, "day");
    QTEST(timer->Start, "start");
    QTEST(timer->Stop, "stop");
    QTEST(timer->File, "file");
    QTEST(timer->Aux, "aux");
    QTEST(timer->Active(), "active");
    QTEST(timer->Recording(), "recording");
    // The settings round-trip, so UPDT sends back what the recorder holds.
    QCOMPARE(u"%1:"_s.arg(timer->Flags) + timer->SettingsWithoutFlags(),
             text.trimmed().mid(text.trimmed().indexOf(u' ') + 1));
}

void TestSvdrpParser::channelLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("provider");

    // The name ends at the first ';', and the provider runs from there to the first ':'.
    QTest::newRow("with provider") << u"7 News;Tessaly:11000:H:S19.2E:27500:0:0:0:0:1007:1:1:2"_s
                                   << 7 << u"News"_s << u"Tessaly"_s;
    // With a comma in the name part, Name keeps only what comes before it.
    QTest::newRow("short name") << u"12 Sport Extra,Sport;Tessaly:1:2"_s << 12 << u"Sport Extra"_s << u"Tessaly"_s;
    // Without a ';', Provider stays empty.
    QTest::newRow("no provider") << u"9 Sport:11000"_s << 9 << u"Sport"_s << QString();
    // Number -1 marks rows ParseChannelLine must reject, since channelLine tests validity as
    // number > 0.
    QTest::newRow("not defined") << u"Channel \"5\" not defined"_s << -1 << QString() << QString();
    // A name with no ':' data after it is rejected, and so is an empty name in the next row.
    QTest::newRow("no data") << u"7 News"_s << -1 << QString() << QString();
    QTest::newRow("empty name") << u"7 ;Tessaly:1"_s << -1 << QString() << QString();
}

void TestSvdrpParser::channelLine()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    const std::optional<TSvdrpChannel> channel = ParseChannelLine(text);
    QCOMPARE(channel.has_value(), number > 0);
    if (!channel)
        return;
    QCOMPARE(channel->Number, number);
    QTEST(channel->Name, "name");
    QTEST(channel->Provider, "provider");
}

void TestSvdrpParser::deletedLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    // ParseDeletedLine accepts only the "Timer "N" deleted" form, with the quotes and a numeric N.
    QTest::newRow("deleted") << u"Timer \"3\" deleted"_s << 3;
    QTest::newRow("two digits") << u"Timer \"12\" deleted"_s << 12;
    QTest::newRow("not defined") << u"Timer \"3\" not defined"_s << -1;
    QTest::newRow("no quotes") << u"Timer 3 deleted"_s << -1;
    QTest::newRow("not a number") << u"Timer \"x\" deleted"_s << -1;
    QTest::newRow("timer line") << u"3 1:7:2027-03-21:2200:2300:99:99:News:"_s << -1;
}

void TestSvdrpParser::deletedLine()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    const std::optional<int> got = ParseDeletedLine(text);
    // value_or(-1) turns a rejected line into the table's -1.
    QCOMPARE(got.value_or(-1), id);
}

void TestSvdrpParser::commands()
{
    QCOMPARE(SvdrpListChannel(u"7"_s), u"LSTC 7"_s);
    QCOMPARE(SvdrpListTimers(), u"LSTT"_s);
    // NEWT always sends flags 1, then 99 twice, then the file followed by a colon.
    QCOMPARE(SvdrpNewTimer(u"7"_s, u"2027-03-21"_s, u"2200"_s, u"2300"_s, u"News"_s),
             u"NEWT 1:7:2027-03-21:2200:2300:99:99:News:"_s);
    QCOMPARE(SvdrpNewTimer(u"7"_s, u"M-W-F--"_s, u"0800"_s, u"0900"_s, u"News"_s),
             u"NEWT 1:7:M-W-F--:0800:0900:99:99:News:"_s);
    // Every "::" of the whole command goes, as the recorder's earlier clients sent it.
    QCOMPARE(SvdrpNewTimer(u"7"_s, u"MTWTFSS"_s, u"0800"_s, u"0900"_s, QString()),
             u"NEWT 1:7:MTWTFSS:0800:0900:99:99"_s);

    const TSvdrpTimer timer = *ParseTimerLine(u"2 1:7:M-W-F--:0800:0900:99:99:News:"_s);
    // The bool replaces the parsed flags (1 here) with 0 or 1. The settings after the flags come
    // from SettingsWithoutFlags unchanged.
    QCOMPARE(SvdrpUpdateTimer(timer, false), u"UPDT 0:7:M-W-F--:0800:0900:99:99:News:"_s);
    QCOMPARE(SvdrpUpdateTimer(timer, true), u"UPDT 1:7:M-W-F--:0800:0900:99:99:News:"_s);
    // The string form takes a whole settings text and swaps its leading flags field, 9 here, for
    // 0.
    QCOMPARE(SvdrpUpdateTimer(u"9:T-8468-2-1007:-----SS:1900:1930:99:99:News:"_s, false),
             u"UPDT 0:T-8468-2-1007:-----SS:1900:1930:99:99:News:"_s);
    // MODT takes the timer id followed by "on" or "off".
    QCOMPARE(SvdrpModifyTimer(3, false), u"MODT 3 off"_s);
    QCOMPARE(SvdrpModifyTimer(3, true), u"MODT 3 on"_s);
    QCOMPARE(SvdrpDeleteTimer(3), u"Delt 3"_s);
    QCOMPARE(SvdrpQuit(), u"QUIT"_s);
}

void TestSvdrpParser::statusText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("failure");
    // Failure rows keep their code in the status text.
    QTest::newRow("no timers") << QByteArray("550 No timers defined\r\n") << u"550 No timers defined"_s << true;
    QTest::newRow("refused") << QByteArray("501 Timer \"3\" not defined\r\n") << u"501 Timer \"3\" not defined"_s << true;
    // For this 250 reply the status text drops the code, leaving only the reply text.
    QTest::newRow("deleted") << QByteArray("250 Timer \"3\" deleted\r\n") << u"Timer \"3\" deleted"_s << false;
    // Here 221 is not a failure, yet unlike the 250 row it keeps its code in the text.
    QTest::newRow("closing") << QByteArray("221 vm closing connection\r\n") << u"221 vm closing connection"_s << false;
}

void TestSvdrpParser::statusText()
{
    QFETCH(QByteArray, line);
    TSvdrpParser parser;
    // Each line is one complete final reply, so exactly one reply comes out.
    const QList<TSvdrpReply> replies = parser.Feed(line);
    QCOMPARE(replies.size(), 1);
    QTEST(SvdrpStatusText(replies[0]), "status");
    QTEST(SvdrpIsFailure(replies[0]), "failure");
}

void TestSvdrpParser::endpoint_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("channel");
    // The expected port is 1000 below the port in the URL, and the channel is the last path
    // segment read as a number.
    QTest::newRow("loopback") << u"http://127.0.0.1:19080/7"_s << true << u"127.0.0.1"_s << 18080 << 7;
    // A trailing slash after the channel is accepted.
    QTest::newRow("name, trailing slash") << u"http://recorder1:3000/12/"_s << true << u"recorder1"_s << 2000 << 12;
    // A deeper path and another scheme still work; only the last segment gives the channel.
    QTest::newRow("deeper path") << u"udp://10.0.0.5:5001/live/9"_s << true << u"10.0.0.5"_s << 4001 << 9;
    QTest::newRow("no port") << u"http://127.0.0.1/7"_s << false << QString() << 0 << 0;
    // Port 1000 is rejected, as is a URL without any port.
    QTest::newRow("port too small") << u"http://127.0.0.1:1000/7"_s << false << QString() << 0 << 0;
    QTest::newRow("port not a number") << u"http://127.0.0.1:x/7"_s << false << QString() << 0 << 0;
    QTest::newRow("no channel") << u"http://127.0.0.1:19080/"_s << false << QString() << 0 << 0;
    QTest::newRow("channel not a number") << u"http://127.0.0.1:19080/news"_s << false << QString() << 0 << 0;
    // A plain file path yields nothing.
    QTest::newRow("a file") << u"/srv/archive/7/2027-03-21.ts"_s << false << QString() << 0 << 0;
}

void TestSvdrpParser::endpoint()
{
    QFETCH(QString, url);
    // The out values start at marker values, so the failure rows can check that host is left
    // untouched.
    QString host = u"unchanged"_s;
    int port = -1;
    int channel = -1;
    // QTEST compares the return value with the valid column before QFETCH reads that column for
    // the branch below.
    QTEST(TSvdrpClient::EndpointFromUrl(url, host, port, channel), "valid");
    QFETCH(bool, valid);
    if (!valid) {
        QCOMPARE(host, u"unchanged"_s);
        return;
    }
    QTEST(host, "host");
    QTEST(port, "port");
    QTEST(channel, "channel");
}

QTEST_GUILESS_MAIN(TestSvdrpParser)
#include "tst_svdrpparser.moc"
