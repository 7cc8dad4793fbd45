/*
 * Maps a format index 0..5 to its extension, its save-dialog filter and its ffmpeg option string,
 * and builds the size and stream-map pieces that FormatOptions splices into the video options.
 * DurationText and DurationSeconds convert between seconds and the "MMM:SS" text. ProposedFileName
 * joins the channel, start, duration and extension into a default output path, and ChangeFileExt
 * puts the format's extension on it. Every function is pure and depends only on its arguments.
 */
#include "UFormatOptions.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString FormatExtension(int index)
{
    switch (index) {
    case 0: return u".ts"_s;
    case 1:
    case 2: return u".mpg"_s;
    case 3:
    case 4: return u".mp4"_s;
    case 5: return u".mp3"_s;
    default: return {};
    }
}

QString FormatFilter(int index)
{
    switch (index) {
    case 0: return u"ts file (*.ts)"_s;
    case 1:
    case 2: return u"Mpeg file (*.mpg)"_s;
    // Linux file names are case-sensitive: accept both spellings of the extension.
    case 3:
    case 4: return u"MP4 file (*.MP4 *.mp4)"_s;
    case 5: return u"mp3 file (*.mp3)"_s;
    default: return {};
    }
}

QString SizePiece(int cbSizeIndex)
{
    // Rounded down to even numbers: libx264 and 4:2:0 pictures take no odd sizes
    // (480x270 halves to 240x135).
    switch (cbSizeIndex) {
    // Half size: a 1920-wide input gives trunc(1920/4)*2 = 960, and a 1918-wide one gives
    // trunc(479.5)*2 = 958, still even.
    case 1: return u" -vf scale=w=trunc(iw/4)*2:h=trunc(ih/4)*2 "_s;
    // Quarter size: 1920 gives trunc(240)*2 = 480.
    case 2: return u" -vf scale=w=trunc(iw/8)*2:h=trunc(ih/8)*2 "_s;
    default: return {};
    }
}

QString MappingPiece(bool s0, bool s1, bool s2)
{
    QString m;
    if (s0)
        m += u" -map 0:0 "_s;
    if (s1)
        m += u" -map 0:1 "_s;
    if (s2)
        m += u" -map 0:2 "_s;
    return m;
}

QString FormatOptions(int index, const QString &bitrate, const QString &sizePiece,
                      const QString &mappingPiece)
{
    // Formats 1 to 4 share this tail; bitrate "2000" with no size or mapping gives " -b:v 2000k".
    const QString video = sizePiece + u" -b:v "_s + bitrate + u"k"_s + mappingPiece;
    switch (index) {
    // Stream copy cannot be scaled or given a bit rate, so only the mapping is added.
    case 0: return u"-acodec copy -vcodec copy -f mpegts "_s + mappingPiece;
    case 1: return u"-vcodec mpeg2video -acodec mp3 "_s + video;
    case 2:
    case 3: return u"-vcodec libx264 -acodec mp3 "_s + video;
    case 4: return u"-vcodec h264_nvenc -acodec mp3 "_s + video;
    // Audio only: the bit rate applies to audio, and no size or mapping piece is added.
    case 5: return u"-f mp3 -b:a "_s + bitrate + u"k"_s;
    default: return {};
    }
}

QString DurationText(int seconds)
{
    // Minutes are padded to three digits but not capped: 300 gives "005:00", and 6000 gives
    // "100:00".
    return u"%1:%2"_s.arg(seconds / 60, 3, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

int DurationSeconds(const QString &text)
{
    // Minutes may have any number of digits and seconds one or two. Seconds are not checked
    // against 59, so "1:75" gives 60 + 75 = 135.
    static const QRegularExpression form(u"^\\s*(\\d+):(\\d{1,2})\\s*$"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot counts only after the last slash: "/a.b/c" gets ext appended, while "x.ts" becomes
    // "x.mp4".
    if (dot > slash && dot >= 0)
        return path.left(dot) + ext;
    return path + ext;
}

QString ProposedFileName(const QString &channel, int selStart, int selDur, const QDateTime &when,
                         int formatIndex, const QString &lastFolder)
{
    QString name = channel + u"_"_s
                 + (selStart == -1 ? when.toString(u"HH-mm-ss"_s) : DurationText(selStart))
                 + u"_"_s + DurationText(selDur) + FormatExtension(formatIndex);
    // These replacements cover the ':' from DurationText and any '/' in the channel, so the name
    // stays a single path component.
    name.replace(u':', u'-');
    name.replace(u'/', u'_');
    QString folder = lastFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return ChangeFileExt(folder + name, FormatExtension(formatIndex));
}
