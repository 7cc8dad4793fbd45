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
#include <QTemporaryDir>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

constexpr int StallSeconds = 10;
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
    return info.lastModified().msecsTo(QDateTime::currentDateTime()) < 2000;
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
    while (!shared.KillRequest && IsInputBusy(FParams.InputFileName))
        Pause(1000);

    const bool inputIsURL = IsStreamURL(FParams.InputFileName);

    auto lock = std::make_unique<TJobFileLock>();
    QString message;
    if (!FParams.JobFileName.isEmpty()) {
        if (!QFileInfo::exists(FParams.JobFileName)) {
            shared.KillRequest = true;
            message = u"Job is deleted!"_s;
        } else if (!lock->Lock(FParams.JobFileName)) {
            shared.KillRequest = true;
            message = u"Job is inprogress with another apps!"_s;
        }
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
        } else {
            if (probe.Open(EncoderInputUrl(FParams.InputFileName))) {
                video = HasVideo(probe.Facts());
                const qint64 us = probe.Facts().DurationUs;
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
        else if (error.isEmpty() && !QDir().mkpath(outputFolder))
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
            task.Output = FParams.OutPutFileName;
            if (FPreviewWanted && formatCanPreview && video && !previewFile.isEmpty())
                task.PreviewFile = previewFile;
            if (!encoder.Start(EncoderArguments(task)))
                error = encoder.ErrorText();
        }

        if (error.isEmpty()) {
            // Watch: progress, the live end, the stall watchdog, previews.
            QElapsedTimer sinceProgress;
            sinceProgress.start();
            bool anyProgress = false;
            bool endRequested = false;
            while (encoder.IsRunning() && !shared.KillRequest) {
                const QList<TEncoderProgress> reports = encoder.Poll(100);
                for (const TEncoderProgress &r : reports) {
                    anyProgress = true;
                    sinceProgress.restart();
                    positionMs = r.OutTimeUs / 1000;
                    emit progress(positionMs, totalMs, r.Frame, r.Fps, r.Bitrate);
                    const qint64 maxMs = shared.MaxMs;
                    if (inputIsURL && maxMs > 0 && positionMs >= maxMs && !endRequested) {
                        endRequested = true;
                        encoder.RequestStop();
                    }
                }
                if (sinceProgress.elapsed() >= StallSeconds * 1000) {
                    stalled = true;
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
        encoder.Finish(stalled ? 2000 : 15000);
        if (!encoder.ExitedNormally() && !encoder.ErrorText().isEmpty())
            emit logLine(encoder.ErrorText());
    }
    emit progress(-1, 0, 0, 0, 0);

    if (crashed && !encoder.ErrorText().isEmpty())
        emit logLine(encoder.ErrorText());
    if (shared.KillRequest || crashed) {
        emit logLine(u"Failed at "_s + TimeOfDay());
        if (crashed && lock->IsLocked())
            RetainUntilExit(lock.release());
        return JobFailed;
    }
    TMediaProbe check;
    if (check.Open(FParams.OutPutFileName) && !check.Facts().Streams.isEmpty()) {
        check.Close();
        emit logLine(u"Completed at "_s + TimeOfDay());
        if (FParams.DeleteJobFile && QFileInfo::exists(FParams.OutPutFileName))
            lock->RemoveAndUnlock();
        else if (lock->IsLocked())
            RetainUntilExit(lock.release());
        return JobCompleted;
    }
    emit logLine(u"Output is not valid!"_s);
    if (lock->IsLocked())
        RetainUntilExit(lock.release());
    return JobFailed;
}
