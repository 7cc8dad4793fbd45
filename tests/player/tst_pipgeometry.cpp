// The picture area's geometry as tables: the handles around the floating panel, resizing
// it by a handle, the window's magnets while dragged by its picture, edge snapping when it
// moves, and the layout of the controls by the window's size.
#include "UPipGeometry.h"

#include <QTest>

using namespace PipGeometry;

class TestPipGeometry : public QObject {
    Q_OBJECT
private slots:
    void handlesSitCentredOnCornersAndEdgeMiddles()
    {
        // The floating panel at its design place: 200 x 150 at (33, 245).
        const std::array<QPoint, 8> nodes = PositionNodes(QRect(33, 245, 200, 150));
        const std::array<QPoint, 8> expected = {QPoint(31, 243), QPoint(131, 243), QPoint(231, 243),
                                                QPoint(231, 318), QPoint(231, 393), QPoint(131, 393),
                                                QPoint(31, 393), QPoint(31, 318)};
        QCOMPARE(nodes, expected);
    }

    void handleDragResizes_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("bounds");
        // The panel is (33, 245, 200, 150): its bottom-right corner is at (233, 395).
        QTest::newRow("4 by +30,+20: top-left fixed") << 4 << QPoint(263, 415) << QRect(33, 245, 230, 170);
        QTest::newRow("0: bottom-right fixed") << 0 << QPoint(20, 230) << QRect(20, 230, 213, 165);
        QTest::newRow("1: top only") << 1 << QPoint(500, 200) << QRect(33, 200, 200, 195);
        QTest::newRow("2: top and right") << 2 << QPoint(250, 260) << QRect(33, 260, 217, 135);
        QTest::newRow("3: right only") << 3 << QPoint(300, 10) << QRect(33, 245, 267, 150);
        QTest::newRow("5: bottom only") << 5 << QPoint(0, 300) << QRect(33, 245, 200, 55);
        QTest::newRow("6: left and bottom") << 6 << QPoint(50, 400) << QRect(50, 245, 183, 155);
        QTest::newRow("7: left only") << 7 << QPoint(0, 0) << QRect(0, 245, 233, 150);
        // Past the opposite edge the panel keeps its minimum size against that edge.
        QTest::newRow("4 over the top-left") << 4 << QPoint(0, 0) << QRect(33, 245, 40, 30);
        QTest::newRow("0 over the bottom-right") << 0 << QPoint(1000, 1000) << QRect(193, 365, 40, 30);
    }
    void handleDragResizes()
    {
        QFETCH(int, node);
        QFETCH(QPoint, cursor);
        QFETCH(QRect, bounds);
        QCOMPARE(NodeDragBounds(node, QRect(33, 245, 200, 150), cursor), bounds);
    }

    void magnets_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("snapped");
        // A 1600-pixel screen, an 800-pixel window.
        QTest::newRow("left edge 7 px in") << 7 << 0;
        QTest::newRow("left edge 9 px in") << 9 << 0;
        QTest::newRow("left edge 7 px out") << -7 << 0;
        QTest::newRow("left edge 10 px in stays") << 10 << 10;
        QTest::newRow("right edge 5 px short") << 795 << 800;
        QTest::newRow("right edge 5 px over") << 805 << 800;
        QTest::newRow("right edge 10 px short stays") << 790 << 790;
        QTest::newRow("left edge near the right screen edge") << 1595 << 1600;
        QTest::newRow("right edge near the left screen edge") << -795 << -800;
        QTest::newRow("middle") << 400 << 400;
    }
    void magnets()
    {
        QFETCH(int, x);
        QFETCH(int, snapped);
        QCOMPARE(HorizontalMagnet(x, 1600, 800), snapped);
        // The same rule on the other axis, with the screen's and the window's heights.
        QCOMPARE(VerticalMagnet(x, 1600, 800), snapped);
    }

    void windowDragAppliesTheMagnetsToTheMove()
    {
        const QRect anchor(100, 100, 800, 600);
        const QSize screen(1600, 1000);
        // Dragged 93 px left: the left edge would be at 7, it lands at 0; 5 px down moves on.
        QCOMPARE(DragWindow(anchor, anchor, QPoint(-93, 5), kMoveLeft | kMoveTop, screen), QRect(0, 105, 800, 600));
        QCOMPARE(DragWindow(anchor, anchor, QPoint(-90, 0), kMoveLeft | kMoveTop, screen), QRect(10, 100, 800, 600));
        // The bottom edge 5 px short of the screen's bottom edge lands flush.
        QCOMPARE(DragWindow(anchor, anchor, QPoint(0, 295), kMoveLeft | kMoveTop, screen), QRect(100, 400, 800, 600));
        // The window moved by the drag so far does not change what the anchor says.
        QCOMPARE(DragWindow(anchor, QRect(300, 300, 800, 600), QPoint(10, 10), kMoveLeft | kMoveTop, screen),
                 QRect(110, 110, 800, 600));
    }

    void moveSnapsToScreenEdges_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QPoint>("snapped");
        // A 1600 x 1000 screen.
        QTest::newRow("left 9") << QRect(9, 300, 800, 600) << QPoint(0, 300);
        QTest::newRow("left 10 stays") << QRect(10, 300, 800, 600) << QPoint(10, 300);
        QTest::newRow("left -9") << QRect(-9, 300, 800, 600) << QPoint(0, 300);
        QTest::newRow("right 5 short") << QRect(795, 300, 800, 600) << QPoint(800, 300);
        QTest::newRow("top 3, bottom 8 short") << QRect(300, 3, 800, 600) << QPoint(300, 0);
        QTest::newRow("bottom 8 short") << QRect(300, 392, 800, 600) << QPoint(300, 400);
        QTest::newRow("corner") << QRect(805, -4, 800, 600) << QPoint(800, 0);
    }
    void moveSnapsToScreenEdges()
    {
        QFETCH(QRect, bounds);
        QFETCH(QPoint, snapped);
        QCOMPARE(SnapToEdges(bounds, QSize(1600, 1000)), snapped);
    }

    void layoutBySize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("meters");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("labels");
        QTest::newRow("design size") << 832 << 584 << 790 << 55 << 15 << true << true;
        QTest::newRow("height 501") << 832 << 501 << 790 << 55 << 15 << true << true;
        QTest::newRow("height 500") << 832 << 500 << 790 << 30 << 15 << true << true;
        QTest::newRow("height 450") << 832 << 450 << 790 << 30 << 15 << true << true;
        QTest::newRow("height 401") << 832 << 401 << 790 << 30 << 15 << true << true;
        QTest::newRow("height 400") << 832 << 400 << 790 << 0 << 15 << true << true;
        QTest::newRow("width 501") << 501 << 584 << 476 << 55 << 15 << true << true;
        QTest::newRow("width 500") << 500 << 584 << 475 << 55 << 10 << false << true;
        QTest::newRow("width 301") << 301 << 584 << 351 << 55 << 10 << false << true;
        QTest::newRow("width 300") << 300 << 584 << 350 << 55 << 0 << false << false;
    }
    void layoutBySize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, area);
        QFETCH(int, grid);
        QFETCH(int, meters);
        QFETCH(bool, marks);
        QFETCH(bool, labels);
        const TLayoutSizes sizes = FormResize(width, height, area);
        QCOMPARE(sizes.GridHeight, grid);
        QCOMPARE(sizes.MeterWidth, meters);
        QCOMPARE(sizes.MarksVisible, marks);
        QCOMPARE(sizes.LabelsVisible, labels);
    }

    void sidePanelLeavesThePictureItsMinimum()
    {
        // 832 - 681 - 50 = 101 > 100; one more and the picture area would be 100.
        QVERIFY(Splitter1CanResize(681, 832));
        QVERIFY(!Splitter1CanResize(682, 832));
        QCOMPARE(SidePanelMaximum(832), 681);
    }
};

QTEST_APPLESS_MAIN(TestPipGeometry)
#include "tst_pipgeometry.moc"
