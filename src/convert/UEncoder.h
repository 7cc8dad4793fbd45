#pragma once
// The encoder: the `ffmpeg` program run as a child process from an argument list (never
// a shell), its progress read from `-progress pipe:1`, stopped by `q` on its standard
// input so the output is finalised. The argument building and the progress parser are
// pure so that they are tested without a process.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// One progress report (a block of key=value lines ending with "progress=...").
struct TEncoderProgress {
    qint64 Frame = 0;
    double Fps = 0;
    double Bitrate = 0;   // kbit/s; 0 when ffmpeg says "N/A"
    qint64 OutTimeUs = 0; // media time written so far
    bool End = false;     // "progress=end"
};

// Byte-fed: lines may arrive split anywhere; unknown keys and garbage lines are ignored.
class TProgressParser {
public:
    QList<TEncoderProgress> Feed(const QByteArray &bytes);
    void Reset();

private:
    void TakeLine(const QByteArray &line, QList<TEncoderProgress> &reports);
    QByteArray FPending;
    TEncoderProgress FCurrent;
};

// Shortest general decimal form with "." (300, 12.5).
QString EncoderNumberText(double value);
// A chunk list: paths each followed by "|".
bool IsChunkList(const QString &input);
// The input as ffmpeg is to read it: a chunk list as "concat:" of absolute paths (one
// joined, seekable byte stream), a URL or a "concat:" input unchanged, a local file as a
// "file:" URL so that no name can be taken for an option.
QString EncoderInputUrl(const QString &input);
// An output that ffmpeg is to write through a network protocol (udp://, srt://, rtmp://, ...);
// any other name, "-report://x" too, is a local file.
bool IsOutputURL(const QString &output);
// "#totalduration" followed by a number N and ":" becomes N + lengthSeconds and ":".
QString ApplyTotalDuration(const QString &format, qint64 lengthSeconds);
// Preview pictures only while video is re-encoded: not for stream copy, not audio-only.
bool FormatCanPreview(const QString &format);
// Words of an option string split as a shell splits them (quotes respected).
QStringList SplitFormat(const QString &format);
// The program to run: $TESSALY_FFMPEG when set, else "ffmpeg" from the PATH.
QString FFmpegProgram();

struct TEncoderTask {
    QString Input;              // as in the job: URL, file, chunk list
    double SelStart = -1;       // -1: no seek
    double SelDur = -1;         // -1: whole input
    bool UseDurationOption = true; // false for live recordings, ended by progress instead
    QString Format;             // output options
    QString Output;             // output file
    QString PreviewFile;        // empty: no preview output
};
QStringList EncoderArguments(const TEncoderTask &task);

// One ffmpeg run, driven from a single thread by polling (the job's worker).
class TEncoderProcess {
public:
    TEncoderProcess();
    ~TEncoderProcess();
    TEncoderProcess(const TEncoderProcess &) = delete;
    TEncoderProcess &operator=(const TEncoderProcess &) = delete;

    bool Start(const QStringList &arguments);
    // Waits up to waitMs for output and returns the progress reports that arrived.
    QList<TEncoderProgress> Poll(int waitMs);
    bool IsRunning() const;
    // Asks ffmpeg to finish the output and end ("q").
    void RequestStop();
    // Waits for the end; after waitMs it is interrupted (SIGTERM), then killed.
    void Finish(int waitMs);
    bool ExitedNormally() const; // ended by itself with exit status 0
    // How it ended when not normally: "killed by signal SIGKILL (Killed)", "exit code 1";
    // empty while running or after a normal end.
    QString EndText() const;
    // The last lines of its error output (or why it could not be started).
    QString ErrorText() const;

private:
    void ReadError();
    std::unique_ptr<QProcess> FProcess;
    TProgressParser FParser;
    QStringList FErrorLines;
    QByteArray FErrorPending;
    QString FStartError;
};
