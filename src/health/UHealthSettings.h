#pragma once
// The thresholds of the content checks, from the [Health] section of TConfig.ini.
//
// Frozen pictures: a still picture that the recorder coded as MPEG-2 is not the same
// from picture to picture (coding noise), so FFmpeg's freezedetect default of -60 dB
// misses it; -40 dB finds it while the moving demo and test pictures stay far above it
// (see the measurements in bench/health.sh). A minimum of 10 s keeps a slow studio
// shot from counting.
class TConfigFile;

struct TContentRules {
    double BlackSeconds = 5;     // [Health] BlackSeconds
    double BlackRatio = 0.98;    // [Health] BlackRatio: share of the picture that must be black
    double BlackPixel = 0.10;    // [Health] BlackPixel: brightness under which a pixel is black
    double FreezeNoiseDb = -40;  // [Health] FreezeNoise: dB of the mean picture difference
    double FreezeSeconds = 10;   // [Health] FreezeSeconds
    double SilenceNoiseDb = -60; // [Health] SilenceNoise: dB of the sound level
    double SilenceSeconds = 5;   // [Health] SilenceSeconds

    // Keys missing or not numbers keep the defaults above.
    static TContentRules Read(const TConfigFile &ini);
};
