#pragma once
// The looks every window must work in: the built-in plain style (Fusion, no sheet) and
// each style sheet under Styles/ over Fusion, as the style manager applies them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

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
