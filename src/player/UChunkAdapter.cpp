#include "UChunkAdapter.h"
#include "UArchive.h"
#include "uMultiFileStream.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
constexpr int kPollMs = 40;
} // namespace

TChunkAdapter::TChunkAdapter() = default;
TChunkAdapter::~TChunkAdapter() = default;

void TChunkAdapter::SetSource(const QString &fileNames)
{
    std::lock_guard lock(FMutex);
    FSource = fileNames;
}

QString TChunkAdapter::Source() const
{
    std::lock_guard lock(FMutex);
    return FSource;
}

std::shared_ptr<TMultiFileStream> TChunkAdapter::Stream() const
{
    std::lock_guard lock(FMutex);
    return FStream;
}

bool TChunkAdapter::HasStream() const { return Stream() != nullptr; }

qint64 TChunkAdapter::Position() const
{
    const auto fs = Stream();
    return fs ? fs->Position() : 0;
}

qint64 TChunkAdapter::Size() const
{
    const auto fs = Stream();
    return fs ? fs->Size() : 0;
}

QString TChunkAdapter::CurrentChunk() const
{
    const auto fs = Stream();
    return fs ? fs->CurrentFileName() : QString();
}

QString TChunkAdapter::FileNames() const
{
    const auto fs = Stream();
    return fs ? fs->FileName() : QString();
}

bool TChunkAdapter::MAAOpen(const QString &uri)
{
    Q_UNUSED(uri); // the stream is built from the session's current source
    std::shared_ptr<TMultiFileStream> fs;
    try {
        fs = std::make_shared<TMultiFileStream>(Source(), OnTrackBar);
    } catch (const std::exception &) {
        return false;
    }
    {
        std::lock_guard lock(FMutex);
        FStream = fs;
    }
    MAAFindNextFile = true;
    FCancel = false;
    FWake = false;
    FSequential = 0;
    return fs->Count() > 0;
}

bool TChunkAdapter::FollowRun(const std::shared_ptr<TMultiFileStream> &fs)
{
    if (fs->Position() < fs->Size() || Loading || !MAAFindNextFile)
        return false;
    const QString next = NextChunkFileName(fs->LastFileName(), true);
    if (next.isEmpty())
        return false; // a later read tries again
    Loading = true;
    bool appended = false;
    try {
        fs->AddFile(next);
        appended = true;
    } catch (const std::exception &) {
        // The recorder may not have created it readable yet; try again on a later read.
    }
    Loading = false;
    if (appended && OnChunkAppended)
        OnChunkAppended(next);
    return appended;
}

qint64 TChunkAdapter::MAARead(char *buffer, qint64 count)
{
    const auto fs = Stream();
    if (!fs)
        return -1;
    qint64 n = fs->Read(buffer, count);
    if (n == 0 && FollowRun(fs))
        n = fs->Read(buffer, count);
    if (n == 0 && FSequential >= FWaitAfterBytes) {
        // The live edge: the recorder is still writing the last chunk or about to start
        // the next one. Wait for either, but never past the time-out, a seek or a stop.
        QElapsedTimer waited;
        waited.start();
        FWake = false;
        while (n == 0 && !FWake && !FCancel && waited.elapsed() < FReadTimeoutMs) {
            QThread::msleep(kPollMs);
            n = fs->Read(buffer, count);
            if (n == 0 && FollowRun(fs))
                n = fs->Read(buffer, count);
        }
    }
    if (n > 0) {
        FSequential += n;
        if (fs->Position() >= fs->Size())
            FollowRun(fs);
    }
    return n;
}

qint64 TChunkAdapter::MAASeek(qint64 offset)
{
    const auto fs = Stream();
    if (!fs)
        return -1;
    FSequential = 0;
    FWake = false;
    return fs->Seek(offset, 0);
}

qint64 TChunkAdapter::MAASize()
{
    const auto fs = Stream();
    return fs ? fs->Size() : -1;
}

void TChunkAdapter::MAAClose()
{
    std::lock_guard lock(FMutex);
    FStream.reset();
}

void TChunkAdapter::MAACancel()
{
    FCancel = true;
}
