#pragma once
// The Extract dialog's pure pieces: the six output formats, their option strings, the
// size and stream-mapping pieces, and the proposed output file name.
#include <QDateTime>
#include <QString>

inline constexpr int FormatCount = 6; // 0 as source, 1 Mpeg2, 2 x264 .mpg, 3 x264 .mp4, 4 n264, 5 mp3

// ".ts", ".mpg", ".mpg", ".mp4", ".mp4", ".mp3"; empty outside 0..5.
QString FormatExtension(int index);
// The save dialog's filter of a format, in Qt's form ("ts file (*.ts)").
QString FormatFilter(int index);
// Size piece of the "Size" box: item 0 empty, 1 half, 2 quarter (blanks included).
QString SizePiece(int cbSizeIndex);
// " -map 0:0 ", " -map 0:1 ", " -map 0:2 " for the ticked streams, in that order.
QString MappingPiece(bool s0, bool s1, bool s2);
// The job's option string of a format; bitrate is the bit-rate text as typed (kbit/s).
// Empty outside 0..5.
QString FormatOptions(int index, const QString &bitrate, const QString &sizePiece,
                      const QString &mappingPiece);
// Minutes (at least three digits) ":" seconds (two digits): 300 gives "005:00".
QString DurationText(int seconds);
// Seconds of a DurationText ("005:00" gives 300); -1 when it is not of that form.
int DurationSeconds(const QString &text);
// The proposed output path: channel_START_DURATION + the format's extension, where START
// is the time of day of when ("HH-NN-SS") for a live input (selStart -1), otherwise
// selStart in the duration form; ":" become "-" and "/" become "_" in the name. lastFolder
// is the folder of the file last chosen (empty when none: the name follows a bare "/").
QString ProposedFileName(const QString &channel, int selStart, int selDur, const QDateTime &when,
                         int formatIndex, const QString &lastFolder);
// path with its extension replaced by ext (".mp4"); ext is appended when path has none.
QString ChangeFileExt(const QString &path, const QString &ext);
