// Snapshot names, the overlay's size rule and where it lands on the picture, and the saved
// JPEG read back.
#include "USnapshot.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A pixel counts as red only when red is above 150 and both green and blue are below 90, so the
// black background and any softened edge pixels are left out.
bool IsRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }

// The first and last rows that hold a red pixel; -1 when none does.
std::pair<int, int> RedRows(const QImage &image)
{
    // Both stay -1 when no row holds a red pixel, which is how an empty overlay is detected.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsRed(image.pixel(x, y))) {
                if (first < 0)
                    first = y;
                last = y;
                // One red pixel is enough to mark the row, so the rest of the row is skipped.
                break;
            }
    return {first, last};
}
} // namespace

class TestSnapshot : public QObject {
    Q_OBJECT
private slots:
    // Each row shows that the milliseconds are padded to at least two digits but never cut: 45
    // gives "45", 7 gives "07", 0 gives "00", and 123 keeps all three.
    void names_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        const QDate day(2024, 7, 23);
        QTest::newRow("two-digit ms") << QDateTime(day, QTime(10, 15, 30, 45)) << u"/snaps/20240723-10153045.jpg"_s;
        QTest::newRow("three-digit ms") << QDateTime(day, QTime(10, 15, 30, 123)) << u"/snaps/20240723-101530123.jpg"_s;
        QTest::newRow("one-digit ms padded") << QDateTime(day, QTime(9, 5, 1, 7)) << u"/snaps/20240723-09050107.jpg"_s;
        QTest::newRow("zero ms") << QDateTime(day, QTime(23, 59, 59, 0)) << u"/snaps/20240723-23595900.jpg"_s;
    }
    void names()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QCOMPARE(SnapshotFileName(u"/snaps/"_s, now), name);
    }

    // The size is 18 scaled by the smaller of the width and height ratios of picture to panel:
    // 720/360 and 576/288 both give 2, so 36; with 576/576 the ratio is 1, so 18; 160/640 gives
    // 0.25, and 4.5 becomes 5; an empty panel keeps 18.
    void fontSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<int>("size");
        QTest::newRow("picture as the panel") << QSize(800, 450) << QSize(800, 450) << 18;
        QTest::newRow("native twice the panel") << QSize(720, 576) << QSize(360, 288) << 36;
        QTest::newRow("the smaller ratio counts") << QSize(720, 576) << QSize(360, 576) << 18;
        QTest::newRow("small picture") << QSize(160, 120) << QSize(640, 480) << 5; // 4.5 rounds up
        QTest::newRow("no panel yet") << QSize(160, 120) << QSize(0, 0) << 18;
    }
    void fontSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, panel);
        QFETCH(int, size);
        QCOMPARE(TimeOverlayFontSize(picture, panel), size);
    }

    // Two lines at the bottom: the date above, the time below; one line stays above.
    void overlayLandsAtTheBottom()
    {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::black);
        DrawTimeOverlay(picture, u"2024/07/23\n10:15:30.4"_s, picture.size());
        const auto [first, last] = RedRows(picture);
        // With a 300-row picture, the date line must start between 50 and 25 rows above the
        // bottom, and the time line must reach below the last 25 rows.
        QVERIFY2(first >= 300 - 50 && first < 300 - 25, qPrintable(QString::number(first)));
        QVERIFY2(last > 300 - 25, qPrintable(QString::number(last)));

        QImage one(400, 300, QImage::Format_RGB32);
        one.fill(Qt::black);
        DrawTimeOverlay(one, u"00:01:02:03"_s, one.size());
        const auto [oneFirst, oneLast] = RedRows(one);
        // A single line sits where the upper line of two would: in rows 250 to 274, clear of the
        // bottom 25.
        QVERIFY(oneFirst >= 250);
        QVERIFY2(oneLast < 275, qPrintable(QString::number(oneLast)));

        // A picture twice the panel's size carries it twice as large and as high.
        QImage big(800, 600, QImage::Format_RGB32);
        big.fill(Qt::black);
        DrawTimeOverlay(big, u"2024/07/23\n10:15:30.4"_s, QSize(400, 300));
        const auto [bigFirst, bigLast] = RedRows(big);
        // The panel is half the picture here, so both bands are doubled: the start falls between
        // 100 and 50 rows above the bottom.
        QVERIFY2(bigFirst >= 600 - 100 && bigFirst < 600 - 50, qPrintable(QString::number(bigFirst)));
        QVERIFY(bigLast > 600 - 50);

        QImage none(40, 30, QImage::Format_RGB32);
        none.fill(Qt::black);
        // An empty text leaves the picture untouched; no red row is found.
        DrawTimeOverlay(none, QString(), none.size());
        QCOMPARE(RedRows(none).first, -1);
    }

    void savedAsJpegAndReplaced()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"20240723-10153045.jpg"_s);
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QString error;
        QVERIFY(SaveSnapshot(picture, name, error));
        picture = QImage(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // The saved file is read back below, so its 64x48 size proves the second save overwrote
        // the first.
        QVERIFY(SaveSnapshot(picture, name, error)); // the same name again replaces it
        QImageReader reader(name);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(64, 48));
        // A save into a folder that does not exist must fail and fill in the error text.
        QVERIFY(!SaveSnapshot(picture, dir.filePath(u"missing/x.jpg"_s), error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
