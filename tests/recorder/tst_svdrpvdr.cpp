// The client against a real VDR started by the `vdr` test fixture (see tests/fixtures/vdr.sh).
#include "SvdrpSession.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSvdrpVdr : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void greetingAndChannels();
    void noTimers();
    void createAndSwitch();
    void deleteKeepsIds();
    void missingChannelWait();

private:
    // The timers the recorder holds now, in its order.
    QList<TSvdrpTimer> ListTimers();
    TSvdrpTimer NewTimer(const QString &day, const QString &start, const QString &stop);

    QHash<QString, QString> FEnv;
    QString FHost;
    int FPort = 0;
    std::unique_ptr<TSvdrpSession> FSession;
};

void TestSvdrpVdr::initTestCase()
{
    QFile file(qEnvironmentVariable("TESSALY_VDR_ENV"));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the vdr fixture wrote no env file");
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            FEnv.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    FHost = FEnv.value(u"TESSALY_VDR_HOST"_s);
    FPort = FEnv.value(u"TESSALY_VDR_PORT"_s).toInt();
    QVERIFY(FPort > 0);
}

void TestSvdrpVdr::init()
{
    FSession = std::make_unique<TSvdrpSession>();
    FSession->Client.Connect(FHost, FPort);
    QVERIFY(SvdrpWaitUntil([this] { return !FSession->Greeting.isEmpty(); }, 5000));
    // Each case starts with no timers on the recorder.
    for (const TSvdrpTimer &t : ListTimers()) {
        const QList<TSvdrpReply> r = FSession->Ask(SvdrpDeleteTimer(t.Id));
        QVERIFY(!r.isEmpty());
        QCOMPARE(r.last().Code, 250);
    }
    QVERIFY(ListTimers().isEmpty());
}

void TestSvdrpVdr::cleanup()
{
    FSession.reset();
}

QList<TSvdrpTimer> TestSvdrpVdr::ListTimers()
{
    QList<TSvdrpTimer> timers;
    const QList<TSvdrpReply> replies = FSession->Ask(SvdrpListTimers());
    if (replies.isEmpty() || replies.last().Code != 250)
        return timers;
    for (const TSvdrpReply &r : replies)
        if (const std::optional<TSvdrpTimer> t = ParseTimerLine(r.Text))
            timers.append(*t);
    return timers;
}

TSvdrpTimer TestSvdrpVdr::NewTimer(const QString &day, const QString &start, const QString &stop)
{
    const QList<TSvdrpReply> r = FSession->Ask(SvdrpNewTimer(u"7"_s, day, start, stop, u"News"_s));
    if (r.size() != 1 || r[0].Code != 250)
        return {};
    return ParseTimerLine(r[0].Text).value_or(TSvdrpTimer{});
}

void TestSvdrpVdr::greetingAndChannels()
{
    QVERIFY(FSession->Greeting.contains(u"SVDRP"_s));
    QVERIFY(FSession->Greeting.endsWith(u"UTF-8"_s));

    QList<TSvdrpReply> r = FSession->Ask(SvdrpListChannel(u"7"_s));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].Code, 250);
    const std::optional<TSvdrpChannel> channel = ParseChannelLine(r[0].Text);
    QVERIFY(channel);
    QCOMPARE(channel->Number, 7);
    QCOMPARE(channel->Name, u"News"_s);

    r = FSession->Ask(SvdrpListChannel(u"5"_s));
    QCOMPARE(r.size(), 1);
    QVERIFY(!ParseChannelLine(r[0].Text));
    QVERIFY(SvdrpIsFailure(r[0]));
    QCOMPARE(SvdrpStatusText(r[0]), u"501 Channel \"5\" not defined"_s);
}

void TestSvdrpVdr::noTimers()
{
    const QList<TSvdrpReply> r = FSession->Ask(SvdrpListTimers());
    QCOMPARE(r.size(), 1);
    QCOMPARE(SvdrpStatusText(r[0]), u"550 No timers defined"_s);
    QVERIFY(!ParseTimerLine(r[0].Text));
}

