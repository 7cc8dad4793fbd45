// The main window's player commands and its ways in from outside, on the real window: the
// command port (a table of byte chunks, many clients, a flood, a busy port, the allow
// list), dropped files, the drag-out, snapshots read back, the stream menus, Open URL,
// Copy link and Hide.
#include "TestDb.h"
#include "UAbout.h"
#include "UAnimator.h"
#include "UApplication.h"
#include "UChannelBox.h"
#include "UCommandPort.h"
#include "UDMCommon.h"
#include "UDragDrop.h"
#include "ULogin.h"
#include "MainSession.h"
#include "WindowProbe.h"
#include "UMain.h"
#include "UMainCommands.h"
#include "UMessages.h"
#include "UMpvPlayer.h"
#include "UPlayerSession.h"
#include "URegistry.h"
#include "UStyleMenu.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int kWaitMs = 30000; // the machine may be busy

struct TSession : TMainSession {
    TSession(const QString &configPath, const QString &store)
        : TMainSession(configPath, store, {u"TessalyViewer"_s})
    {
    }
};

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool RunFFmpeg(const QStringList &args)
{
    QProcess p;
    p.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Thin red text on black keeps a clear red cast through JPEG's colour subsampling.
bool IsRed(QRgb c) { return qRed(c) - std::max(qGreen(c), qBlue(c)) > 50; }

void SendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

// Drops the files on the window as the desktop would; whether the window took them.
bool Drop(QWidget *window, const QStringList &files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &f : files)
        urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

QStringList ItemTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text() + (a->isChecked() ? u"*"_s : QString());
    return texts;
}
} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FDb;
    QString FMedia;  // two audio streams and a subtitle
    QString FMedia2; // a plain one
    quint16 FPort = 0;
    QStringList FMessages;
    std::unique_ptr<TSession> FSession;

    QString WriteConfig(const QString &name, const QString &dozazIdir)
    {
        const QString path = FDir.filePath(name);
        QFile ini(path);
        if (!ini.open(QIODevice::WriteOnly))
            return {};
        ini.write("[Settings]\nProvider Name=sqlite\nDBServer=" + FDb.toUtf8() + "\nSnapshotPath="
                  + FDir.filePath(u"snaps"_s).toUtf8() + "\n" + dozazIdir.toUtf8());
        return path;
    }
    TSession &S() { return *FSession; }
    QWidget *PGM1() { return S().Find(u"PGM1"_s); }

    // Sends the bytes as one write; waits until the window has run Live for them.
    void Command(const QByteArray &bytes)
    {
        QSignalSpy live(S().Action(u"acLive"_s), &QAction::triggered);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, FPort);
        QVERIFY(client.waitForConnected(kWaitMs));
        client.write(bytes);
        QVERIFY(client.waitForBytesWritten(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(live.count(), 1, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        qRegisterMetaType<QDrag *>();
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        qputenv("XDG_STATE_HOME", FDir.filePath(u"state"_s).toUtf8());
        FDb = FDir.filePath(u"demo.db"_s);
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(FDb, true, &error), qPrintable(error));
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
        // A black picture (the red overlay shows on it), two tones and a subtitle.
        QFile srt(FDir.filePath(u"sub.srt"_s));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,000 --> 00:00:09,000\nHello\n");
        srt.close();
        FMedia = FDir.filePath(u"two tones.mkv"_s);
        QVERIFY(RunFFmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=black:size=160x120:rate=25:duration=8"_s,
                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=8"_s,
                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=880:duration=8"_s,
                           u"-i"_s, srt.fileName(), u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s,
                           u"-map"_s, u"3"_s, u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s, u"-c:s"_s,
                           u"srt"_s, FMedia}));
        FMedia2 = FDir.filePath(u"plain.ts"_s);
        QVERIFY(RunFFmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25:duration=4"_s,
                           u"-c:v"_s, u"mpeg2video"_s, u"-f"_s, u"mpegts"_s, FMedia2}));
    }

    // Runs first, with a window of its own: the port taken by someone else.
    void busyPortIsSaidAndTheViewerGoesOn()
    {
        auto other = std::make_unique<QTcpServer>();
        QVERIFY(other->listen(QHostAddress::LocalHost, 0));
        const quint16 port = other->serverPort();
        const QString config = WriteConfig(u"busy.ini"_s, u"[DozazIdir]\nPort=%1\nBind=127.0.0.1\n"_s.arg(port));
        FMessages.clear();
        TSession s(config, u"busy"_s);
        QVERIFY(s.Start());
        QCOMPARE(FMessages, QStringList{u"Can not open port "_s + QString::number(port)});
        // The viewer holds nothing: once the other one lets go, nobody listens there.
        other.reset();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!client.waitForConnected(kWaitMs));
        QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
        s.Main.close();
    }

    void allowListKeepsOthersOut()
    {
        for (const auto &[allow, letIn] : {std::pair{u"10.9.9.9"_s, false}, std::pair{u"10.9.9.9, 127.0.0.0/8"_s, true},
                                           std::pair{u"not an address"_s, false}, std::pair{QString(), true}}) {
            TCommandPort port;
            QVERIFY(port.Open(0, u"127.0.0.1"_s, allow));
            QSignalSpy names(&port, &TCommandPort::channelRequested);
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, port.Port());
            QVERIFY(client.waitForConnected(kWaitMs));
            client.write("News 24\r\n");
            if (letIn) {
                QTRY_COMPARE_WITH_TIMEOUT(names.count(), 1, kWaitMs);
                QCOMPARE(names.first().first().toString(), u"News 24"_s);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, kWaitMs);
                QCOMPARE(names.count(), 0);
            }
        }
    }

    void startTheWindow()
    {
        FPort = FreePort();
        const QString config = WriteConfig(u"TConfig.ini"_s, u"[DozazIdir]\nPort=%1\nBind=127.0.0.1\n"_s.arg(FPort));
        FMessages.clear();
        FSession = std::make_unique<TSession>(config, u"main"_s);
        QVERIFY(FSession->Start());
        QVERIFY(FMessages.isEmpty());
        // The window listens on the configured port.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, FPort);
        QVERIFY(client.waitForConnected(kWaitMs));
    }

    void commandPort_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("selected"); // empty: the selection is cleared
        QTest::newRow("a name") << QByteArray("News 24\r\n") << u"News 24"_s;
        QTest::newRow("lower case") << QByteArray("channel one\r\n") << u"Channel One"_s;
        QTest::newRow("no CR LF") << QByteArray("News 24") << QString();
        QTest::newRow("LF alone") << QByteArray("News 24\n") << QString();
        QTest::newRow("two names in one chunk") << QByteArray("Radio Tessaly\r\nNews 24\r\n") << u"Radio Tessaly"_s;
        QTest::newRow("not the operator's channel") << QByteArray("Sports Extra\r\n") << QString();
        QTest::newRow("empty line") << QByteArray("\r\n") << QString();
        QTest::newRow("UTF-8 and trailing text") << QByteArray("NEWS 24\r\n\xd8\xae\xd8\xa8\xd8\xb1") << u"News 24"_s;
    }
    void commandPort()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, selected);
        QVERIFY(FSession);
        // Start from another channel than the one asked for.
        QVERIFY(ChooseChannel(S(), selected == u"Channel One"_s ? u"News 24"_s : u"Channel One"_s));
        Command(chunk);
        auto *cbTV = S().Find<QComboBox>(u"cbTV"_s);
        if (selected.isEmpty()) {
            QCOMPARE(cbTV->currentIndex(), -1);
            QCOMPARE(cbTV->currentText(), QString());
            return;
        }
        QCOMPARE(cbTV->currentText(), selected);
        QVERIFY(S().Action(u"acLive"_s)->isChecked());
        QCOMPARE(ModeShown(S()), u"Live"_s);
        QCOMPARE(LabelText(S(), u"LTVCaption"_s), selected + u"\nLive"_s);
    }

    void manyClientsAndAFlood()
    {
        QVERIFY(FSession);
        // The port is a part of the window; how many clients it holds is seen nowhere else.
        auto *port = S().Main.findChild<TCommandPort *>();
        QVERIFY(port);
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 200; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, FPort);
        }
        for (auto &c : clients)
            QVERIFY(c->state() == QAbstractSocket::ConnectedState || c->waitForConnected(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(port->ClientCount(), 200, kWaitMs);

        // A megabyte without a line end: that client goes, the others stay.
        QTcpSocket flood;
        flood.connectToHost(QHostAddress::LocalHost, FPort);
        QVERIFY(flood.waitForConnected(kWaitMs));
        flood.write(QByteArray(1 << 20, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(port->ClientCount(), 200, kWaitMs);

        // The last of them still switches the channel.
        QVERIFY(ChooseChannel(S(), u"News 24"_s));
        QSignalSpy live(S().Action(u"acLive"_s), &QAction::triggered);
        clients.back()->write("Radio Tessaly\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(live.count(), 1, kWaitMs);
        QCOMPARE(S().Find<QComboBox>(u"cbTV"_s)->currentText(), u"Radio Tessaly"_s);
        QCOMPARE(LabelText(S(), u"LTVCaption"_s), u"Radio Tessaly\nLive"_s);
        clients.clear();
        QTRY_COMPARE_WITH_TIMEOUT(port->ClientCount(), 0, kWaitMs);
    }

    // A stream's address is nothing to copy.
    void noDragOutOfALiveStream()
    {
        QVERIFY(FSession);
        QVERIFY(ChooseChannel(S(), u"News 24"_s));
        QVERIFY(Activate(S()));
        Press(QKeySequence(u"Alt+L"_s));
        QCOMPARE(LabelText(S(), u"LTVCaption"_s), u"News 24\nLive"_s);
        QWidget *panel = PGM1();
        auto *source = panel->findChild<TFileDragSource *>();
        QVERIFY(source);
        QSignalSpy drags(source, &TFileDragSource::dragStarting);
        SendMouse(panel, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        SendMouse(panel, QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        SendMouse(panel, QEvent::MouseButtonRelease, {60, 10}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QCOMPARE(drags.count(), 0);
        // Copy link gives the address.
        QTRY_VERIFY(S().Action(u"acCopyLink2ClipBrd"_s)->isEnabled());
        QCOMPARE(CopiedLink(S()), u"http://127.0.0.1:18080/2"_s);
    }

    // Only the first of three files opens, as a file of the operator's (it loops, the clock
    // shows play time); the animation runs while it opens; the same file again changes
    // nothing.
    void dropOpensTheFirstFileOnce()
    {
        QVERIFY(FSession);
        auto *animator = S().Find<QLabel>(u"imgAnimator"_s);
        QVERIFY(Drop(&S().Main, {FMedia, FMedia2, FDb}));
        QVERIFY(animator->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(LabelText(S(), u"LTVCaption"_s), u"two tones.mkv\nFile"_s, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!animator->isVisible(), kWaitMs);
        // The clock shows play time.
        QTRY_VERIFY_WITH_TIMEOUT(PlaySecondsShown(S()) >= 0, kWaitMs);
        QCOMPARE(CopiedLink(S()), FMedia);

        // Dropped again: not opened again (no animation, the play time goes on).
        struct TShows : QObject {
            int Count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                Count += e->type() == QEvent::Show;
                return false;
            }
        } shows;
        animator->installEventFilter(&shows);
        QTRY_VERIFY_WITH_TIMEOUT(PlaySecondsShown(S()) >= 1, kWaitMs);
        QVERIFY(Drop(&S().Main, {FMedia}));
        QTest::qWait(300);
        QCOMPARE(shows.Count, 0);
        QCOMPARE(CopiedLink(S()), FMedia);
        animator->removeEventFilter(&shows);
        // Something that is no file is not taken.
        QMimeData text;
        text.setText(u"News 24"_s);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&S().Main, &enter);
        QVERIFY(!enter.isAccepted());
    }

    // One video: no choice; two audio streams: a choice; a subtitle: its item and "none",
    // none chosen at the start.
    void streamMenusFollowTheMedia()
    {
        QVERIFY(FSession);
        QCOMPARE(CopiedLink(S()), FMedia);
        auto *video = S().Find<QMenu>(u"miVideo"_s);
        auto *audio = S().Find<QMenu>(u"miAudio"_s);
        auto *subtitle = S().Find<QMenu>(u"miSubtitle"_s);
        QTRY_COMPARE_WITH_TIMEOUT(ItemTexts(subtitle), (QStringList{u"Subtitle#3"_s, u"Subtitle#-1*"_s}), kWaitMs);
        QCOMPARE(ItemTexts(video), QStringList{u"Video#0*"_s});
        QVERIFY(!video->isEnabled());
        QCOMPARE(ItemTexts(audio), (QStringList{u"Audio#1*"_s, u"Audio#2"_s}));
        QVERIFY(audio->isEnabled());
        QVERIFY(subtitle->isEnabled());
        audio->actions().at(1)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ItemTexts(audio), (QStringList{u"Audio#1"_s, u"Audio#2*"_s}), kWaitMs);
        subtitle->actions().at(0)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ItemTexts(subtitle), (QStringList{u"Subtitle#3*"_s, u"Subtitle#-1"_s}), kWaitMs);
    }

    // Ctrl+S saves the media's own size, with the red clock at its bottom.
    void snapshotIsTheFrameWithTheClock()
    {
        QVERIFY(FSession);
        auto *panel = S().Find<TVideoPanel>(u"PGM1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->frame().isNull(), kWaitMs);
        const QDir snaps(FDir.filePath(u"snaps"_s));
        const QStringList before = snaps.entryList({u"*.jpg"_s}, QDir::Files);
        QVERIFY(Activate(S()));
        Press(QKeySequence(u"Ctrl+S"_s));
        QStringList added;
        QTRY_VERIFY_WITH_TIMEOUT(!(added = [&] {
            QStringList now = snaps.entryList({u"*.jpg"_s}, QDir::Files);
            for (const QString &name : before)
                now.removeAll(name);
            return now;
        }()).isEmpty(), kWaitMs);
        QCOMPARE(added.size(), 1);
        const QString name = snaps.filePath(added.first());
        QVERIFY2(QRegularExpression(u"^\\d{8}-\\d{8,9}\\.jpg$"_s).match(added.first()).hasMatch(), qPrintable(name));
        QTRY_COMPARE(QImageReader(name).size(), QSize(160, 120)); // once written whole
        QImageReader reader(name);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage picture = reader.read();
        int redLow = 0, redHigh = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (IsRed(picture.pixel(x, y)))
                    ++(y >= picture.height() / 2 ? redLow : redHigh);
        QVERIFY2(redLow > 0, qPrintable(u"no clock on the snapshot: "_s + LabelText(S(), u"LCurrent"_s)));
        QCOMPARE(redHigh, 0);
        // What the panel shows carries the clock too, drawn over the picture.
        const QImage shown = panel->grab().toImage();
        int redShown = 0;
        for (int y = shown.height() - 50; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                redShown += IsRed(shown.pixel(x, y));
        QVERIFY(redShown > 0);
    }

    // Ctrl and more than 20 pixels: a copy of the file being played; nothing otherwise.
    void dragOutCopiesThePlayedFile()
    {
        QVERIFY(FSession);
        QCOMPARE(CopiedLink(S()), FMedia);
        QWidget *panel = PGM1();
        QList<QList<QUrl>> urls;
        QList<QPointer<QDrag>> drags;
        const auto watch = connect(panel->findChild<TFileDragSource *>(), &TFileDragSource::dragStarting, this, [&](QDrag *drag) {
            urls << drag->mimeData()->urls();
            drags << drag;
            QTimer::singleShot(0, [] { QDrag::cancel(); });
        });
        const QPoint from(30, 30);
        auto attempt = [&](QPoint to, Qt::KeyboardModifiers modifiers) {
            SendMouse(panel, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
            SendMouse(panel, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
            SendMouse(panel, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
        };
        attempt({50, 50}, Qt::ControlModifier); // 20 pixels: not yet
        attempt({80, 30}, Qt::NoModifier);      // no Ctrl: the window's own business
        QCOMPARE(urls.size(), 0);
        attempt({30, 51}, Qt::ControlModifier);
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.first(), QList<QUrl>{QUrl::fromLocalFile(FMedia)});
        QVERIFY(drags.first());
        QCOMPARE(drags.first()->supportedActions(), Qt::DropActions(Qt::CopyAction));
        QVERIFY(QFileInfo::exists(FMedia)); // a copy: the file stays
        disconnect(watch);
    }

    // Open URL lifts stay-on-top while it asks, and plays the address as a file of the
    // operator's; Hide closes the side panel and checks its menu item.
    void openUrlAndHide()
    {
        QVERIFY(FSession);
        QVERIFY(Activate(S()));
        Press(QKeySequence(u"Ctrl+T"_s));
        QVERIFY(S().Main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        bool liftedWhileAsking = false;
        const QString url = QUrl::fromLocalFile(FMedia2).toString();
        const auto answer = WhenModal(u"InputQuery"_s, [&](QWidget *dialog) {
            auto *prompt = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(prompt);
            QCOMPARE(prompt->windowTitle(), u"Enter URL"_s);
            QCOMPARE(prompt->labelText(), u"URL"_s);
            liftedWhileAsking = !S().Main.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            Type(url);
            Press(QKeySequence(Qt::Key_Return));
        });
        S().Action(u"acOpenURL"_s)->trigger(); // a menu item without a key
        QVERIFY(liftedWhileAsking);
        QVERIFY(S().Main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(LabelText(S(), u"LTVCaption"_s), u"plain.ts\nFile"_s);
        QCOMPARE(ModeShown(S()), u"Rec"_s);
        QCOMPARE(CopiedLink(S()), url);
        QVERIFY(Activate(S()));
        Press(QKeySequence(u"Ctrl+T"_s));
        QVERIFY(!S().Main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(Activate(S()));
        Press(QKeySequence(u"Alt+F"_s));
        QVERIFY(S().Find(u"pc"_s)->isVisible());
        QVERIFY(S().Find(u"FilesPage"_s)->isVisible());
        QVERIFY(Activate(S()));
        Press(QKeySequence(u"Alt+H"_s));
        QVERIFY(!S().Find(u"pc"_s)->isVisible());
        QVERIFY(S().Find<QMenu>(u"pmPG"_s)->findChild<QAction *>(u"miHide"_s)->isChecked());
    }

    // The operator's file plays in a loop: past its end it goes on from the start.
    void aFileOfTheOperatorsLoops()
    {
        QVERIFY(FSession);
        QCOMPARE(LabelText(S(), u"LTVCaption"_s), u"plain.ts\nFile"_s); // the 4 s file opened by address
        QTRY_VERIFY_WITH_TIMEOUT(PlaySecondsShown(S()) >= 3, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(PlaySecondsShown(S()) == 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(PlaySecondsShown(S()) >= 2, kWaitMs); // playing, not held at the start
    }

    void cleanupTestCase()
    {
        if (FSession)
            FSession->Main.close();
        FSession.reset();
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCommands test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commands.moc"
