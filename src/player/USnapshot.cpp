/*
 * Builds snapshot names, draws the red clock overlay and writes JPEGs. Every font size and offset
 * is multiplied by PanelScale, the picture-to-panel ratio, so a full-size picture carries the
 * overlay as the panel showed it. DrawTimeOverlay opens a painter on the image and hands it to
 * PaintTimeOverlay; TimeOverlayBand returns the strip both draw in.
 */
#include "USnapshot.h"

#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Takes the smaller of the two ratios: a 1920x1080 picture in a 960x600 panel gives min(1.8, 2.0)
// = 1.8, so the font is lround(18 * 1.8) = 32 points. An empty panel gives scale 1.
double PanelScale(const QSize &pictureSize, const QSize &panelSize)
{
    if (panelSize.width() <= 0 || panelSize.height() <= 0)
        return 1.0;
    return std::min(double(pictureSize.height()) / panelSize.height(),
                    double(pictureSize.width()) / panelSize.width());
}
} // namespace

QString SnapshotFileName(const QString &folder, const QDateTime &now)
{
    // Milliseconds are padded only to two digits: 7 ms gives "07" and 123 ms gives "123", so names
    // do not all have the same length.
    return folder + now.toString(u"yyyyMMdd-HHmmss"_s)
           + QString::number(now.time().msec()).rightJustified(2, u'0') + u".jpg"_s;
}

int TimeOverlayFontSize(const QSize &pictureSize, const QSize &panelSize)
{
    return int(std::lround(18.0 * PanelScale(pictureSize, panelSize)));
}

void DrawTimeOverlay(QImage &picture, const QString &text, const QSize &panelSize)
{
    if (picture.isNull() || text.isEmpty())
        return;
    QPainter p(&picture);
    PaintTimeOverlay(p, picture.size(), text, panelSize);
}

void PaintTimeOverlay(QPainter &p, const QSize &pictureSize, const QString &text, const QSize &panelSize)
{
    if (pictureSize.isEmpty() || text.isEmpty())
        return;
    const int size = TimeOverlayFontSize(pictureSize, panelSize);
    if (size <= 0)
        return;
    // The offsets grow with the font, so that a picture larger than the panel carries the
    // overlay as the panel shows it.
    const double scale = PanelScale(pictureSize, panelSize);
    const qsizetype br = text.indexOf(u'\n');
    const QString first = br < 0 ? text : text.left(br);
    const QString rest = br < 0 ? QString() : text.mid(br + 1).remove(u'\r');
    p.save();
    QFont font(u"Tahoma"_s);
    font.setPointSize(size);
    p.setFont(font);
    p.setPen(Qt::red);
    const QFontMetrics metrics(font, p.device());
    auto line = [&](const QString &s, double above) {
        const int top = pictureSize.height() - int(std::lround(above * scale));
        p.drawText(QRect(0, top, pictureSize.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, s);
    };
    line(first, 50);
    if (!rest.isEmpty())
        line(rest, 25);
    p.restore();
}

QRect TimeOverlayBand(const QSize &pictureSize, const QSize &panelSize)
{
    // The top is clamped at 0, so a picture shorter than the scaled 50-pixel offset gives the
    // whole picture as the band.
    const int top = pictureSize.height() - int(std::lround(50 * PanelScale(pictureSize, panelSize)));
    return QRect(0, std::max(0, top), pictureSize.width(), pictureSize.height() - std::max(0, top));
}

bool SaveSnapshot(const QImage &picture, const QString &fileName, QString &error)
{
    QImageWriter writer(fileName, "jpeg");
    writer.setQuality(100);
    if (writer.write(picture))
        return true;
    error = writer.errorString();
    return false;
}