void TestSvdrpVdr::createAndSwitch()
{
    // A past date would be accepted and then removed by the recorder within seconds.
    const QString day = QDate::currentDate().addDays(400).toString(u"yyyy-MM-dd"_s);
    const TSvdrpTimer once = NewTimer(day, u"2200"_s, u"2300"_s);
    QVERIFY(once.Id > 0);
    QCOMPARE(once.Day, day);
    QVERIFY(once.Active());
    // The echo names the channel by its ID, not by the number that was sent.
    QVERIFY(once.Channel != u"7"_s);
    const TSvdrpTimer weekly = NewTimer(u"M-W-F--"_s, u"0800"_s, u"0900"_s);
    QVERIFY(weekly.Id > once.Id);

    QList<TSvdrpTimer> list = ListTimers();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].Id, once.Id);
    QCOMPARE(list[0].Channel, u"7"_s);
    QCOMPARE(list[0].Start, u"2200"_s);
    QCOMPARE(list[0].File, u"News"_s);
    QCOMPARE(list[0].Priority, 99);
    QCOMPARE(list[1].Day, u"M-W-F--"_s);

    // Off and on again through UPDT with the listed settings: the same timer changes.
    QList<TSvdrpReply> r = FSession->Ask(SvdrpUpdateTimer(list[1], false));
    QCOMPARE(r.size(), 1);
    std::optional<TSvdrpTimer> echo = ParseTimerLine(r[0].Text);
    QVERIFY(echo);
    QCOMPARE(echo->Id, weekly.Id);
    QVERIFY(!echo->Active());
    list = ListTimers();
    QCOMPARE(list.size(), 2);
    QVERIFY(list[0].Active());
    QVERIFY(!list[1].Active());

    // The echo's settings (channel ID) serve as well.
    r = FSession->Ask(SvdrpUpdateTimer(*echo, true));
    QCOMPARE(r.size(), 1);
    QCOMPARE(ParseTimerLine(r[0].Text)->Id, weekly.Id);
    list = ListTimers();
    QCOMPARE(list.size(), 2);
    QVERIFY(list[1].Active());

    r = FSession->Ask(SvdrpModifyTimer(once.Id, false));
    QCOMPARE(r.size(), 1);
    QVERIFY(!ParseTimerLine(r[0].Text)->Active());
    QVERIFY(!ListTimers()[0].Active());
    r = FSession->Ask(SvdrpModifyTimer(once.Id, true));
    QVERIFY(ParseTimerLine(r[0].Text)->Active());
    QVERIFY(ListTimers()[0].Active());
}

void TestSvdrpVdr::deleteKeepsIds()
{
    const QString day = QDate::currentDate().addDays(400).toString(u"yyyy-MM-dd"_s);
    QList<int> ids;
    for (int i = 0; i < 4; ++i) {
        const TSvdrpTimer t = NewTimer(day, u"%1000"_s.arg(i + 1, 2, 10, QChar(u'0')), u"%1300"_s.arg(i + 1, 2, 10, QChar(u'0')));
        QVERIFY(t.Id > 0);
        ids.append(t.Id);
    }
    const int third = ids[2];
    QVERIFY(!FSession->Ask(SvdrpModifyTimer(third, false)).isEmpty());

    QList<TSvdrpReply> r = FSession->Ask(SvdrpDeleteTimer(third));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].Code, 250);
    QCOMPARE(ParseDeletedLine(r[0].Text), std::optional<int>(third));

    // The others keep their numbers: renumbering them here would aim a later delete at
    // the wrong timer.
    ids.removeAt(2);
    QList<int> listed;
    for (const TSvdrpTimer &t : ListTimers())
        listed.append(t.Id);
    QCOMPARE(listed, ids);

    r = FSession->Ask(SvdrpDeleteTimer(third));
    QCOMPARE(r.size(), 1);
    QVERIFY(SvdrpIsFailure(r[0]));
    QVERIFY(!ParseDeletedLine(r[0].Text));
    QCOMPARE(SvdrpStatusText(r[0]), u"501 Timer \"%1\" not defined"_s.arg(third));

    // A new timer takes the next number, not the freed one.
    const TSvdrpTimer next = NewTimer(day, u"2000"_s, u"2100"_s);
    QVERIFY(next.Id > ids.last());
}

void TestSvdrpVdr::missingChannelWait()
{
    // How the timer window waits for the channel name after connecting: the refusal arrives
    // during the wait, the name never does, and the wait ends at its 5 seconds.
    TSvdrpSession s;
    QString name;
    connect(&s.Client, &TSvdrpClient::connected, &s, [&s] { s.Client.Send(SvdrpListChannel(u"5"_s)); });
    connect(&s.Client, &TSvdrpClient::reply, &s, [&name](const TSvdrpReply &r) {
        if (const std::optional<TSvdrpChannel> c = ParseChannelLine(r.Text))
            name = c->Name;
    });
    QElapsedTimer clock;
    clock.start();
    s.Client.Connect(FHost, FPort);
    QVERIFY(!SvdrpWaitUntil([&name] { return !name.isEmpty(); }, 5000));
    QVERIFY(clock.elapsed() >= 5000);
    QVERIFY(clock.elapsed() < 7000);
    QCOMPARE(s.Replies.size(), 1);
    QCOMPARE(SvdrpStatusText(s.Replies[0]), u"501 Channel \"5\" not defined"_s);

    // An existing channel ends the wait as soon as its line arrives.
    s.Client.Disconnect();
    connect(&s.Client, &TSvdrpClient::connected, &s, [&s] { s.Client.Send(SvdrpListChannel(u"7"_s)); });
    clock.restart();
    s.Client.Connect(FHost, FPort);
    QVERIFY(SvdrpWaitUntil([&name] { return !name.isEmpty(); }, 5000));
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(name, u"News"_s);
}

QTEST_GUILESS_MAIN(TestSvdrpVdr)
#include "tst_svdrpvdr.moc"
