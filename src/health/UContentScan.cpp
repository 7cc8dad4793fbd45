/*
 * Finds black, frozen and silent stretches in decoded frames. Attach routes the decoder's frames
 * to Video and Audio. On its first frame, each of these builds a one-thread FFmpeg filter graph:
 * blackdetect and freezedetect for pictures, silencedetect for sound. For every frame they record
 * their own measures in TTrack (luma brightness and grid difference, or sample peak) and push the
 * frame into the graph. Pull reads the filters' metadata to open and close stretches. Finish
 * flushes the graphs, closes stretches still open, drops frozen stretches inside black ones and
 * sorts by start. The first graph error stops all further work and is kept in FError.
 */
#include "UContentScan.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <deque>

using namespace Qt::StringLiterals;

namespace {

struct TGraphFree {
    void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};
struct TInOutFree {
    void operator()(AVFilterInOut *io) const { avfilter_inout_free(&io); }
};
struct TFrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

double Db(double linear)
{
    // Converts a linear amplitude to decibels; zero or below is floored at -120. For example, 0.5
    // gives about -6.02.
    return linear > 0 ? 20 * std::log10(linear) : -120;
}

// found reports whether the key exists, since a missing key and a value of "0" both return 0.
double Number(const AVDictionary *metadata, const char *key, bool &found)
{
    const AVDictionaryEntry *e = av_dict_get(metadata, key, nullptr, 0);
    found = e != nullptr;
    return e ? std::atof(e->value) : 0;
}

// A few thousand luma samples of a picture: enough for a brightness and a difference.
constexpr int GridX = 64;
// 64 × 36 gives 2304 samples.
constexpr int GridY = 36;

} // namespace

struct TContentScanner::TGraph {
    std::unique_ptr<AVFilterGraph, TGraphFree> Graph;
    AVFilterContext *Source = nullptr;
    AVFilterContext *Sink = nullptr;
    // The time base of the frames pushed into the graph, used to turn sink pts back into seconds.
    AVRational TimeBase{1, 90000};
    // Reused for every frame pulled from the sink and unreferenced after each one.
    std::unique_ptr<AVFrame, TFrameFree> Out{av_frame_alloc()};
};

// What is measured here per frame, kept for the seconds a filter looks back.
struct TContentScanner::TTrack {
    struct TSample {
        double At;
        double Value;
    };
    std::deque<TSample> Pictures; // mean difference to the picture before (linear)
    std::deque<TSample> Sounds;   // peak level of the frame (linear)
    // Empty before the first picture, so the first difference counts as a full change.
    QList<uint8_t> LastGrid;
    // Time of the last picture; LastSound is the end time of the last sound frame. Finish closes
    // still-open stretches at these times.
    double LastPicture = 0;
    double LastSound = 0;
    // Open stretches: start and running value (sum and count for black, max otherwise).
    struct TOpen {
        bool Open = false;
        double From = 0;
        double Sum = 0;
        int Count = 0;
        double Max = 0;
    } Black, Frozen, Silent;
    double Brightness = 0; // of the last picture

    // Drops samples more than keep seconds older than the newest one. With keep 4 and newest 10.0,
    // samples before 6.0 go.
    static void Trim(std::deque<TSample> &q, double keep)
    {
        while (!q.empty() && q.front().At < q.back().At - keep)
            q.pop_front();
    }
    // The sample nearest a time the filters wrote as text.
    static double Snap(const std::deque<TSample> &q, double at)
    {
        // Snaps to the nearest sample time when it is within 0.5 s; otherwise the given time is
        // kept.
        double best = at;
        double distance = 1e9;
        for (const TSample &s : q) {
            if (std::abs(s.At - at) < distance) {
                distance = std::abs(s.At - at);
                best = s.At;
            }
        }
        return distance < 0.5 ? best : at;
    }
    // The largest value among samples at or after from, with a 1e-6 tolerance; 0 when there are
    // none.
    static double MaxFrom(const std::deque<TSample> &q, double from)
    {
        double m = 0;
        for (const TSample &s : q) {
            if (s.At >= from - 1e-6)
                m = std::max(m, s.Value);
        }
        return m;
    }
};

