#pragma once
// The audio of one media file, decoded to interleaved float: demux and audio decode only.
// The other streams are discarded at the demuxer, so the video of a chunk is read past,
// never decoded.
#include "ULoudnessMeter.h"

#include <QString>

#include <functional>
#include <vector>

struct TAudioBlock {
    const float *Samples = nullptr; // interleaved
    size_t Frames = 0;
    int Channels = 0;
    int SampleRate = 0;
    const std::vector<TSpeaker> *Speakers = nullptr;
};

class TAudioReader {
public:
    enum TResult { Done, Stopped, CannotOpen, NoAudio };
    // Calls sink for each decoded block in order; sink returns false to stop. progress
    // (may be null) gets the bytes read so far of the file's size.
    static TResult Read(const QString &path, const std::function<bool(const TAudioBlock &)> &sink,
                        const std::function<void(qint64 done, qint64 size)> &progress = {});
};
