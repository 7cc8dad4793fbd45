/*
 * Turns picture paths stored by the recogniser into local files and images. SnapShotPath writes
 * the path with backslashes and swaps the configured source prefix for the destination.
 * OpenPicturePath then passes the result through MapPath and turns the separators to "/". Load
 * reads the file with its stored orientation applied, and UnKnown supplies the placeholder.
 */
#include "UFacePictures.h"
#include "UPathMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
QString Backslashed(QString path)
{
    path.replace(u'/', u'\\');
    return path;
}
} // namespace

QString SnapShotPath(const QString &imgAddress, const QString &source,
                     const QString &destination)
{
    QString path = Backslashed(imgAddress);
    const QString from = Backslashed(source);
    // With an empty source the path is only backslashed.
    if (from.isEmpty())
        return path;
    // The match may lie anywhere and only the first occurrence is swapped. For example,
    // "D:/Snap/a.jpg" with source "d:\snap" and destination "\\srv\snap" becomes
    // "\\srv\snap\a.jpg".
    const qsizetype at = path.indexOf(from, 0, Qt::CaseInsensitive);
    if (at >= 0)
        path.replace(at, from.size(), Backslashed(destination));
    return path;
}

void TFacePictures::Init(const QString &snapShotsSource, const QString &snapShotsDestination)
{
    FSource = snapShotsSource;
    FDestination = snapShotsDestination;
}

QString TFacePictures::OpenPicturePath(const QString &swappedPath) const
{
    // A network or drive path the recogniser wrote reaches the local folder of its share.
    QString local = MapPath(swappedPath);
    // Backslashes become "/" after the mapping, the separator Qt's file classes take on every
    // platform.
    local.replace(u'\\', u'/');
    return local;
}

QString TFacePictures::LocalFile(const QString &imgAddress) const
{
    // A blank address gives an empty path, which Load treats as missing.
    if (imgAddress.trimmed().isEmpty())
        return {};
    return OpenPicturePath(SnapShotPath(imgAddress, FSource, FDestination));
}

QImage TFacePictures::Load(const QString &imgAddress) const
{
    const QString file = LocalFile(imgAddress);
    const QFileInfo info(file);
    // A zero-byte file is refused before the image reader tries it.
    if (file.isEmpty() || !info.isFile() || info.size() <= 0)
        return {};
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return reader.read(); // null for a file that is not a picture
}

QImage TFacePictures::UnKnown()
{
    // The working folder is tried before the program's folder.
    for (const QString &folder : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QImage image(QDir(folder).filePath(u"UnKnown.png"_s));
        if (!image.isNull())
            return image;
    }
    // No file: a grey head-and-shoulders outline, so a missing picture still says so.
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xa0, 0xa0, 0xa0));
    painter.drawEllipse(QRectF(38, 14, 44, 50));
    // The shoulders are the upper half of an ellipse centred on the bottom edge (y = 72 + 96/2 =
    // 120), so they end flush with the image; the angles are in sixteenths of a degree.
    painter.drawChord(QRectF(14, 72, 92, 96), 0, 180 * 16);
    return image;
}
