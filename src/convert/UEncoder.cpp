#include "UEncoder.h"

#include "Common.h"
#include "UMediaInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int ErrorLinesKept = 8;

// ffmpeg's "bitrate=1234.5kbits/s"; "N/A" gives 0.
double BitrateOf(const QByteArray &value)
{
    QByteArray digits;
    for (char c : value) {
        if ((c >= '0' && c <= '9') || c == '.')
            digits += c;
        else
            break;
    }
    return digits.toDouble();
}

// The options of an output's word list that cut it in time ("-ss 5", "-t 10", "-to 30").
QStringList TimeLimitOptions(const QStringList &words)
{
    QStringList found;
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString &word = words.at(i);
        if (word == u"-ss"_s || word == u"-t"_s || word == u"-to"_s) {
            found << word << words.at(i + 1);
            ++i;
        }
    }
    return found;
}

} // namespace

void TProgressParser::Reset()
{
    FPending.clear();
    FCurrent = {};
}

QList<TEncoderProgress> TProgressParser::Feed(const QByteArray &bytes)
{
    QList<TEncoderProgress> reports;
    FPending += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = FPending.indexOf('\n', start);
        if (nl < 0)
            break;
        TakeLine(FPending.mid(start, nl - start), reports);
        start = nl + 1;
    }
    FPending.remove(0, start);
    // A line without end that grows without limit is garbage, not progress.
    if (FPending.size() > 4096)
        FPending.clear();
    return reports;
}

void TProgressParser::TakeLine(const QByteArray &rawLine, QList<TEncoderProgress> &reports)
{
    const QByteArray line = rawLine.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return;
    const QByteArray key = line.left(eq).trimmed();
    const QByteArray value = line.mid(eq + 1).trimmed();
    bool ok = false;
    if (key == "frame") {
        const qint64 v = value.toLongLong(&ok);
        if (ok)
            FCurrent.Frame = v;
    } else if (key == "fps") {
        const double v = value.toDouble(&ok);
        if (ok)
            FCurrent.Fps = v;
    } else if (key == "bitrate") {
        FCurrent.Bitrate = BitrateOf(value);
    } else if (key == "out_time_us") {
        const qint64 v = value.toLongLong(&ok);
        if (ok && v >= 0)
            FCurrent.OutTimeUs = v;
    } else if (key == "progress") {
        if (value != "continue" && value != "end")
            return;
        FCurrent.End = value == "end";
        reports.append(FCurrent);
        FCurrent.End = false;
    }
}

QString EncoderNumberText(double value)
{
    return GeneralNumberText(value);
}

bool IsChunkList(const QString &input)
{
    return input.contains(u'|') && !input.startsWith(u"concat:"_s) && !IsURL(input);
}

QString EncoderInputUrl(const QString &input)
{
    if (input.startsWith(u"concat:"_s) || IsURL(input))
        return input;
    if (IsChunkList(input)) {
        QStringList parts;
        for (const QString &name : input.split(u'|', Qt::SkipEmptyParts))
            parts.append(QFileInfo(name).absoluteFilePath());
        return u"concat:"_s + parts.join(u'|');
    }
    return u"file:"_s + QFileInfo(input).absoluteFilePath();
}

bool IsOutputURL(const QString &output)
{
    // Only protocols a site sends its exports or its live copies over; never "file",
    // "concat", "pipe" or a name that would be read as an option.
    static const QStringList schemes{u"udp"_s,  u"rtp"_s,   u"srt"_s,  u"rist"_s,    u"tcp"_s,
                                     u"rtmp"_s, u"rtmps"_s, u"http"_s, u"https"_s, u"icecast"_s};
    const qsizetype at = output.indexOf(u"://"_s);
    return at > 0 && schemes.contains(output.left(at).toLower());
}

