#pragma once
// Style files: Qt style sheets "<name>.qss" under "Styles/" beside the program (or under
// the working folder when the program has none).
#include <QString>
#include <QStringList>

inline constexpr char16_t kDefaultStyleName[] = u"Aqua Light Slate";
inline constexpr char16_t kBuiltInStyleName[] = u"windows";

// The folder searched for style files.
QString StyleFolder(const QString &programDir, const QString &workingDir);
// The style file of a name, or empty when neither folder holds it.
QString FindStyleFile(const QString &name, const QString &programDir, const QString &workingDir);
// Every ".qss" file (extension in any letter case) in the folder and its subfolders.
QStringList ListStyleFiles(const QString &folder);
// A menu caption without the accelerator marks the toolkit inserts.
QString StyleNameFromCaption(const QString &caption);

// Reads a style sheet; false (and an empty sheet) when the file cannot be a style sheet.
bool LoadStyleSheet(const QString &fileName, QString &sheet);
