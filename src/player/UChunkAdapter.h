#pragma once
// The "memory:" input of the archive session: the joined chunk stream, read on the
// player's thread, following the recorder's run across chunks and at the live edge.
#include "UPlayer.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TMultiFileStream;
class TNextChunkFinder;

class TChunkAdapter : public TMemoryAdapter {
public:
    TChunkAdapter();
    ~TChunkAdapter() override;

    // The "|"-separated chunk list the next open builds its stream from (UI thread).
    void SetSource(const QString &fileNames);
    QString Source() const;
    // Reading waits at most this long at the end of the run for the recorder.
    void SetReadTimeout(int ms) { FReadTimeoutMs = ms; }
    // Opening probes the end of the stream and seeks; waiting there would stall the open.
    // Only a reader that has read this much in sequence is playing and may wait.
    void SetWaitAfterBytes(qint64 bytes) { FWaitAfterBytes = bytes; }
    // Ends a waiting read at once; the viewer calls it before every seek it sends.
    void Wake() { FWake = true; }

    // Shared with the session: while set, no chunk is appended.
    std::atomic<bool> Loading{false};
    std::atomic<bool> MAAFindNextFile{true};
    // Called on the reading thread after the next chunk was appended.
    std::function<void(const QString &next)> OnChunkAppended;
    // Called on the reading thread: the bar's new maximum and a tick, in 8192-byte units.
    std::function<void(int maximum, int tick)> OnTrackBar;

    // For the UI thread (0 without a stream).
    qint64 Position() const;
    qint64 Size() const;
    QString CurrentChunk() const;
    // The joined chunks as a "|"-terminated list (empty without a stream).
    QString FileNames() const;
    bool HasStream() const;

    bool MAAOpen(const QString &uri) override;
    qint64 MAARead(char *buffer, qint64 count) override;
    qint64 MAASeek(qint64 offset) override;
    qint64 MAASize() override;
    void MAAClose() override;
    void MAACancel() override;

private:
    std::shared_ptr<TMultiFileStream> Stream() const;
    bool FollowRun(const std::shared_ptr<TMultiFileStream> &fs);
    // Has the chunk after the last one looked for while the reader is in the last one.
    void LookAhead(const std::shared_ptr<TMultiFileStream> &fs);

    // Looks up and opens the next chunk away from the reading thread.
    std::unique_ptr<TNextChunkFinder> FFinder;
    mutable std::mutex FMutex;
    std::shared_ptr<TMultiFileStream> FStream;
    QString FSource;
    std::atomic<int> FReadTimeoutMs{5000};
    std::atomic<qint64> FWaitAfterBytes{1024 * 1024};
    std::atomic<bool> FWake{false};
    std::atomic<bool> FCancel{false};
    qint64 FSequential = 0; // bytes read in sequence since the last seek (reading thread)
};