QString ApplyTotalDuration(const QString &format, qint64 lengthSeconds)
{
    static const QString marker = u"#totalduration"_s;
    const qsizetype at = format.indexOf(marker);
    if (at < 0)
        return format;
    const QString kept = format.left(at);
    const QString after = format.mid(at + marker.size());
    const qsizetype colon = after.indexOf(u':');
    const QString number = colon < 0 ? after : after.left(colon);
    const QString rest = colon < 0 ? QString() : after.mid(colon + 1);
    bool ok = false;
    qint64 n = number.trimmed().toLongLong(&ok);
    if (!ok)
        n = 0;
    return kept + QString::number(n + lengthSeconds) + u":"_s + rest;
}

bool FormatCanPreview(const QString &format)
{
    const QStringList words = SplitFormat(format);
    if (format.contains(u"-vcodec copy"_s) || format.contains(u"-c copy"_s)
        || format.contains(u"-c:v copy"_s) || words.contains(u"-vn"_s))
        return false;
    // Audio-only outputs carry no pictures.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words.at(i) == u"-f"_s && (words.at(i + 1) == u"mp3"_s || words.at(i + 1) == u"wav"_s))
            return false;
    }
    return true;
}

QStringList SplitFormat(const QString &format)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'\\' && quote == u'"' && i + 1 < format.size()
                     && (format.at(i + 1) == u'"' || format.at(i + 1) == u'\\'))
                word += format.at(++i);
            else
                word += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            inWord = true;
        } else if (c == u'\\' && i + 1 < format.size()) {
            word += format.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QString FFmpegProgram()
{
    const QString env = qEnvironmentVariable("TESSALY_FFMPEG");
    return env.isEmpty() ? u"ffmpeg"_s : env;
}

QStringList EncoderArguments(const TEncoderTask &task)
{
    QStringList args{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-nostats"_s,
                     u"-progress"_s,    u"pipe:1"_s,
                     // Never over an existing file, also not one the job's options name.
                     u"-n"_s};
    // Input analysis is limited to 1.5 s of media.
    args << u"-analyzeduration"_s << u"1500000"_s;
    if (task.SelStart != -1)
        args << u"-ss"_s << EncoderNumberText(task.SelStart);
    if (IsURL(task.Input) && task.Input.contains(u'|')) {
        // Several stream inputs of one task: the first with the input options, the others
        // plain, a still picture looped.
        const QStringList names = task.Input.split(u'|', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i > 0 && IsImageFile(names.at(i)))
                args << u"-loop"_s << u"1"_s;
            args << u"-i"_s << EncoderInputUrl(names.at(i));
        }
    } else {
        args << u"-i"_s << EncoderInputUrl(task.Input);
    }
    if (task.SelDur != -1 && task.UseDurationOption)
        args << u"-t"_s << EncoderNumberText(task.SelDur);
    const QStringList formatWords = SplitFormat(task.Format);
    args << formatWords;
    QString output = task.Output;
    if (!IsOutputURL(output))
        output = u"file:"_s + QFileInfo(output).absoluteFilePath();
    args << output;
    if (!task.PreviewFile.isEmpty()) {
        // Output options hold for one output only: without the main output's length the
        // preview decodes on to the end of the input, and ffmpeg's progress (the furthest
        // output) runs past the clip.
        if (task.SelDur != -1 && task.UseDurationOption)
            args << u"-t"_s << EncoderNumberText(task.SelDur);
        args << TimeLimitOptions(formatWords);
        args << u"-map"_s << u"0:v"_s << u"-vf"_s << u"fps=1"_s << u"-f"_s << u"image2"_s
             << u"-update"_s << u"1"_s << u"-atomic_writing"_s << u"1"_s << task.PreviewFile;
    }
    return args;
}

TEncoderProcess::TEncoderProcess() = default;

TEncoderProcess::~TEncoderProcess()
{
    if (FProcess && FProcess->state() != QProcess::NotRunning)
        Finish(3000);
}

