#pragma once
// The looks every window must work in: the built-in style (Fusion with readable checked
// buttons, no sheet) and each style sheet under Styles/ over Fusion, as the style manager
// applies them.
#include "UBuiltInStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Name and sheet of every look; the built-in one has an empty sheet.
inline QList<QPair<QString, QString>> Looks()
{
    QList<QPair<QString, QString>> looks{{QStringLiteral("built-in"), QString()}};
    const QDir styles(QStringLiteral(TESSALY_SOURCE_DIR "/Styles"));
    for (const QString &name : styles.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name)) {
        QFile file(styles.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            looks.append({QFileInfo(name).completeBaseName(), QString::fromUtf8(file.readAll())});
    }
    return looks;
}

inline void ApplyLook(const QString &sheet)
{
    if (sheet.isEmpty()) {
        ApplyBuiltInStyle();
        return;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setStyleSheet(sheet);
}

// With TESSALY_TEST_SHOTS naming a folder, saves what a widget shows there as
// "<test program> <test function>, <data tag>.png", to be looked at.
inline void SaveShot(QWidget *widget)
{
    const QString folder = qEnvironmentVariable("TESSALY_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    const QString name = QCoreApplication::applicationName() + u' '
                         + QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(", ")
                         + QString::fromLatin1(QTest::currentDataTag());
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Contrast of two colours as the accessibility guidelines define it.
inline double Contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What an area shows: the colour most of it has, and the text drawn on it (the pixel that
// stands out most from that colour: the pen where a glyph covers a whole pixel).
struct TInk {
    QColor Background, Text;
};
inline TInk InkOf(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    TInk ink{QColor(background), QColor(background)};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (Contrast(QColor(it.key()), ink.Background) > Contrast(ink.Text, ink.Background))
            ink.Text = QColor(it.key());
    return ink;
}
