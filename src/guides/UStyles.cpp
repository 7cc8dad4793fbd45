/*
 * Finds, lists and loads the ".qss" style sheets kept in "Styles" folders. StyleFolder picks one
 * folder for listing, while FindStyleFile looks for a single file in the program folder and then
 * the working folder. LoadStyleSheet accepts a file only if it decodes as UTF-8 and passes a rough
 * brace-and-comment check.
 */
#include "UStyles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

QString StyleFolder(const QString &programDir, const QString &workingDir)
{
    const QString beside = QDir(programDir).filePath(u"Styles"_s);
    // The program folder wins as soon as its "Styles" exists, even if it is empty. A file found
    // only in the working folder is then found by FindStyleFile but not listed.
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir(workingDir).filePath(u"Styles"_s);
}

QString FindStyleFile(const QString &name, const QString &programDir, const QString &workingDir)
{
    const QString relative = u"Styles/"_s + name + u".qss"_s;
    for (const QString &dir : {programDir, workingDir}) {
        const QString path = QDir(dir).filePath(relative);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QStringList ListStyleFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The suffix is the text after the last dot, so "a.QSS" is listed and "a.qss.bak" is not.
        if (QFileInfo(path).suffix().compare(u"qss"_s, Qt::CaseInsensitive) == 0)
            files << path;
    }
    return files;
}

QString StyleNameFromCaption(const QString &caption)
{
    // Example: "&Aqua Light Slate" gives "Aqua Light Slate"; every '&' goes, a doubled one
    // included.
    return QString(caption).remove(u'&');
}

namespace {
// A light structural check: the toolkit applies a broken sheet silently, so catch what
// makes a file unusable (binary data, unbalanced blocks, an open comment).
bool LooksLikeStyleSheet(const QString &text)
{
    int depth = 0;
    bool inComment = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A NUL anywhere, even inside a comment, is taken as binary data.
        if (c == QChar(0))
            return false;
        if (inComment) {
            if (c == u'*' && i + 1 < text.size() && text.at(i + 1) == u'/') {
                inComment = false;
                ++i;
            }
            continue;
        }
        if (c == u'/' && i + 1 < text.size() && text.at(i + 1) == u'*') {
            inComment = true;
            ++i;
        } else if (c == u'{') {
            // Rules cannot nest, so "a{b{}}" is rejected at the second '{'.
            if (++depth > 1)
                return false;
        } else if (c == u'}') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0 && !inComment;
}
} // namespace

bool LoadStyleSheet(const QString &fileName, QString &sheet)
{
    // Cleared first, so every false return leaves the sheet empty.
    sheet.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError() || !LooksLikeStyleSheet(text))
        return false;
    sheet = text;
    return true;
}
