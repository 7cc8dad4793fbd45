#pragma once
// The level arithmetic behind the audio meters: peaks of a decoded buffer, the decibel
// scale with its falling smoothing, and which bars light up. No widgets, so the numbers
// can be checked on their own.
#include <QtGlobal>

// The three ranges a meter can show. Any value other than 24 or 96 selects 48.
struct TDbfsGroup {
    int DBFS;     // stored range in dB
    int BreakPos; // percent of the bars, from the full end, drawn in the high colour
    int R2;       // offset that keeps the smoothing above zero for the whole range
    int MaxValue; // value of a full bar
};
TDbfsGroup DbfsGroup(int dbfs);

// Peak sample magnitudes (0 ... 32768) of one buffer of interleaved signed 16-bit samples.
// Even channels (0, 2, ...) raise Left, odd ones Right, so mono drives Left only. Samples
// of an incomplete last frame are ignored.
struct TPeaks {
    int Left = 0;
    int Right = 0;
};
TPeaks BufferPeaks(const void *data, qsizetype byteSize, int channels);

// A peak level in dBFS as the magnitude RawToDBFS expects: -inf (or NaN) gives 0,
// 0 dBFS and above give 32767.
int DbfsToMagnitude(double dbfs);

// Round to nearest, halves to even (the meter's rounding everywhere).
int RoundHalfEven(double value);

// Decibel value of a peak magnitude for a meter of maxValue/r2; lastPosition is that
// meter's smoothed state: a rise is taken at once, a fall moves one eleventh per call.
// Result 0 ... maxValue (never negative).
int RawToDBFS(int value, int maxValue, int r2, double &lastPosition);

// Bars that fit into the meter's long side: (extent - 2) div barSize.
int BarCountFor(int extent, int barSize);
// Number of lit bars, counted from the full end, for a position of maxValue.
int LitBars(int position, int maxValue, int barCount);
// The high-zone bound R: bar i (1 = the full end) takes the high colour when i < R.
int HighZoneBars(int barCount, int breakPos);
