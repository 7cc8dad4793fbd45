#include "UConverterThread.h"

#include "Common.h"
#include "UConverterQueue.h"
#include "UEncoder.h"
#include "UJobFileLock.h"
#include "UMediaInfo.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

constexpr int Attempts = 3;

QString TimeOfDay()
{
    return QTime::currentTime().toString(u"HH:mm:ss"_s);
}

// The first video stream's length in whole seconds; 0 when not known.
qint64 FirstVideoSeconds(const TMediaFacts &facts)
{
    for (const TStreamFacts &s : facts.Streams) {
        if (s.Kind == TStreamKind::Video)
            return s.DurationUs > 0 ? s.DurationUs / 1000000 : 0;
    }
    return 0;
}

bool HasVideo(const TMediaFacts &facts)
{
    for (const TStreamFacts &s : facts.Streams) {
        if (s.Kind == TStreamKind::Video)
            return true;
    }
    return false;
}

// A hidden name beside the output, its extension kept so that ffmpeg still picks the
// container from it: ".clip.mp4" -> ".clip.3f9a1c07.part.mp4".
QString PartFileName(const QString &output)
{
    const QFileInfo info(output);
    const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size());
    for (;;) {
        const QString name = info.absolutePath() + u"/."_s + base + u'.'
                           + QString::number(QRandomGenerator::global()->generate(), 16)
                           + u".part"_s + suffix;
        if (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink())
            return name;
    }
}

// The output names a file the job reads (the same file by any path or link).
bool OutputIsAnInput(const TConverterParams &params)
{
    const QString &input = params.InputFileName;
    if (params.OutPutFileName.isEmpty() || IsURL(input) || input.startsWith(u"concat:"_s))
        return false;
    const QString output = QFileInfo(params.OutPutFileName).canonicalFilePath();
    if (output.isEmpty())
        return false; // not there yet
    const QStringList names = IsChunkList(input) ? input.split(u'|', Qt::SkipEmptyParts) : QStringList{input};
    for (const QString &name : names) {
        if (QFileInfo(name).canonicalFilePath() == output)
            return true;
    }
    return false;
}

// The first local input that exists but is no regular file (a FIFO, a device, a folder).
QString NotRegularInput(const QString &input)
{
    if (input.isEmpty() || IsURL(input) || input.startsWith(u"concat:"_s))
        return {};
    const QStringList names = IsChunkList(input) ? input.split(u'|', Qt::SkipEmptyParts) : QStringList{input};
    for (const QString &name : names) {
        const QFileInfo info(name);
        if (info.exists() && !info.isFile())
            return name;
    }
    return {};
}

} // namespace

bool IsInputBusy(const QString &input)
{
    if (input.isEmpty() || IsURL(input) || IsChunkList(input) || input.startsWith(u"concat:"_s))
        return false;
    const QFileInfo info(input);
    if (!info.exists() || !info.isFile())
        return false;
    // Linux has no share modes to tell that a copier still writes the file: a file that is
    // tiny or was changed within the last two seconds is taken as still being written.
    if (info.size() < 1024)
        return true;
    // A clock set wrong or a copied time can put it in the future: that is no sign of a writer.
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    return age >= 0 && age < 2000;
}

TConverterThread::TConverterThread(const TConverterParams &params,
                                   std::shared_ptr<TJobShared> shared, bool previewWanted,
                                   int retryPauseMs, int startDelayMs)
    : FParams(params)
    , FShared(std::move(shared))
    , FPreviewWanted(previewWanted)
    , FRetryPauseMs(retryPauseMs)
    , FStartDelayMs(startDelayMs)
{
}

TConverterThread::~TConverterThread()
{
    wait();
}

bool TConverterThread::Pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (FShared->KillRequest)
            return false;
        QThread::msleep(qMin<qint64>(100, ms - timer.elapsed() + 1));
    }
    return !FShared->KillRequest;
}

void TConverterThread::run()
{
    const int status = Execute();
    emit done(status);
}

