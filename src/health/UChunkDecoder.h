#pragma once
// The decode loop over a run of chunks: the files are read one after another as one byte
// stream (as the recorder wrote them), demuxed once, and the first picture and the first
// sound stream decoded; each decoded frame goes to the caller. Kept apart from what is
// done with the frames, so that several analyses can share one pass.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

extern "C" {
struct AVFrame;
}

struct TDecodedFrame {
    const AVFrame *Frame = nullptr;
    double Seconds = 0; // from the start of the joined stream; Frame->pts counts the same
    int TimeBaseNum = 1; // of Frame->pts
    int TimeBaseDen = 90000;
};

class TChunkDecoder {
public:
    TChunkDecoder();
    ~TChunkDecoder();
    TChunkDecoder(const TChunkDecoder &) = delete;
    TChunkDecoder &operator=(const TChunkDecoder &) = delete;

    std::function<void(const TDecodedFrame &)> OnVideo;
    std::function<void(const TDecodedFrame &)> OnAudio;
    // Decoder threads; 1 for a background scan that keeps to one core.
    int Threads = 1;

    // Decodes the chunks to their end (or until stop is set). False with Error() when the
    // stream cannot be opened; damaged packets are skipped as a player skips them.
    bool Run(const QStringList &chunks, const std::atomic_bool *stop = nullptr);
    QString Error() const { return FError; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    QString FError;
};
