#pragma once
// A run of chunk files read as one seekable byte stream. The run may grow while it is
// read: the recorder keeps writing the last chunk and the player appends the next one.
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// A chunk that cannot be opened.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

struct TTSFiles {
    std::unique_ptr<QFile> fs; // null while the chunk's handle is closed
    qint64 StartPTS = 0;  // kept for the record layout; never filled
    qint64 StartByte = 0; // offset of the chunk's first byte in the joined stream
    QString Name;
    qint64 ClosedSize = 0; // the size when its handle was closed
};

// The demuxer reads on its own thread while the window reads Position/Size and appends
// chunks; every member takes the one lock. The callbacks run after it is released, on
// the calling thread.
//
// A run followed for a day joins hundreds of chunks: only the chunk being read, the one
// after it and the last one keep an open handle; the others are opened again when a seek
// goes back to them.
class TMultiFileStream {
public:
    // The track bar's unit: one tick of the position bar per 8192 bytes.
    static constexpr qint64 TrackBarUnit = 8192;
    // At most this many chunks have an open handle.
    static constexpr int MaxOpenChunks = 3;

    // fileNames: paths each followed by "|" (a missing final "|" is added). onTrackBar
    // is set before the first chunk is added, so it sees every chunk.
    explicit TMultiFileStream(const QString &fileNames,
                              std::function<void(int maximum, int tick)> onTrackBar = {});
    ~TMultiFileStream();
    TMultiFileStream(const TMultiFileStream &) = delete;
    TMultiFileStream &operator=(const TMultiFileStream &) = delete;

    void AddFile(const QString &fileName);
    // Appends a chunk opened beforehand (OpenChunk), so that the reading thread need not
    // open it itself.
    void AddOpenedFile(std::unique_ptr<QFile> file);
    // Opens a chunk as the stream reads it; EFileError when it cannot.
    static std::unique_ptr<QFile> OpenChunk(const QString &fileName);
    // Bytes read; fewer than count only at the end of the last chunk, 0 there.
    qint64 Read(char *buffer, qint64 count);
    // origin 0: from the beginning, 1: from the current position, 2: from the end.
    qint64 Seek(qint64 offset, int origin);

    qint64 Position() const;
    qint64 Size() const;
    int TBPosition() const;
    int Count() const;
    int Idx() const;
    QString FileName() const;
    QString LastFileName() const;
    QString CurrentFileName() const;
    QString GetFileName(int index) const; // empty outside 0 .. Count() - 1
    qint64 CurrentChunkPosition() const;
    qint64 CurrentFileStartTime() const;
    qint64 FileStartTime(int index) const; // 0 outside 0 .. Count() - 1
    void RefreshFileSize();
    // Closes every chunk; the stream stays usable and empty.
    void Free();

    std::function<void(const QString &)> OnFileNameChanged;
    // After AddFile: the position bar's new maximum and a tick at the new chunk's start,
    // both in TrackBarUnit.
    std::function<void(int maximum, int tick)> OnTrackBar;

private:
    qint64 ChunkSize(int index) const;
    qint64 ChunkPos(int index) const;
    void SeekChunk(int index, qint64 position);
    qint64 ReadChunk(int index, char *buffer, qint64 count);
    qint64 PositionLocked() const;
    qint64 SizeLocked() const;
    // The chunk's handle, opened again when it was closed; null when it cannot be.
    QFile *Handle(int index);
    // Closes the handles that reading does not need now.
    void CloseIdleHandles();

    mutable std::mutex FLock;
    int FIdx = 0;
    std::vector<TTSFiles> FFileNames;
};
