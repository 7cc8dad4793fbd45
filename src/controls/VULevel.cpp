#include "VULevel.h"

#include <cmath>
#include <cstring>
#include <limits>

TDbfsGroup DbfsGroup(int dbfs)
{
    switch (dbfs) {
    case 24:
        return {24, 55, 72, 24};
    case 96:
        return {96, 14, 0, 96};
    default:
        return {48, 28, 48, 48};
    }
}

TPeaks BufferPeaks(const void *data, qsizetype byteSize, int channels)
{
    TPeaks peaks;
    if (!data || byteSize <= 0 || channels <= 0)
        return peaks;
    const qsizetype frames = (byteSize / 2) / channels;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (qsizetype f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            qint16 sample;
            // The buffer need not be aligned for 16-bit reads.
            std::memcpy(&sample, bytes + (f * channels + c) * 2, sizeof sample);
            const int magnitude = std::abs(int(sample));
            int &peak = (c % 2 == 0) ? peaks.Left : peaks.Right;
            if (magnitude > peak)
                peak = magnitude;
        }
    }
    return peaks;
}

int DbfsToMagnitude(double dbfs)
{
    if (std::isnan(dbfs) || dbfs == -std::numeric_limits<double>::infinity())
        return 0;
    if (dbfs >= 0)
        return 32767;
    // Same reference as RawToDBFS (32768), so a level converts back to its own dBFS.
    const double magnitude = std::round(32768.0 * std::pow(10.0, dbfs / 20.0));
    return int(qBound(0.0, magnitude, 32767.0));
}

int RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even by default.
    return int(std::nearbyint(value));
}

int RawToDBFS(int value, int maxValue, int r2, double &lastPosition)
{
    double a = 0;
    if (value != 0)
        a = maxValue + 20.0 * std::log10(value / 32768.0) + r2;
    if (a < lastPosition)
        lastPosition = (lastPosition * 10 + a) / 11;
    else
        lastPosition = a;
    return qMax(0, RoundHalfEven(lastPosition) - r2);
}

int BarCountFor(int extent, int barSize)
{
    if (barSize <= 0)
        return 0;
    return qMax(0, (extent - 2) / barSize);
}

int LitBars(int position, int maxValue, int barCount)
{
    if (maxValue == 0)
        return 0;
    // The percentage is held in a byte (positions never exceed MaxValue in practice).
    const int percent = RoundHalfEven(double(position) / maxValue * 100) & 0xFF;
    return RoundHalfEven(double(barCount) / 100 * percent);
}

int HighZoneBars(int barCount, int breakPos)
{
    return RoundHalfEven(double(barCount) / 100 * breakPos);
}