int TConverterThread::Execute()
{
    TJobShared &shared = *FShared;
    if (FStartDelayMs > 0)
        Pause(FStartDelayMs);

    // Not before the job's moment, and not while the input is still being written.
    while (!shared.KillRequest && FParams.When.isValid()
           && FParams.When > QDateTime::currentDateTime())
        Pause(1000);
    QElapsedTimer busyFor;
    busyFor.start();
    bool stillBusy = false;
    while (!shared.KillRequest && IsInputBusy(FParams.InputFileName)) {
        const int limit = shared.InputWaitMs;
        if (limit >= 0 && busyFor.elapsed() >= limit) {
            stillBusy = true;
            break;
        }
        Pause(1000);
    }

    const bool inputIsURL = IsStreamURL(FParams.InputFileName);

    auto lock = std::make_unique<TJobFileLock>();
    QString message;
    if (!FParams.JobFileName.isEmpty()) {
        if (!QFileInfo::exists(FParams.JobFileName)) {
            shared.KillRequest = true;
            shared.TakenElsewhere = true;
            message = u"Job is deleted!"_s;
        } else if (!lock->Lock(FParams.JobFileName)) {
            shared.KillRequest = true;
            shared.TakenElsewhere = true;
            message = u"Job is inprogress with another apps!"_s;
        }
    }
    const QString notRegular = NotRegularInput(FParams.InputFileName);
    if (message.isEmpty() && stillBusy) {
        shared.KillRequest = true;
        message = u"Input is still being written after %1 s!"_s.arg(shared.InputWaitMs / 1000);
    } else if (message.isEmpty() && !notRegular.isEmpty()) {
        // Reading a FIFO or a device would block the job for ever.
        shared.KillRequest = true;
        message = notRegular + u" is not a regular file!"_s;
    } else if (message.isEmpty() && OutputIsAnInput(FParams)) {
        shared.KillRequest = true;
        message = FParams.OutPutFileName + u" is one of the job's inputs!"_s;
    }
    if (!message.isEmpty())
        emit logLine(message);
    else
        emit stateText(u"Open"_s);

    QTemporaryDir previewDir;
    const QString previewFile = previewDir.isValid() ? previewDir.filePath(u"preview.jpg"_s) : QString();
    QDateTime previewSeen;

    TEncoderProcess encoder;
    bool started = false;
    bool stalled = false;
    bool crashed = false;
    qint64 positionMs = 0;
    qint64 inputUs = 0; // the input's length; 0 when not known
    // A local output is written under a temporary name and gets its own only on success: a
    // failure leaves nothing under it, and a file that was there is never touched.
    const bool localOutput = !FParams.OutPutFileName.isEmpty() && !IsOutputURL(FParams.OutPutFileName);
    const QString writing = localOutput ? PartFileName(FParams.OutPutFileName) : FParams.OutPutFileName;
    for (int attempt = 1; attempt <= Attempts && !shared.KillRequest; ++attempt) {
        QString error;
        QString format = FParams.Format;
        qint64 totalMs = 0;
        bool video = true;
        TMediaProbe probe;
        if (inputIsURL) {
            // The live input is opened once to learn the first video stream's length.
            const QString first = FParams.InputFileName.section(u'|', 0, 0);
            if (!probe.Open(first, 10000))
                error = probe.ErrorText();
            const qint64 length = FirstVideoSeconds(probe.Facts());
            format = ApplyTotalDuration(format, length);
            video = HasVideo(probe.Facts());
        } else if (FParams.SelDur != -1 && !FormatCanPreview(format)) {
            // A set length and no preview: nothing below needs the input's facts, and
            // probing a long chunk list opens every chunk once more before ffmpeg does.
            format = ApplyTotalDuration(format, 0);
        } else {
            // The probe makes a local name a "file:" URL itself; a chunk list is "concat:".
            const QString &input = FParams.InputFileName;
            if (probe.Open(IsChunkList(input) ? EncoderInputUrl(input) : input)) {
                video = HasVideo(probe.Facts());
                const qint64 us = probe.Facts().DurationUs;
                inputUs = qMax<qint64>(0, us);
                if (us > 0)
                    totalMs = us / 1000 - qint64(qMax(0.0, FParams.SelStart) * 1000);
            }
            format = ApplyTotalDuration(format, 0);
        }
        probe.Close();
        if (FParams.SelDur != -1)
            totalMs = qint64(FParams.SelDur * 1000);

        const QString outputFolder = QFileInfo(FParams.OutPutFileName).absolutePath();
        if (FParams.OutPutFileName.isEmpty())
            error = u"no output file"_s;
        else if (error.isEmpty() && localOutput && !QDir().mkpath(outputFolder))
            error = u"cannot create the folder %1"_s.arg(outputFolder);

        const bool formatCanPreview = FormatCanPreview(format);
        emit canPreview(formatCanPreview && video);
        if (error.isEmpty()) {
            TEncoderTask task;
            task.Input = FParams.InputFileName;
            task.SelStart = FParams.SelStart;
            task.SelDur = FParams.SelDur;
            // A live recording ends by progress against the bar's maximum, which "Edit
            // settings" may move while it runs; a fixed -t could not be lengthened.
            task.UseDurationOption = !inputIsURL;
            task.Format = format;
            task.Output = writing;
            // What an attempt before left; the encoder writes over nothing.
            if (localOutput)
                QFile::remove(writing);
            if (!previewFile.isEmpty())
                QFile::remove(previewFile);
            if (FPreviewWanted && formatCanPreview && video && !previewFile.isEmpty())
                task.PreviewFile = previewFile;
            if (!encoder.Start(EncoderArguments(task)))
                error = encoder.ErrorText();
        }

        if (error.isEmpty()) {
            // Watch: progress, the live end, the stall watchdog, previews. The watchdog
            // counts from the last time the media time moved on: reports whose time stands
            // still (a chunk of zeros) are no progress, and before the first move an
            // encoder slow to start on a loaded machine has the wider start allowance.
            // Once reporting, an encoder that falls silent (blocked on an input that stopped
            // delivering) has stalled as well.
            QElapsedTimer sinceProgress;
            sinceProgress.start();
            QElapsedTimer sinceReport;
            bool anyProgress = false;
            bool moving = false;
            qint64 lastOutUs = 0;
            bool endRequested = false;
            while (encoder.IsRunning() && !shared.KillRequest) {
                const QList<TEncoderProgress> reports = encoder.Poll(100);
                for (const TEncoderProgress &r : reports) {
                    anyProgress = true;
                    sinceReport.start();
                    if (r.OutTimeUs > lastOutUs) {
                        lastOutUs = r.OutTimeUs;
                        moving = true;
                        sinceProgress.restart();
                    }
                    positionMs = r.OutTimeUs / 1000;
                    emit progress(positionMs, totalMs, r.Frame, r.Fps, r.Bitrate);
                    const qint64 maxMs = shared.MaxMs;
                    if (inputIsURL && maxMs > 0 && positionMs >= maxMs && !endRequested) {
                        endRequested = true;
                        encoder.RequestStop();
                    }
                }
                const int stallMs = shared.StallMs;
                const int limitMs = moving ? stallMs : shared.StartMs.load();
                const bool silent = sinceReport.isValid() && sinceReport.elapsed() >= stallMs;
                if (sinceProgress.elapsed() >= limitMs || silent) {
                    stalled = true;
                    emit logLine(u"The encoder stalled: no progress for %1 s"_s.arg(
                        EncoderNumberText((silent ? stallMs : limitMs) / 1000.0)));
                    break;
                }
                if (!previewFile.isEmpty()) {
                    const QFileInfo pic(previewFile);
                    if (pic.exists() && pic.lastModified() != previewSeen) {
                        previewSeen = pic.lastModified();
                        QImage image(previewFile);
                        if (!image.isNull())
                            emit preview(image);
                    }
                }
            }
            if (stalled || shared.KillRequest || anyProgress) {
                started = true;
                // An encoder that ended by itself with an error (killed, crashed) left a cut
                // output that may still open: that is no success.
                if (!stalled && !shared.KillRequest && !encoder.IsRunning()) {
                    encoder.Finish(2000);
                    crashed = !encoder.ExitedNormally();
                }
                break;
            }
            encoder.Finish(5000);
            if (encoder.ExitedNormally()) {
                started = true;
                break;
            }
            error = encoder.ErrorText();
        }
        emit logLine(error);
        if (attempt < Attempts)
            Pause(FRetryPauseMs);
    }

    if (shared.KillRequest)
        lock->Unlock();

    // Stop the encoder so that it finishes its output, then fill the bar.
    if (started) {
        encoder.RequestStop();
        encoder.Finish(stalled || shared.Discard ? 2000 : 15000);
        if (!encoder.ExitedNormally() && !encoder.ErrorText().isEmpty())
            emit logLine(encoder.ErrorText());
        // Ended by itself mid-export: say how, a signal gives no error line of its own.
        if (crashed)
            emit logLine(u"The encoder died: "_s + encoder.EndText());
    }
    emit progress(-1, 0, 0, 0, 0);

    // Stopped by the operator: what ffmpeg finished on "q" is kept, the job still fails.
    // Stopped because the program closes: a cut clip is no export, nothing is kept.
    if (shared.KillRequest && !shared.Discard && started && localOutput && QFileInfo::exists(writing)
        && !QFile::rename(writing, FParams.OutPutFileName))
        emit logLine(FParams.OutPutFileName + u" already Exist!"_s);
    // A live input that stopped delivering ends the recording there: what was written
    // counts. Any other input was cut short: no export.
    const bool failedByStall = stalled && !inputIsURL;
    if (shared.KillRequest || crashed || failedByStall) {
        if (localOutput)
            QFile::remove(writing);
        if (shared.Discard && started)
            emit logLine(u"Stopped as the program ends; the unfinished output is removed"_s);
        emit logLine(u"Failed at "_s + TimeOfDay());
        if ((crashed || failedByStall) && lock->IsLocked())
            RetainUntilExit(lock.release());
        return JobFailed;
    }
    QString problem = OutputProblem(writing, inputIsURL, inputUs, encoder.ExitedNormally());
    // Never over a file that appeared meanwhile (the rename does not replace).
    if (problem.isEmpty() && localOutput && !QFile::rename(writing, FParams.OutPutFileName))
        problem = FParams.OutPutFileName + u" already Exist!"_s;
    if (localOutput)
        QFile::remove(writing);
    if (problem.isEmpty()) {
        emit logLine(u"Completed at "_s + TimeOfDay());
        if (FParams.DeleteJobFile && QFileInfo::exists(FParams.OutPutFileName))
            lock->RemoveAndUnlock();
        else if (lock->IsLocked())
            RetainUntilExit(lock.release());
        return JobCompleted;
    }
    emit logLine(problem);
    if (lock->IsLocked())
        RetainUntilExit(lock.release());
    return JobFailed;
}

