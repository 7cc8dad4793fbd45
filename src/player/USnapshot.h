#pragma once
// Snapshots of the picture and the red time overlay: names, drawing and saving, apart from
// the window so that a test drives them with plain images.
#include <QDateTime>
#include <QImage>

class QPainter;
#include <QRect>
#include <QSize>
#include <QString>

// folder (ending in "/") + "yyyymmdd-hhnnss" + milliseconds with at least two digits + ".jpg";
// two snapshots in the same millisecond share the name.
QString SnapshotFileName(const QString &folder, const QDateTime &now);

// The overlay's font size on a picture of pictureSize shown in a panel of panelSize: 18
// at the panel's scale.
int TimeOverlayFontSize(const QSize &pictureSize, const QSize &panelSize);

// Draws the clock text in red: its first line centred 50 pixels above the bottom edge, the
// rest 25 above (at the panel's scale). An empty text draws nothing.
void DrawTimeOverlay(QImage &picture, const QString &text, const QSize &panelSize);

// The same, with a painter over a picture of pictureSize (the panel draws it over the
// picture it shows instead of copying every picture to draw on it).
void PaintTimeOverlay(QPainter &painter, const QSize &pictureSize, const QString &text, const QSize &panelSize);

// The band of the picture the overlay may cover, to repaint when only the clock changed.
QRect TimeOverlayBand(const QSize &pictureSize, const QSize &panelSize);

// JPEG, quality 100; an existing file is replaced. False with the reason when it fails.
bool SaveSnapshot(const QImage &picture, const QString &fileName, QString &error);