bool TEncoderProcess::Start(const QStringList &arguments)
{
    FProcess = std::make_unique<QProcess>();
    FParser.Reset();
    FErrorLines.clear();
    FErrorPending.clear();
    FStartError.clear();
    const pid_t parent = getpid();
    FProcess->setChildProcessModifier([parent] {
        // The encoder never outlives the program: killed or crashed, nobody would stop it,
        // and it would go on filling the disk.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // A group of its own: a terminal's Ctrl+C reaches the program, which then stops
        // the encoder as it stops a job, rather than both racing to their ends.
        ::setpgid(0, 0);
    });
    FProcess->setProgram(FFmpegProgram());
    FProcess->setArguments(arguments);
    FProcess->start(QIODevice::ReadWrite);
    if (!FProcess->waitForStarted(10000)) {
        FStartError = u"cannot start %1: %2"_s.arg(FFmpegProgram(), FProcess->errorString());
        FProcess.reset();
        return false;
    }
    return true;
}

void TEncoderProcess::ReadError()
{
    FErrorPending += FProcess->readAllStandardError();
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = FErrorPending.indexOf('\n', start);
        if (nl < 0)
            break;
        const QString line = QString::fromLocal8Bit(FErrorPending.mid(start, nl - start)).trimmed();
        if (!line.isEmpty())
            FErrorLines.append(line);
        start = nl + 1;
    }
    FErrorPending.remove(0, start);
    while (FErrorLines.size() > ErrorLinesKept)
        FErrorLines.removeFirst();
}

QList<TEncoderProgress> TEncoderProcess::Poll(int waitMs)
{
    if (!FProcess)
        return {};
    if (FProcess->state() != QProcess::NotRunning && FProcess->bytesAvailable() == 0)
        FProcess->waitForReadyRead(waitMs);
    ReadError();
    return FParser.Feed(FProcess->readAllStandardOutput());
}

bool TEncoderProcess::IsRunning() const
{
    return FProcess && FProcess->state() != QProcess::NotRunning;
}

void TEncoderProcess::RequestStop()
{
    if (IsRunning()) {
        FProcess->write("q");
        FProcess->waitForBytesWritten(1000);
    }
}

void TEncoderProcess::Finish(int waitMs)
{
    if (!FProcess)
        return;
    if (FProcess->state() != QProcess::NotRunning && !FProcess->waitForFinished(waitMs)) {
        // A blocking read of a stalled input does not see "q". Once running, ffmpeg lets
        // only a second signal interrupt its input; it still finishes its output then.
        FProcess->terminate();
        if (!FProcess->waitForFinished(1000))
            FProcess->terminate();
        if (!FProcess->waitForFinished(5000)) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
    ReadError();
    FParser.Feed(FProcess->readAllStandardOutput());
}

bool TEncoderProcess::ExitedNormally() const
{
    return FProcess && FProcess->state() == QProcess::NotRunning
        && FProcess->exitStatus() == QProcess::NormalExit && FProcess->exitCode() == 0;
}

QString TEncoderProcess::EndText() const
{
    if (!FProcess || FProcess->state() != QProcess::NotRunning || ExitedNormally())
        return {};
    const int code = FProcess->exitCode();
    if (FProcess->exitStatus() == QProcess::CrashExit) {
        // On Unix a crashed child's exit code is the signal that ended it.
        const char *abbrev = sigabbrev_np(code);
        const QString name = abbrev ? u"SIG"_s + QString::fromLatin1(abbrev) : QString::number(code);
        return u"killed by signal %1 (%2)"_s.arg(name, QString::fromLocal8Bit(strsignal(code)));
    }
    return u"exit code %1"_s.arg(code);
}

QString TEncoderProcess::ErrorText() const
{
    if (!FStartError.isEmpty())
        return FStartError;
    QStringList lines = FErrorLines;
    if (!FErrorPending.trimmed().isEmpty())
        lines.append(QString::fromLocal8Bit(FErrorPending).trimmed());
    return lines.join(u"\r\n"_s);
}
