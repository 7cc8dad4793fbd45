#pragma once
// Tiny media made at test time with the real ffmpeg: 160x120 video with a tone.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "UMediaInfo.h"

inline QString TestTmpDir(const QString &sub)
{
    QString base = qEnvironmentVariable("TESSALY_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/tessaly_convert_tests");
    const QString dir = base + QLatin1Char('/') + sub;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

inline bool RunFFmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"),
                                                 QStringLiteral("-loglevel"),
                                                 QStringLiteral("error"), QStringLiteral("-y")}
                                          + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// seconds of test picture and tone as MPEG-TS (mpeg2video + mp2, a key frame each second).
inline bool MakeTestTs(const QString &path, int seconds)
{
    const QString d = QString::number(seconds);
    return RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=160x120:rate=25:duration=") + d,
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=") + d,
                      QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-g"),
                      QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("mp2"),
                      QStringLiteral("-f"), QStringLiteral("mpegts"), path});
}

// Splits a TS file into chunk files of about `each` seconds: folder/chunk000.ts, ...
inline QStringList MakeChunks(const QString &folder, int seconds, int each)
{
    const QString whole = folder + QStringLiteral("/whole.tsx");
    if (!MakeTestTs(whole, seconds))
        return {};
    if (!RunFFmpeg({QStringLiteral("-i"), whole, QStringLiteral("-c"), QStringLiteral("copy"),
                    QStringLiteral("-f"), QStringLiteral("segment"), QStringLiteral("-segment_time"),
                    QString::number(each), QStringLiteral("-segment_format"), QStringLiteral("mpegts"),
                    folder + QStringLiteral("/chunk%03d.ts")}))
        return {};
    QFile::remove(whole);
    QStringList chunks;
    for (const QFileInfo &fi : QDir(folder).entryInfoList({QStringLiteral("chunk*.ts")}, QDir::Files, QDir::Name))
        chunks.append(fi.absoluteFilePath());
    return chunks;
}

// Length in seconds of a media file (0 when it does not open).
inline double MediaSeconds(const QString &path)
{
    TMediaProbe probe;
    if (!probe.Open(path) || probe.Facts().DurationUs <= 0)
        return 0;
    return probe.Facts().DurationUs / 1e6;
}
