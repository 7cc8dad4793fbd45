#pragma once
// Archive chunks with tones of known loudness, made at test time with the real ffmpeg:
// MPEG-TS with a 160x120 picture, cut by the segment muxer as a recorder cuts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>

namespace loudness_media {

using namespace Qt::StringLiterals;

inline QString TmpDir(const QString &sub)
{
    QString base = qEnvironmentVariable("TESSALY_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath() + u"/tessaly_loudness_tests"_s;
    const QString dir = base + u'/' + sub;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

inline bool RunFFmpeg(const QStringList &args)
{
    QProcess p;
    p.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A sine's amplitude for a level in dBFS.
inline QString Amp(double dbfs)
{
    return QString::number(std::pow(10.0, dbfs / 20.0), 'g', 10);
}

// 1 kHz tone whose level steps through (dBFS, seconds) pairs.
inline QString Steps(const QList<QPair<double, double>> &steps)
{
    QString expr = Amp(steps.last().first);
    double at = 0;
    QStringList opens;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        at += steps.at(i).second;
        opens.append(u"if(lt(t,%1),%2,"_s.arg(at).arg(Amp(steps.at(i).first)));
    }
    return opens.join(QString()) + expr + QString(opens.size(), u')') + u"*sin(2*PI*1000*t)"_s;
}

// Chunks of about `each` seconds of a 160x120 picture and the audio of `channels` (one
// expression each) coded with codec: folder/chunk000.ts, ... "s302m" is PCM in the
// transport stream (lossless, for exact references); "mp2" is what the recorders write.
inline QStringList MakeChunks(const QString &folder, const QStringList &channels, double seconds, int each,
                       const QString &codec = u"mp2"_s)
{
    const QString whole = folder + u"/whole.tsx"_s;
    const QString d = QString::number(seconds);
    QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25:duration="_s + d,
                     u"-f"_s, u"lavfi"_s, u"-i"_s,
                     u"aevalsrc=exprs='%1':s=48000:d=%2"_s.arg(channels.join(u'|'), d)};
    if (channels.size() == 6)
        args << u"-channel_layout"_s << u"5.1"_s;
    args << u"-c:v"_s << u"mpeg2video"_s << u"-g"_s << u"25"_s << u"-c:a"_s << codec;
    if (codec == u"s302m"_s)
        args << u"-strict"_s << u"-2"_s; // ffmpeg calls its encoder experimental
    else
        args << u"-b:a"_s << (channels.size() == 6 ? u"640k"_s : u"384k"_s);
    args << u"-f"_s << u"mpegts"_s << whole;
    if (!RunFFmpeg(args))
        return {};
    if (!RunFFmpeg({u"-i"_s, whole, u"-c"_s, u"copy"_s, u"-f"_s, u"segment"_s, u"-segment_time"_s,
                    QString::number(each), u"-segment_format"_s, u"mpegts"_s, folder + u"/chunk%03d.ts"_s}))
        return {};
    QFile::remove(whole);
    QStringList chunks;
    for (const QFileInfo &fi : QDir(folder).entryInfoList({u"chunk*.ts"_s}, QDir::Files, QDir::Name))
        chunks.append(fi.absoluteFilePath());
    return chunks;
}

} // namespace loudness_media
using namespace loudness_media;
