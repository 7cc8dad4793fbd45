/*
 * Joins chunk files into one byte stream: each entry keeps StartByte, its offset in the joined
 * stream, fixed when it is appended as the stream's size up to then. Read and Seek move FIdx, the
 * current chunk, and position that chunk's handle; Size is the last chunk's start plus its live
 * size, so a chunk still being written makes the stream grow. Handles open on demand through
 * Handle and are closed by CloseIdleHandles, which remembers each closed chunk's size. Public
 * methods take FLock, the private helpers expect it held, and callbacks run after it is released.
 */
#include "uMultiFileStream.h"

#include "Common.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

// Example: 104857600 bytes give 12800 ticks; counts beyond INT_MAX are clamped rather than
// wrapped.
int TrackBarValue(qint64 bytes)
{
    return int(std::min<qint64>(bytes / TMultiFileStream::TrackBarUnit, INT_MAX));
}

} // namespace

std::unique_ptr<QFile> TMultiFileStream::OpenChunk(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    // Unbuffered: the recorder may still be writing, and every size and read must see the
    // file as it is now, not a buffer filled before it grew.
    if (fileName.isEmpty() || !file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFileError(u"Cannot open file \"%1\". %2"_s.arg(
            fileName, fileName.isEmpty() ? u"No file name"_s : file->errorString()));
    return file;
}

TMultiFileStream::TMultiFileStream(const QString &fileNames,
                                   std::function<void(int maximum, int tick)> onTrackBar)
    : OnTrackBar(std::move(onTrackBar))
{
    // Example: "a.ts|b.ts" becomes "a.ts|b.ts|" and is cut into a.ts then b.ts; a chunk that
    // cannot be opened throws out of the constructor.
    QString rest = fileNames;
    if (!rest.endsWith(u'|'))
        rest += u'|';
    // "|" alone (an empty list) yields one empty name, which cannot be opened.
    while (!rest.isEmpty())
        AddFile(CutToken(rest, u"|"_s));
    FIdx = 0;
}

TMultiFileStream::~TMultiFileStream()
{
    Free();
}

qint64 TMultiFileStream::ChunkSize(int index) const
{
    const TTSFiles &entry = FFileNames[size_t(index)];
    // A closed chunk reports the size remembered at closing, so it does not grow until its handle
    // is reopened.
    return entry.fs ? entry.fs->size() : entry.ClosedSize;
}

qint64 TMultiFileStream::ChunkPos(int index) const
{
    const TTSFiles &entry = FFileNames[size_t(index)];
    // A closed chunk counts as positioned at its start.
    return entry.fs ? entry.fs->pos() : 0;
}

QFile *TMultiFileStream::Handle(int index)
{
    TTSFiles &entry = FFileNames[size_t(index)];
    if (!entry.fs) {
        try {
            entry.fs = OpenChunk(entry.Name);
        } catch (const EFileError &) {
            return nullptr; // removed since: nothing more to read of it
        }
    }
    return entry.fs.get();
}

void TMultiFileStream::CloseIdleHandles()
{
    const int last = int(FFileNames.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        TTSFiles &entry = FFileNames[size_t(i)];
        // Kept open: the current chunk, the one Read moves to next, and the last one, which may
        // still be growing. Example: with 10 chunks and FIdx 4, chunks 4, 5 and 9 stay open.
        if (!entry.fs || i == FIdx || i == FIdx + 1 || i == last)
            continue;
        // The size is saved before closing so ChunkSize and the offsets built on it stay the same.
        entry.ClosedSize = entry.fs->size();
        entry.fs.reset();
    }
}

void TMultiFileStream::SeekChunk(int index, qint64 position)
{
    // A chunk position never goes below its start.
    if (QFile *file = Handle(index))
        file->seek(std::max<qint64>(0, position));
}

qint64 TMultiFileStream::ReadChunk(int index, char *buffer, qint64 count)
{
    QFile *file = count > 0 ? Handle(index) : nullptr;
    if (!file)
        return 0;
    const qint64 n = file->read(buffer, count);
    // A read error (-1) counts as zero bytes, so done never shrinks.
    return std::max<qint64>(0, n);
}

qint64 TMultiFileStream::PositionLocked() const
{
    if (FFileNames.empty())
        return 0;
    return FFileNames[size_t(FIdx)].StartByte + ChunkPos(FIdx);
}

qint64 TMultiFileStream::SizeLocked() const
{
    if (FFileNames.empty())
        return 0;
    const int last = int(FFileNames.size()) - 1;
    // Only the last chunk's size is read live; every earlier chunk is bounded by the next chunk's
    // StartByte.
    return ChunkSize(last) + FFileNames.back().StartByte;
}

void TMultiFileStream::AddFile(const QString &fileName)
{
    AddOpenedFile(OpenChunk(fileName));
}

void TMultiFileStream::AddOpenedFile(std::unique_ptr<QFile> file)
{
    int maximum = 0;
    int tick = 0;
    {
        std::lock_guard guard(FLock);
        TTSFiles entry;
        // Example: after chunks of 1000 and 500 bytes, the third starts at 1500.
        entry.StartByte = SizeLocked();
        entry.Name = file->fileName();
        entry.fs = std::move(file);
        FFileNames.push_back(std::move(entry));
        // The chunk that was last until now loses its handle here unless it is the current or the
        // next one.
        CloseIdleHandles();
        maximum = TrackBarValue(SizeLocked());
        tick = TrackBarValue(FFileNames.back().StartByte);
    }
    if (OnTrackBar)
        OnTrackBar(maximum, tick);
}

qint64 TMultiFileStream::Read(char *buffer, qint64 count)
{
    QString changedTo;
    qint64 done = 0;
    {
        std::lock_guard guard(FLock);
        if (FFileNames.empty() || count <= 0)
            return 0;
        const int last = int(FFileNames.size()) - 1;
        // A request that reaches the end of a chunk continues at the start of the next one;
        // only the last chunk may give fewer bytes than asked.
        while (FIdx < last) {
            const qint64 left = std::max<qint64>(0, ChunkSize(FIdx) - ChunkPos(FIdx));
            // A request that ends exactly at a chunk's end still moves on, so the next Read starts
            // in the next chunk. Example: 300 bytes left in chunk 0 and 1000 asked: 300 come from
            // chunk 0 and 700 from chunk 1; with 200 asked, the loop stops and chunk 0 serves them
            // all.
            if (count - done < left)
                break;
            done += ReadChunk(FIdx, buffer + done, left);
            ++FIdx;
            // The next chunk is read from its first byte, whatever position its handle had.
            SeekChunk(FIdx, 0);
            changedTo = FFileNames[size_t(FIdx)].Name;
        }
        done += ReadChunk(FIdx, buffer + done, count - done);
        if (!changedTo.isEmpty())
            CloseIdleHandles();
    }
    // Called only when the read crossed into another chunk, with the name of the last chunk
    // reached.
    if (!changedTo.isEmpty() && OnFileNameChanged)
        OnFileNameChanged(changedTo);
    return done;
}

qint64 TMultiFileStream::Seek(qint64 offset, int origin)
{
    QString current;
    qint64 result = 0;
    {
        std::lock_guard guard(FLock);
        if (FFileNames.empty())
            return 0;
        const int last = int(FFileNames.size()) - 1;
        switch (origin) {
        case 0:
            FIdx = 0;
            // An offset on a boundary stays at the end of the earlier chunk.
            while (FIdx < last && ChunkSize(FIdx) + FFileNames[size_t(FIdx)].StartByte < offset)
                ++FIdx;
            SeekChunk(FIdx, offset - FFileNames[size_t(FIdx)].StartByte);
            break;
        case 2:
            FIdx = last;
            // A position below zero is clamped to the last chunk's start.
            SeekChunk(FIdx, ChunkSize(FIdx) + offset);
            break;
        default: {
            // A negative offset moves inside the current chunk only.
            while (FIdx < last && ChunkSize(FIdx) - ChunkPos(FIdx) < offset) {
                // Each step uses up what is left of the chunk it leaves.
                offset -= ChunkSize(FIdx) - ChunkPos(FIdx);
                ++FIdx;
                SeekChunk(FIdx, 0);
            }
            SeekChunk(FIdx, ChunkPos(FIdx) + offset);
            break;
        }
        }
        CloseIdleHandles();
        result = PositionLocked();
        current = FFileNames[size_t(FIdx)].Name;
    }
    // Called on every seek, even when the chunk did not change.
    if (OnFileNameChanged)
        OnFileNameChanged(current);
    return result;
}

qint64 TMultiFileStream::Position() const
{
    std::lock_guard guard(FLock);
    return PositionLocked();
}

qint64 TMultiFileStream::Size() const
{
    std::lock_guard guard(FLock);
    return SizeLocked();
}

int TMultiFileStream::TBPosition() const
{
    return TrackBarValue(Position());
}

int TMultiFileStream::Count() const
{
    std::lock_guard guard(FLock);
    return int(FFileNames.size());
}

int TMultiFileStream::Idx() const
{
    std::lock_guard guard(FLock);
    return FIdx;
}

QString TMultiFileStream::FileName() const
{
    std::lock_guard guard(FLock);
    QString result;
    for (const TTSFiles &entry : FFileNames)
        result += entry.Name + u'|';
    return result;
}

QString TMultiFileStream::LastFileName() const
{
    std::lock_guard guard(FLock);
    return FFileNames.empty() ? QString() : FFileNames.back().Name;
}

QString TMultiFileStream::CurrentFileName() const
{
    std::lock_guard guard(FLock);
    return FFileNames.empty() ? QString() : FFileNames[size_t(FIdx)].Name;
}

QString TMultiFileStream::GetFileName(int index) const
{
    std::lock_guard guard(FLock);
    if (index < 0 || size_t(index) >= FFileNames.size())
        return {};
    return FFileNames[size_t(index)].Name;
}

qint64 TMultiFileStream::CurrentChunkPosition() const
{
    std::lock_guard guard(FLock);
    return FFileNames.empty() ? 0 : ChunkPos(FIdx);
}

qint64 TMultiFileStream::CurrentFileStartTime() const
{
    std::lock_guard guard(FLock);
    return FFileNames.empty() ? 0 : FFileNames[size_t(FIdx)].StartByte;
}

qint64 TMultiFileStream::FileStartTime(int index) const
{
    std::lock_guard guard(FLock);
    if (index < 0 || size_t(index) >= FFileNames.size())
        return 0;
    return FFileNames[size_t(index)].StartByte;
}

void TMultiFileStream::RefreshFileSize()
{
    std::lock_guard guard(FLock);
    if (FFileNames.empty())
        return;
    TTSFiles &entry = FFileNames[size_t(FIdx)];
    if (!entry.fs)
        return;
    const QFileInfo info(entry.Name);
    const qint64 onDisk = info.exists() ? info.size() : -1;
    // Only the current chunk is checked; a missing file gives -1, which no handle size is below,
    // so nothing is replaced.
    if (entry.fs->size() >= onDisk)
        return;
    // A handle that lags behind the file on disk is replaced by a fresh one.
    const qint64 position = entry.fs->pos();
    try {
        entry.fs = OpenChunk(entry.Name);
    } catch (const EFileError &) {
        return;
    }
    // The fresh handle resumes where the old one was.
    entry.fs->seek(position);
}

void TMultiFileStream::Free()
{
    std::lock_guard guard(FLock);
    // Popping an entry destroys its handle, which closes the file.
    while (!FFileNames.empty())
        FFileNames.pop_back();
    FIdx = 0;
}
