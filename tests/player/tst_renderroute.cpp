// Which route draws the pictures: the setting, the platform and the OpenGL renderer.
#include "URenderRoute.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstRenderRoute : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the chooser's inputs and two expectations: whether OpenGL is picked and
    // whether the renderer probe runs. Under auto, offscreen or minimal platforms and a missing
    // GPU device settle without probing. A probed llvmpipe, softpipe or swrast renderer, or none
    // at all, gives no OpenGL. "opengl" forces OpenGL unprobed, even offscreen, while "software"
    // refuses it unprobed.
    void choice_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("gpu"); // a GPU device node exists
        QTest::addColumn<QString>("renderer"); // empty: no context can be made
        QTest::addColumn<bool>("opengl");
        QTest::addColumn<bool>("probed");

        const QString intel = u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s;
        const QString nvidia = u"NVIDIA GeForce GTX 1650/PCIe/SSE2"_s;
        const QString llvmpipe = u"llvmpipe (LLVM 15.0.6, 256 bits)"_s;
        QTest::newRow("auto, GPU") << u"auto"_s << u"xcb"_s << true << intel << true << true;
        QTest::newRow("auto, other GPU, wayland") << u"auto"_s << u"wayland"_s << true << nvidia << true << true;
        QTest::newRow("empty setting is auto") << QString() << u"xcb"_s << true << nvidia << true << true;
        // An unknown setting behaves like auto: the renderer is probed, and llvmpipe is rejected.
        QTest::newRow("unknown setting is auto") << u"fast"_s << u"xcb"_s << true << llvmpipe << false << true;
        QTest::newRow("auto, llvmpipe (Xvfb)") << u"auto"_s << u"xcb"_s << true << llvmpipe << false << true;
        QTest::newRow("auto, softpipe") << u"auto"_s << u"xcb"_s << true << u"softpipe"_s << false << true;
        // Settings match regardless of case, and this row and the offscreen one pass "Auto" and "
        // OpenGL ".
        QTest::newRow("auto, swrast") << u"Auto"_s << u"xcb"_s << true << u"Software Rasterizer (swrast)"_s << false << true;
        // An empty renderer string means no context could be made, so auto cannot choose OpenGL.
        QTest::newRow("auto, no context") << u"auto"_s << u"xcb"_s << true << QString() << false << true;
        QTest::newRow("auto, offscreen") << u"auto"_s << u"offscreen"_s << true << intel << false << false;
        QTest::newRow("auto, minimal") << u"auto"_s << u"minimal"_s << true << intel << false << false;
        QTest::newRow("opengl forced on llvmpipe") << u"opengl"_s << u"xcb"_s << true << llvmpipe << true << false;
        QTest::newRow("opengl forced, offscreen") << u" OpenGL "_s << u"offscreen"_s << true << QString() << true << false;
        QTest::newRow("auto, no GPU device") << u"auto"_s << u"xcb"_s << false << intel << false << false;
        QTest::newRow("opengl forced, no GPU device") << u"opengl"_s << u"xcb"_s << false << llvmpipe << true << false;
        QTest::newRow("software on a GPU") << u"software"_s << u"xcb"_s << true << intel << false << false;
    }
    void choice()
    {
        QFETCH(QString, setting);
        QFETCH(QString, platform);
        QFETCH(bool, gpu);
        QFETCH(QString, renderer);
        QFETCH(bool, opengl);
        QFETCH(bool, probed);
        bool asked = false;
        // The lambda sets asked when the chooser calls it, so the test can see whether a context
        // was requested.
        const TRenderChoice choice = ChooseRenderRoute(setting, platform, gpu, [&] {
            asked = true;
            return renderer;
        });
        QCOMPARE(choice.Route == TRenderRoute::OpenGL, opengl);
        // Making a context costs start-up time: only when the answer depends on it.
        QCOMPARE(asked, probed);
        QVERIFY(!choice.Why.isEmpty());
        // Only a probed, non-empty renderer must appear in Why, so the reason names the renderer
        // that decided it.
        if (!renderer.isEmpty() && probed)
            QVERIFY2(choice.Why.contains(renderer), qPrintable(choice.Why));
    }
};

// No GUI application is created; the chooser reaches the renderer only through the lambda.
QTEST_GUILESS_MAIN(TstRenderRoute)
#include "tst_renderroute.moc"
