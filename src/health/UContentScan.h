#pragma once
// Black, frozen and silent stretches of decoded pictures and sound, found by FFmpeg's
// blackdetect, freezedetect and silencedetect filters in this process: the frames of a
// TChunkDecoder go through one filter graph per stream type, and the stretches are read
// from the metadata the filters put on the frames. Each stretch also gets a value
// measured here: the mean brightness of a black picture (0..1), the largest mean
// difference between frozen pictures (dB), the peak level of the silence (dBFS).
#include "UChunkDecoder.h"
#include "UHealth.h"
#include "UHealthSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

struct TContentStretch {
    THealthKind Kind = THealthKind::Black;
    double From = 0; // seconds of the decoder's clock
    double To = 0;
    double Value = 0;
};

class TContentScanner {
public:
    explicit TContentScanner(const TContentRules &rules = {});
    ~TContentScanner();
    TContentScanner(const TContentScanner &) = delete;
    TContentScanner &operator=(const TContentScanner &) = delete;

    // Connects the scanner to a decoder's frames.
    void Attach(TChunkDecoder &decoder);
    void Video(const TDecodedFrame &frame);
    void Audio(const TDecodedFrame &frame);
    // Ends the stretches still open at the end of the input and returns all of them, by
    // start. Those shorter than their minimum are left out, and so is a still picture
    // that is a black one.
    QList<TContentStretch> Finish();
    QString Error() const { return FError; }

    // The filters report what they find on the library's log as well: a tool that prints
    // its own lines turns that off.
    static void QuietLibraryLog();
    // Wall-clock stretches from a start moment of the decoder's clock.
    static QList<THealthStretch> At(const QList<TContentStretch> &stretches, const QDateTime &origin,
                                    const QString &note = QString());

private:
    struct TGraph;
    struct TTrack;
    void Pull(TGraph &graph, bool video);
    void Open(THealthKind kind, double from, double value);
    void Close(THealthKind kind, double to);

    TContentRules FRules;
    std::unique_ptr<TGraph> FVideo;
    std::unique_ptr<TGraph> FAudio;
    std::unique_ptr<TTrack> FTrack;
    QList<TContentStretch> FDone;
    QString FError;
};

// Decodes chunks once and scans them; the stretches in the decoder's clock.
QList<TContentStretch> ScanChunks(const QStringList &chunks, const TContentRules &rules, QString &error,
                                  const std::atomic_bool *stop = nullptr);
