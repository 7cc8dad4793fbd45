#pragma once
// One BS.1770 meter over libebur128: K-weighting, gating, loudness range and true peak are
// the library's; this class owns the state and follows a change of the audio format by
// starting a new state, and combines all of them for the integrated figures.
#include <QString>

#include <memory>
#include <vector>


// What a meter computes; fewer modes cost less per sample.
enum TLoudnessModes : unsigned {
    LoudnessMomentary = 1u << 0,
    LoudnessShortTerm = 1u << 1,
    LoudnessIntegrated = 1u << 2,
    LoudnessRange = 1u << 3,
    LoudnessTruePeak = 1u << 4,
    // Constant memory for long runs (a day), at 0.1 LU resolution of the gated figures.
    LoudnessHistogram = 1u << 5,
};

// Which loudspeaker a channel of the decoded audio feeds (its weight in the sum).
enum class TSpeaker { Left, Right, Centre, LeftSurround, RightSurround, Unused, DualMono };

class TLoudnessMeter {
public:
    explicit TLoudnessMeter(unsigned modes);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter &) = delete;
    TLoudnessMeter &operator=(const TLoudnessMeter &) = delete;

    // Audio of this format follows; a change from the last format starts a new state (the
    // momentary and short-term windows start empty), the integrated figures cover all.
    // speakers: one per channel; empty for the BS.1770 default order (L R C LFE Ls Rs).
    bool SetFormat(int channels, int sampleRate, const std::vector<TSpeaker> &speakers = {});
    // Interleaved float samples, full scale 1.0.
    void Add(const float *samples, size_t frames);
    // Forgets everything (the player's reset).
    void Reset();

    int Channels() const { return FChannels; }
    int SampleRate() const { return FRate; }
    bool HasAudio() const { return FFrames > 0; }
    double Seconds() const { return FRate > 0 ? double(FFrames) / FRate : 0.0; }

    // LUFS / LU / dBTP; -inf (or NaN for no audio at all) where the library has no value.
    double Momentary() const;
    double ShortTerm() const;
    double Integrated() const;
    double Range() const;
    double TruePeak() const; // the highest of all channels, dBTP

private:
    struct TState;
    unsigned FModes;
    int FChannels = 0;
    int FRate = 0;
    std::vector<TSpeaker> FSpeakers;
    std::vector<std::unique_ptr<TState>> FStates;
    double FPeak = 0; // linear, over the states left behind
    unsigned long long FFrames = 0;
};