TContentScanner::TContentScanner(const TContentRules &rules)
    : FRules(rules)
    , FTrack(std::make_unique<TTrack>())
{
}

TContentScanner::~TContentScanner() = default;

void TContentScanner::Attach(TChunkDecoder &decoder)
{
    // The callbacks capture this, so the scanner must outlive the decoder's run.
    decoder.OnVideo = [this](const TDecodedFrame &f) { Video(f); };
    decoder.OnAudio = [this](const TDecodedFrame &f) { Audio(f); };
}

namespace {

// Builds source -> description -> sink. Returns the error text, empty when built.
QString BuildGraph(AVFilterGraph *graph, AVFilterContext *&source, AVFilterContext *&sink,
                   const char *sourceName, const QByteArray &sourceArgs, const char *sinkName,
                   const QByteArray &description)
{
    // The parsed description is linked between the pad labelled "in" (the source's output) and the
    // pad labelled "out" (the sink's input).
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name(sourceName), "in",
                                     sourceArgs.constData(), nullptr, graph) < 0)
        return u"cannot make the filter source"_s;
    if (avfilter_graph_create_filter(&sink, avfilter_get_by_name(sinkName), "out", nullptr, nullptr, graph) < 0)
        return u"cannot make the filter sink"_s;
    std::unique_ptr<AVFilterInOut, TInOutFree> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, TInOutFree> inputs(avfilter_inout_alloc());
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    // Released because avfilter_graph_parse_ptr takes both lists and may change them; what is left
    // is freed just after.
    AVFilterInOut *in = inputs.release();
    AVFilterInOut *out = outputs.release();
    const int rc = avfilter_graph_parse_ptr(graph, description.constData(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (rc < 0 || avfilter_graph_config(graph, nullptr) < 0)
        return u"cannot set up the filters '%1'"_s.arg(QString::fromLatin1(description));
    return {};
}

} // namespace

void TContentScanner::Video(const TDecodedFrame &decoded)
{
    const AVFrame *frame = decoded.Frame;
    // After a graph error, all further pictures are ignored.
    if (!FError.isEmpty())
        return;
    if (!FVideo) {
        FVideo = std::make_unique<TGraph>();
        FVideo->Graph.reset(avfilter_graph_alloc());
        // One thread: the scan runs beside the viewer or the recorder.
        FVideo->Graph->nb_threads = 1;
        // The graph is set up from the first frame's time base, size and format.
        FVideo->TimeBase = {decoded.TimeBaseNum, decoded.TimeBaseDen};
        // An unknown (zero) sample aspect ratio is given as 1/1, because the buffer source needs
        // one.
        const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
        const QByteArray args = QByteArrayLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                                    .replace("%1", QByteArray::number(frame->width))
                                    .replace("%2", QByteArray::number(frame->height))
                                    .replace("%3", QByteArray(av_get_pix_fmt_name(AVPixelFormat(frame->format))))
                                    .replace("%4", QByteArray::number(decoded.TimeBaseNum))
                                    .replace("%5", QByteArray::number(decoded.TimeBaseDen))
                                    .replace("%6", QByteArray::number(sar.num))
                                    .replace("%7", QByteArray::number(sar.den));
        // blackdetect runs with d=0 so every black picture is reported; the black minimum is
        // applied in Close instead. With pic_th 0.98, pix_th 0.1, noise -60 and 2 s, the text
        // reads "blackdetect=d=0:pic_th=0.98:pix_th=0.1,freezedetect=n=-60dB:d=2".
        const QByteArray description =
            "blackdetect=d=0:pic_th=" + QByteArray::number(FRules.BlackRatio) + ":pix_th="
            + QByteArray::number(FRules.BlackPixel) + ",freezedetect=n=" + QByteArray::number(FRules.FreezeNoiseDb)
            + "dB:d=" + QByteArray::number(FRules.FreezeSeconds);
        FError = BuildGraph(FVideo->Graph.get(), FVideo->Source, FVideo->Sink, "buffer", args, "buffersink",
                            description);
        if (!FError.isEmpty())
            return;
    }

    // Brightness and difference on a coarse grid of the luma plane.
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    // Only non-RGB formats are measured, where plane 0 is luma; other formats add no picture
    // sample.
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && frame->data[0]) {
        QList<uint8_t> grid(GridX * GridY);
        double sum = 0;
        for (int y = 0; y < GridY; ++y) {
            // A 1920×1080 picture is sampled every 30 rows and every 30 columns.
            const uint8_t *row = frame->data[0] + qsizetype(y * frame->height / GridY) * frame->linesize[0];
            for (int x = 0; x < GridX; ++x) {
                const uint8_t v = row[x * frame->width / GridX];
                grid[y * GridX + x] = v;
                sum += v;
            }
        }
        double diff = 0;
        if (FTrack->LastGrid.size() == grid.size()) {
            for (qsizetype i = 0; i < grid.size(); ++i)
                diff += std::abs(int(grid[i]) - int(FTrack->LastGrid[i]));
            // Normalised to 0..1: the summed absolute differences divided by 2304 × 255.
            diff /= grid.size() * 255.0;
        } else {
            // When the grid size differs (first picture), the difference counts as a full change.
            diff = 1;
        }
        FTrack->LastGrid = std::move(grid);
        FTrack->Brightness = sum / (GridX * GridY * 255.0);
        FTrack->Pictures.push_back({decoded.Seconds, diff});
        // Samples are kept FreezeSeconds plus 2 s back, because a freeze is reported once that
        // minimum has passed and its start must still be found.
        TTrack::Trim(FTrack->Pictures, FRules.FreezeSeconds + 2);
    }
    // Updated even when the picture was not measured, so Finish can close stretches at the last
    // picture.
    FTrack->LastPicture = decoded.Seconds;

    // With KEEP_REF the source takes its own reference, so the clone is freed here and the
    // decoder's frame is not touched.
    AVFrame *copy = av_frame_clone(frame);
    const int rc = av_buffersrc_add_frame_flags(FVideo->Source, copy, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_frame_free(&copy);
    // Pulled after every push so stretch events are read as soon as the filters release frames.
    if (rc >= 0)
        Pull(*FVideo, true);
}