QString TConverterThread::OutputProblem(const QString &output, bool inputIsURL, qint64 inputUs,
                                        bool encoderOk) const
{
    static const QString invalid = u"Output is not valid!"_s;
    if (IsOutputURL(output))
        return encoderOk ? QString() : invalid;
    TMediaProbe check;
    if (!check.Open(output) || check.Facts().Streams.isEmpty())
        return invalid;
    // What the job asked for: its duration, else the input from its start on. A live input
    // ends at the bar's maximum, which may move: only its streams are checked.
    double askedSeconds = -1;
    if (!inputIsURL) {
        if (FParams.SelDur != -1)
            askedSeconds = FParams.SelDur;
        else if (FParams.SelStart > 0 && inputUs > 0)
            askedSeconds = inputUs / 1e6 - FParams.SelStart;
    }
    if (askedSeconds == -1)
        return {};
    const qint64 outUs = check.Facts().DurationUs;
    const double outSeconds = outUs > 0 ? outUs / 1e6 : 0;
    if (askedSeconds > 0 && qAbs(outSeconds - askedSeconds) <= DurationTolerance(askedSeconds))
        return {};
    return invalid + u" %1 s written, %2 s asked"_s.arg(EncoderNumberText(qRound64(outSeconds * 100) / 100.0),
                                                       EncoderNumberText(qMax(0.0, qRound64(askedSeconds * 100) / 100.0)));
}

double DurationTolerance(double askedSeconds)
{
    // Seeking and cutting land on frames and key frames: a second, or 1 % of long clips.
    return qMax(1.0, askedSeconds / 100);
}
