// The engine's OpenGL route on a real display (Xvfb's software OpenGL in CI): a chunk plays
// through the session into the GL surface, the pictures move and stand upright, the
// engine's grab serves snapshots, and a panel that was hidden when its source opened (the
// PIP) still gets video once shown.
#include "UArchiveLocator.h"
#include "UChannelDirectory.h"
#include "UGLVideoPanel.h"
#include "UMpvPlayer.h"
#include "UPlayerSession.h"
#include "UTransportBar.h"
#include "UVideoPanel.h"

#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A moving test picture with a red band along its top edge, so that a picture drawn upside
// down shows.
bool MakeChunk(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"testsrc=size=320x240:rate=25,drawbox=x=0:y=0:w=320:h=40:color=red:t=fill"_s,
                                u"-t"_s, u"6"_s, u"-c:v"_s, u"mpeg2video"_s, u"-g"_s, u"12"_s, u"-f"_s, u"mpegts"_s, path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

bool Reddish(QRgb c) { return qRed(c) > 160 && qGreen(c) < 90 && qBlue(c) < 90; }

// Share of reddish pixels in a band of rows.
double RedShare(const QImage &image, int top, int bottom)
{
    int red = 0, all = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < image.width(); x += 4, ++all)
            red += Reddish(image.pixel(x, y));
    return all ? double(red) / all : 0;
}

int CountRed(const QImage &image, int top, int bottom)
{
    int red = 0;
    for (int y = std::max(0, top); y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            red += Reddish(image.pixel(x, y));
    return red;
}

// What the screen shows of the panel: the window's composition, which can differ from
// what the GL surface holds in its own framebuffer.
QImage OnScreen(QWidget &window, const QWidget &panel)
{
    const QPoint at = panel.mapTo(&window, QPoint());
    return window.screen()->grabWindow(window.winId(), at.x(), at.y(), panel.width(), panel.height()).toImage();
}

class TTestLog : public TLogSink {
public:
    void Log(const QString &, const QString &) override {}
};

struct TRig {
    TRig()
        : Directory(QString(), u"News 24"_s)
        , Locator(Directory)
    {
        TMpvPlayer::TOptions options;
        options.AudioOutput = u"null"_s;
        options.Meter = false;
        auto player = std::make_unique<TMpvPlayer>(options);
        Player = player.get();
        Window.resize(400, 300);
        Panel->setGeometry(0, 0, 320, 240);
        UseOpenGLRoute(*Player, *Panel);
        Session = std::make_unique<TPlayerSession>(std::move(player), Locator,
                                                   [] { return QDateTime::currentDateTime(); }, Log);
        BindVideoPanel(*Session, *Panel);
    }
    TFolderDirectory Directory;
    TArchiveLocator Locator;
    TTestLog Log;
    QWidget Window;
    TVideoPanel *Panel = new TVideoPanel(&Window);
    std::unique_ptr<TPlayerSession> Session;
    TMpvPlayer *Player = nullptr;
};
} // namespace

class TstGLPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString renderer = ProbeOpenGLRenderer();
        if (renderer.isEmpty())
            QSKIP("no OpenGL context can be made here (no display, or no OpenGL driver)");
        qInfo("OpenGL renderer: %s", qPrintable(renderer));
        QVERIFY(FDir.isValid());
        FChunk = FDir.filePath(u"00001.mpg"_s);
        QVERIFY(MakeChunk(FChunk));
    }

    void playsThroughOpenGL()
    {
        TRig rig;
        TGLVideoPanel *surface = rig.Panel->surface();
        QVERIFY(surface);
        QSignalSpy frames(rig.Session.get(), &TPlayerSession::frameReady);
        QSignalSpy shown(surface, &TGLVideoPanel::frameShown);
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        QVERIFY(rig.Session->PlayFile(u"News 24"_s, FChunk));
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 5, 10000);
        QVERIFY(surface->HasRenderer());
        const QImage first = surface->grabFramebuffer();
        const quint64 before = surface->FramesShown();
        QTRY_VERIFY_WITH_TIMEOUT(surface->FramesShown() >= before + 10, 5000);
        const QImage later = surface->grabFramebuffer();
        QCOMPARE(first.size(), QSize(320, 240));
        QVERIFY(first != later);
        // Upright: the red band at the top, none at the bottom.
        QVERIFY2(RedShare(later, 0, 36) > 0.9, qPrintable(QString::number(RedShare(later, 0, 36))));
        QVERIFY(RedShare(later, 200, 240) < 0.2);
        QTRY_VERIFY_WITH_TIMEOUT(RedShare(OnScreen(rig.Window, *rig.Panel), 0, 36) > 0.9, 5000);
        // No picture goes through images on this route, only the null one of a stop.
        for (const QList<QVariant> &args : std::as_const(frames))
            QVERIFY(args.at(0).value<QImage>().isNull());

        // A snapshot: the engine's grab of the picture at its own size.
        QSignalSpy grabbed(rig.Player, &TPlayer::frameGrabbed);
        rig.Player->GrabFrame();
        QVERIFY(grabbed.wait(5000));
        const QImage grab = grabbed.at(0).at(0).value<QImage>();
        QCOMPARE(grab.size(), QSize(320, 240));
        QVERIFY(RedShare(grab, 0, 36) > 0.9);

        // A stop blanks the picture, and the red clock does not stay over the black.
        rig.Panel->SetOverlayText(u"2026/12/12\n10:00:00.0"_s);
        rig.Session->Stop();
        QTRY_VERIFY_WITH_TIMEOUT(RedShare(surface->grabFramebuffer(), 0, 36) < 0.01, 5000);
        QTest::qWait(300);
        const QImage stopped = surface->grabFramebuffer();
        const int clockRed = CountRed(stopped, stopped.height() - 60, stopped.height());
        QVERIFY2(clockRed == 0, qPrintable(u"%1 red pixels where the clock is drawn"_s.arg(clockRed)));
    }

    void hiddenPanelGetsVideoOnceShown()
    {
        TRig rig;
        rig.Panel->hide();
        QWidget *other = new QWidget(&rig.Window); // the window is up before the PIP starts
        other->setGeometry(0, 0, 50, 50);
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        QSignalSpy opened(rig.Player, &TPlayer::fileOpened);
        QVERIFY(rig.Session->PlayFile(u"News 24"_s, FChunk));
        QVERIFY(opened.wait(10000));
        rig.Panel->show();
        TGLVideoPanel *surface = rig.Panel->surface();
        QSignalSpy shown(surface, &TGLVideoPanel::frameShown);
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 5, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(RedShare(OnScreen(rig.Window, *rig.Panel), 0, 36) > 0.9, 5000);
    }

private:
    QTemporaryDir FDir;
    QString FChunk;
};

QTEST_MAIN(TstGLPanel)
#include "tst_glpanel.moc"
