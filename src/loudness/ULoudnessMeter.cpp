/*
 * Wraps libebur128 states. SetFormat opens a new state whenever the channels, rate or speaker map
 * change and keeps the old states; Add feeds only the newest one. The integrated and range figures
 * are computed over all states together through the library's multiple-state calls. Momentary and
 * short-term read only the newest state. True peak is the larger of the newest state's channels
 * and FPeak, the linear peak kept from the states left behind. Every reader returns NaN before any
 * frame was added or when its mode was not requested.
 */
#include "ULoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

struct TLoudnessMeter::TState {
    ebur128_state *State = nullptr;
    // Each library state is released with its owner, so clearing FStates in Reset frees all of
    // them.
    ~TState() { ebur128_destroy(&State); }
};

namespace {

// Maps the class's mode bits one to one onto the library's.
int LibraryModes(unsigned modes)
{
    int m = 0;
    if (modes & LoudnessMomentary)
        m |= EBUR128_MODE_M;
    if (modes & LoudnessShortTerm)
        m |= EBUR128_MODE_S;
    if (modes & LoudnessIntegrated)
        m |= EBUR128_MODE_I;
    if (modes & LoudnessRange)
        m |= EBUR128_MODE_LRA;
    if (modes & LoudnessTruePeak)
        m |= EBUR128_MODE_TRUE_PEAK;
    if (modes & LoudnessHistogram)
        m |= EBUR128_MODE_HISTOGRAM;
    return m;
}

// Unused, and any value not listed, gives EBUR128_UNUSED, which leaves the channel out of the sum.
int LibraryChannel(TSpeaker speaker)
{
    switch (speaker) {
    case TSpeaker::Left: return EBUR128_LEFT;
    case TSpeaker::Right: return EBUR128_RIGHT;
    case TSpeaker::Centre: return EBUR128_CENTER;
    case TSpeaker::LeftSurround: return EBUR128_LEFT_SURROUND;
    case TSpeaker::RightSurround: return EBUR128_RIGHT_SURROUND;
    case TSpeaker::DualMono: return EBUR128_DUAL_MONO;
    case TSpeaker::Unused: break;
    }
    return EBUR128_UNUSED;
}

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

} // namespace

TLoudnessMeter::TLoudnessMeter(unsigned modes)
    : FModes(modes)
{
}

TLoudnessMeter::~TLoudnessMeter() = default;

bool TLoudnessMeter::SetFormat(int channels, int sampleRate, const std::vector<TSpeaker> &speakers)
{
    if (channels <= 0 || sampleRate <= 0)
        return false;
    // The same format keeps the current state, so the short-term window runs on across blocks and
    // chunks.
    if (!FStates.empty() && channels == FChannels && sampleRate == FRate && speakers == FSpeakers)
        return true;
    // The peak of the state left behind stays in the figures.
    if (!FStates.empty() && (FModes & LoudnessTruePeak))
        FPeak = std::pow(10.0, TruePeak() / 20.0);
    auto state = std::make_unique<TState>();
    state->State = ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate), LibraryModes(FModes));
    // When the library refuses the format, the previous state stays current and nothing else
    // changes.
    if (!state->State)
        return false;
    // Speakers beyond the channel count are ignored, and channels without a speaker keep the
    // library's default assignment.
    for (size_t i = 0; i < speakers.size() && i < size_t(channels); ++i)
        ebur128_set_channel(state->State, unsigned(i), LibraryChannel(speakers[i]));
    FStates.push_back(std::move(state));
    FChannels = channels;
    FRate = sampleRate;
    FSpeakers = speakers;
    return true;
}

void TLoudnessMeter::Add(const float *samples, size_t frames)
{
    if (FStates.empty() || frames == 0)
        return;
    ebur128_add_frames_float(FStates.back()->State, samples, frames);
    // FFrames counts the frames of all states, though each call feeds only the newest.
    FFrames += frames;
}

void TLoudnessMeter::Reset()
{
    FStates.clear();
    FPeak = 0;
    FFrames = 0;
    FChannels = FRate = 0;
    FSpeakers.clear();
}

double TLoudnessMeter::Momentary() const
{
    double v = NoValue;
    // FFrames above zero means at least one state exists, so back() has an element.
    if (FFrames == 0 || !(FModes & LoudnessMomentary) || ebur128_loudness_momentary(FStates.back()->State, &v) != EBUR128_SUCCESS)
        return NoValue;
    return v;
}

double TLoudnessMeter::ShortTerm() const
{
    double v = NoValue;
    if (FFrames == 0 || !(FModes & LoudnessShortTerm) || ebur128_loudness_shortterm(FStates.back()->State, &v) != EBUR128_SUCCESS)
        return NoValue;
    return v;
}

double TLoudnessMeter::Integrated() const
{
    if (FFrames == 0 || !(FModes & LoudnessIntegrated))
        return NoValue;
    std::vector<ebur128_state *> states;
    for (const auto &s : FStates)
        states.push_back(s->State);
    double v = NoValue;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &v) != EBUR128_SUCCESS)
        return NoValue;
    return v;
}

double TLoudnessMeter::Range() const
{
    if (FFrames == 0 || !(FModes & LoudnessRange))
        return NoValue;
    std::vector<ebur128_state *> states;
    for (const auto &s : FStates)
        states.push_back(s->State);
    double v = NoValue;
    if (ebur128_loudness_range_multiple(states.data(), states.size(), &v) != EBUR128_SUCCESS)
        return NoValue;
    return v;
}

double TLoudnessMeter::TruePeak() const
{
    if (FFrames == 0 || !(FModes & LoudnessTruePeak))
        return NoValue;
    double peak = FPeak;
    ebur128_state *last = FStates.back()->State;
    for (unsigned c = 0; c < unsigned(FChannels); ++c) {
        double p = 0;
        if (ebur128_true_peak(last, c, &p) == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    // With every channel silent the peak is 0, and log10 gives -inf.
    return 20.0 * std::log10(peak);
}
