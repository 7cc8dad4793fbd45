#include "UChunkAdapter.h"
#include "UArchive.h"
#include "uMultiFileStream.h"

#include <QElapsedTimer>
#include <QThread>

#include <condition_variable>
#include <thread>

namespace {
constexpr int kPollMs = 40;
// How often the folder is listed again while the recorder has not started the next chunk.
constexpr auto kRetry = std::chrono::milliseconds(250);
// How long a reader at the end waits for the first look for the next chunk when the
// look-ahead had not started it (a seek near the end, a chunk that grew meanwhile).
constexpr int kFirstLookMs = 1000;
} // namespace

// Finds and opens the chunk after the stream's last one on a thread of its own: the
// demuxer's thread must not list a folder or open a file while playback waits for it.
// It starts looking once the reader is in the last chunk, so the next one is ready (open)
// when the reader reaches the end.
class TNextChunkFinder {
public:
    ~TNextChunkFinder()
    {
        {
            std::lock_guard lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }
    // Look for the chunk after last (again and again until it exists or another is asked).
    void Want(const QString &last)
    {
        {
            std::lock_guard lock(FMutex);
            if (FWanted == last)
                return;
            FWanted = last;
            FDone.clear();
            FLooked.clear();
            FFound.reset();
            FFoundName.clear();
            if (!FThread.joinable())
                FThread = std::thread([this] { Run(); });
        }
        FWake.notify_all();
    }
    // The opened chunk after last, once found; null when there is none (yet). Waits at
    // most waitMs for the first look after last, so that a chunk the recorder has started
    // is appended at once even when nobody asked for it earlier.
    std::unique_ptr<QFile> Take(const QString &last, QString &name, int waitMs)
    {
        Want(last);
        std::unique_lock lock(FMutex);
        FWake.wait_for(lock, std::chrono::milliseconds(waitMs),
                       [&] { return FQuit || FWanted != last || FLooked == last || FFound; });
        if (FWanted != last || !FFound)
            return {};
        name = std::exchange(FFoundName, QString());
        return std::move(FFound);
    }
    void Clear()
    {
        std::lock_guard lock(FMutex);
        FWanted.clear();
        FDone.clear();
        FLooked.clear();
        FFound.reset();
        FFoundName.clear();
    }

private:
    void Run()
    {
        std::unique_lock lock(FMutex);
        while (!FQuit) {
            if (FWanted.isEmpty() || FWanted == FDone) {
                FWake.wait(lock);
                continue;
            }
            const QString last = FWanted;
            lock.unlock();
            const QString next = NextChunkFileName(last, true);
            std::unique_ptr<QFile> file;
            if (!next.isEmpty()) {
                try {
                    file = TMultiFileStream::OpenChunk(next);
                } catch (const EFileError &) {
                    // The recorder may not have made it readable yet: the next round.
                }
            }
            lock.lock();
            if (FWanted != last)
                continue;
            FLooked = last;
            FWake.notify_all();
            if (file) {
                FFound = std::move(file);
                FFoundName = next;
                FDone = last;
                continue;
            }
            FWake.wait_for(lock, kRetry, [&] { return FQuit || FWanted != last; });
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    QString FWanted;
    QString FDone;   // the last chunk whose successor was found
    QString FLooked; // the last chunk whose successor was looked for at least once
    std::unique_ptr<QFile> FFound;
    QString FFoundName;
    bool FQuit = false;
    std::thread FThread;
};

TChunkAdapter::TChunkAdapter()
    : FFinder(std::make_unique<TNextChunkFinder>())
{
}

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
    FFinder->Clear();
    FCancel = false;
    FWake = false;
    FSequential = 0;
    return fs->Count() > 0;
}

bool TChunkAdapter::FollowRun(const std::shared_ptr<TMultiFileStream> &fs)
{
    if (fs->Position() < fs->Size() || Loading || !MAAFindNextFile)
        return false;
    const QString last = fs->LastFileName();
    QString next;
    std::unique_ptr<QFile> file = FFinder->Take(last, next, kFirstLookMs);
    if (!file)
        return false; // a later read tries again
    Loading = true;
    fs->AddOpenedFile(std::move(file));
    Loading = false;
    if (OnChunkAppended)
        OnChunkAppended(next);
    return true;
}

void TChunkAdapter::LookAhead(const std::shared_ptr<TMultiFileStream> &fs)
{
    if (MAAFindNextFile && fs->Idx() == fs->Count() - 1)
        FFinder->Want(fs->LastFileName());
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
        else
            LookAhead(fs);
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
    FFinder->Clear();
    std::lock_guard lock(FMutex);
    FStream.reset();
}

void TChunkAdapter::MAACancel()
{
    FCancel = true;
}