void TContentScanner::Audio(const TDecodedFrame &decoded)
{
    const AVFrame *frame = decoded.Frame;
    if (!FError.isEmpty())
        return;
    if (!FAudio) {
        FAudio = std::make_unique<TGraph>();
        FAudio->Graph.reset(avfilter_graph_alloc());
        FAudio->Graph->nb_threads = 1;
        FAudio->TimeBase = {decoded.TimeBaseNum, decoded.TimeBaseDen};
        char layout[128] = {};
        // The channel layout is passed to abuffer as its text description.
        av_channel_layout_describe(&frame->ch_layout, layout, sizeof layout);
        const QByteArray args = "time_base=" + QByteArray::number(decoded.TimeBaseNum) + "/"
            + QByteArray::number(decoded.TimeBaseDen) + ":sample_rate=" + QByteArray::number(frame->sample_rate)
            + ":sample_fmt=" + QByteArray(av_get_sample_fmt_name(AVSampleFormat(frame->format)))
            + ":channel_layout=" + QByteArray(layout);
        const QByteArray description = "silencedetect=n=" + QByteArray::number(FRules.SilenceNoiseDb)
            + "dB:d=" + QByteArray::number(FRules.SilenceSeconds);
        FError = BuildGraph(FAudio->Graph.get(), FAudio->Source, FAudio->Sink, "abuffer", args, "abuffersink",
                            description);
        if (!FError.isEmpty())
            return;
    }
    // The frame's peak, whatever the decoder's sample format.
    double peak = 0;
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
    // A planar format holds each channel in its own plane of nb_samples samples. A packed format
    // holds one interleaved plane of nb_samples × channels samples.
    const int planes = planar ? channels : 1;
    const int count = planar ? frame->nb_samples : frame->nb_samples * channels;
    for (int p = 0; p < planes; ++p) {
        // Mapped to the packed format so planar and packed share a case; formats not listed add
        // nothing to the peak.
        switch (av_get_packed_sample_fmt(AVSampleFormat(frame->format))) {
        case AV_SAMPLE_FMT_S16: {
            const auto *s = reinterpret_cast<const int16_t *>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                peak = std::max(peak, std::abs(s[i]) / 32768.0);
            break;
        }
        case AV_SAMPLE_FMT_S32: {
            const auto *s = reinterpret_cast<const int32_t *>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                peak = std::max(peak, std::abs(double(s[i])) / 2147483648.0);
            break;
        }
        case AV_SAMPLE_FMT_FLT: {
            const auto *s = reinterpret_cast<const float *>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                peak = std::max(peak, double(std::abs(s[i])));
            break;
        }
        default:
            break;
        }
    }
    FTrack->Sounds.push_back({decoded.Seconds, peak});
    TTrack::Trim(FTrack->Sounds, FRules.SilenceSeconds + 2);
    // The end of the frame: 1024 samples at 48000 Hz end about 0.0213 s after its start. max(1, …)
    // keeps a zero rate from dividing by zero.
    FTrack->LastSound = decoded.Seconds + double(frame->nb_samples) / std::max(1, frame->sample_rate);

    AVFrame *copy = av_frame_clone(frame);
    const int rc = av_buffersrc_add_frame_flags(FAudio->Source, copy, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_frame_free(&copy);
    if (rc >= 0)
        Pull(*FAudio, false);
}

void TContentScanner::Open(THealthKind kind, double from, double value)
{
    TTrack::TOpen &o = kind == THealthKind::Black ? FTrack->Black
        : kind == THealthKind::Frozen             ? FTrack->Frozen
                                                  : FTrack->Silent;
    // Starts a stretch: Count 1, with Sum and Max both set to the first value.
    o = {true, from, value, 1, value};
}

void TContentScanner::Close(THealthKind kind, double to)
{
    TTrack::TOpen &o = kind == THealthKind::Black ? FTrack->Black
        : kind == THealthKind::Frozen             ? FTrack->Frozen
                                                  : FTrack->Silent;
    // Closing a stretch that is not open does nothing, so Finish can close all three
    // unconditionally.
    if (!o.Open)
        return;
    o.Open = false;
    const double minimum = kind == THealthKind::Black ? FRules.BlackSeconds
        : kind == THealthKind::Frozen                 ? FRules.FreezeSeconds
                                                      : FRules.SilenceSeconds;
    // Stretches shorter than their rule's minimum are dropped, with 1e-6 allowed for rounding.
    // With BlackSeconds 2, a 1.5 s black stretch is not reported.
    if (to - o.From < minimum - 1e-6)
        return;
    double value = 0;
    // For black, the mean brightness rounded to 3 decimals. Otherwise, the loudest sample or
    // largest picture difference in dB, to 1 decimal: a Max of 0.001 gives -60.0.
    if (kind == THealthKind::Black)
        value = std::round(o.Sum / std::max(1, o.Count) * 1000) / 1000;
    else
        value = std::round(Db(o.Max) * 10) / 10;
    FDone << TContentStretch{kind, o.From, to, value};
}

void TContentScanner::Pull(TGraph &graph, bool video)
{
    AVFrame *out = graph.Out.get();
    while (av_buffersink_get_frame(graph.Sink, out) >= 0) {
        // The sink frame's pts, in the time base recorded for this graph, gives its time in
        // seconds.
        const double at = out->pts * av_q2d(graph.TimeBase);
        bool found = false;
        if (video) {
            // blackdetect marks the first black and the first picture after it.
            Number(out->metadata, "lavfi.black_end", found);
            if (found)
                Close(THealthKind::Black, at);
            Number(out->metadata, "lavfi.black_start", found);
            if (found) {
                Open(THealthKind::Black, at, FTrack->Brightness);
            } else if (FTrack->Black.Open) {
                FTrack->Black.Sum += FTrack->Brightness;
                ++FTrack->Black.Count;
            }
            // freezedetect marks the start once the minimum has passed, naming the first
            // still picture; the picture that ends it is not still, so it is not measured.
            const double freezeEnd = Number(out->metadata, "lavfi.freezedetect.freeze_end", found);
            if (found) {
                Close(THealthKind::Frozen, TTrack::Snap(FTrack->Pictures, freezeEnd));
            } else {
                const double freezeStart = Number(out->metadata, "lavfi.freezedetect.freeze_start", found);
                if (found) {
                    const double from = TTrack::Snap(FTrack->Pictures, freezeStart);
                    Open(THealthKind::Frozen, from, 0);
                    // +0.001 leaves out the first still picture, whose difference is measured
                    // against the last moving one.
                    FTrack->Frozen.Max = TTrack::MaxFrom(FTrack->Pictures, from + 0.001);
                } else if (FTrack->Frozen.Open && !FTrack->Pictures.empty()) {
                    FTrack->Frozen.Max = std::max(FTrack->Frozen.Max, FTrack->Pictures.back().Value);
                }
            }
        } else {
            const double silenceEnd = Number(out->metadata, "lavfi.silence_end", found);
            if (found) {
                // Silence times are used as given, without snapping.
                Close(THealthKind::Silent, silenceEnd);
            } else {
                const double silenceStart = Number(out->metadata, "lavfi.silence_start", found);
                if (found) {
                    Open(THealthKind::Silent, silenceStart, 0);
                    FTrack->Silent.Max = TTrack::MaxFrom(FTrack->Sounds, silenceStart);
                } else if (FTrack->Silent.Open && !FTrack->Sounds.empty()) {
                    FTrack->Silent.Max = std::max(FTrack->Silent.Max, FTrack->Sounds.back().Value);
                }
            }
        }
        // Unreferenced before the sink fills Out again.
        av_frame_unref(out);
    }
}

QList<TContentStretch> TContentScanner::Finish()
{
    // A null frame ends each graph's input, so the filters flush end reports still pending, which
    // Pull then reads.
    for (auto [graph, video] : {std::pair{FVideo.get(), true}, std::pair{FAudio.get(), false}}) {
        if (graph && FError.isEmpty()) {
            av_buffersrc_add_frame_flags(graph->Source, nullptr, 0);
            Pull(*graph, video);
        }
    }
    // Still black, frozen or silent at the end: up to the last picture, as the filters'
    // own reports end them, and the end of the last sound.
    Close(THealthKind::Black, FTrack->LastPicture);
    Close(THealthKind::Frozen, FTrack->LastPicture);
    Close(THealthKind::Silent, FTrack->LastSound);
    // A black picture is also a still one: it is told as black only.
    FDone.removeIf([this](const TContentStretch &s) {
        return s.Kind == THealthKind::Frozen && std::any_of(FDone.cbegin(), FDone.cend(), [&](const TContentStretch &b) {
                   return b.Kind == THealthKind::Black && b.From <= s.From + 1 && b.To >= s.To - 1;
               });
    });
    // A stable sort keeps stretches that share a start in the order they were found.
    std::stable_sort(FDone.begin(), FDone.end(),
                     [](const TContentStretch &a, const TContentStretch &b) { return a.From < b.From; });
    return FDone;
}

void TContentScanner::QuietLibraryLog()
{
    // Sets the level for the whole process, so only FFmpeg errors are printed from then on.
    av_log_set_level(AV_LOG_ERROR);
}

QList<THealthStretch> TContentScanner::At(const QList<TContentStretch> &stretches, const QDateTime &origin,
                                          const QString &note)
{
    QList<THealthStretch> list;
    for (const TContentStretch &s : stretches) {
        // Seconds become rounded millisecond offsets from origin: 12.3456 s adds 12,346 ms.
        list << THealthStretch{s.Kind, origin.addMSecs(std::llround(s.From * 1000)),
                               origin.addMSecs(std::llround(s.To * 1000)), s.Value, note};
    }
    return list;
}

QList<TContentStretch> ScanChunks(const QStringList &chunks, const TContentRules &rules, QString &error,
                                  const std::atomic_bool *stop)
{
    TChunkDecoder decoder;
    TContentScanner scanner(rules);
    scanner.Attach(decoder);
    // When the stream cannot be opened, no stretches are returned and error holds the decoder's
    // text.
    if (!decoder.Run(chunks, stop)) {
        error = decoder.Error();
        return {};
    }
    // Finish runs after a stop as well, so stretches found so far are returned. error may hold a
    // graph error even when stretches are returned.
    QList<TContentStretch> found = scanner.Finish();
    error = scanner.Error();
    return found;
}
