#include "Common.h"

#include <QStringList>
#include <QSysInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Every entry, the first included, sits between dots so only whole extensions match.
constexpr auto ImageExtensions = u".JPG.JPEG.BMP.TIF.PNG.GIF.";
constexpr auto MediaExtensions =
    u".3GP.ASF.AVI.AVM.AVS.DAT.FLV.MKV.MOV.LRC.MP4.MPEG.MPG.NSV.OGM.RM.RMVB.TP.TS.VOB.WMV.MXF.M2TS.VDR.";

// The extension with its dot, as the last dot of the name gives it; names read
// from the database may carry backslash paths, so both separators end a folder.
QString FileExtension(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return {};
    return fileName.mid(dot);
}

bool HasExtensionIn(const QString &fileName, const QString &list)
{
    const QString ext = FileExtension(fileName);
    if (ext.size() <= 1)
        return false;
    return list.contains(ext.toUpper() + u'.');
}

} // namespace

QString CutToken(QString &source, const QString &delimiter)
{
    if (delimiter.isEmpty())
        return {};
    const qsizetype p = source.indexOf(delimiter);
    if (p < 0)
        return {};
    const QString token = source.left(p);
    source.remove(0, p + delimiter.size());
    return token;
}

bool IsImageFile(const QString &fileName)
{
    return HasExtensionIn(fileName, QString::fromUtf16(ImageExtensions));
}

bool IsMediaFile(const QString &fileName)
{
    return HasExtensionIn(fileName, QString::fromUtf16(MediaExtensions));
}

bool IsURL(const QString &text)
{
    return text.toLower().contains(u"://"_s);
}

bool IsStreamURL(const QString &text)
{
    if (text.isEmpty())
        return false;
    static const QStringList schemes = {u"http://"_s, u"https://"_s, u"udp://"_s, u"ftp://"_s,
                                        u"rtmp://"_s, u"rtsp://"_s,  u"rtp://"_s};
    const QString lower = text.toLower();
    for (const QString &scheme : schemes) {
        if (lower.startsWith(scheme))
            return true;
    }
    return false;
}

TSqlCondition LikeAnyWord(const QString &words, const QString &column)
{
    TSqlCondition condition;
    if (words.isEmpty())
        return condition;
    QString rest = words;
    if (!rest.endsWith(u' '))
        rest += u' ';
    QString text;
    // Every blank ends a word, so two blanks in a row give an empty word whose
    // "%%" pattern matches every row; typed wildcards are kept as wildcards.
    while (rest.contains(u' ')) {
        const QString word = CutToken(rest, u" "_s);
        text += u" or "_s + column + u" like ?"_s;
        condition.Binds.append(QString(u'%' + word + u'%'));
    }
    if (!text.isEmpty()) {
        text.remove(0, text.indexOf(u" or"_s) + 3);
        condition.Text = u'(' + text + u')';
    }
    return condition;
}

QString GetFileVersion()
{
#ifdef TESSALY_VERSION
    return QStringLiteral(TESSALY_VERSION);
#else
    return u"No version information found"_s;
#endif
}

QString ComputerName()
{
    return QSysInfo::machineHostName().left(255);
}
