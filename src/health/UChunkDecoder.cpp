/*
 * Reads a list of chunk files through FFmpeg as one MPEG-TS byte stream, using a custom read
 * callback. For each of the best video and audio streams, a decoder is opened only when the
 * matching callback is set. Packets are decoded until the input ends or stop is set, and then both
 * decoders are flushed. Each frame's time is rebased to seconds from the format's start time and
 * corrected for clock wrap. It is written back into frame->pts before the frame goes to the
 * callback. TImpl holds the reader that the AVIO context points to and is replaced on every Run.
 */
#include "UChunkDecoder.h"
#include "UAvHandles.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct TIOFree {
    void operator()(AVIOContext *io) const
    {
        // The buffer is freed through io->buffer, not the pointer first passed in, because AVIO
        // may have swapped its buffer during reading.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// Turns an FFmpeg error code into readable text for FError.
QString AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The chunks read in order as one stream; no seeking, so growing files are read as far as
// they go.
struct TJoinedFiles {
    QStringList Paths;
    // Starts at -1 so the first Read's increment opens Paths[0].
    int Index = -1;
    QFile File;

    static int Read(void *opaque, uint8_t *buffer, int size)
    {
        auto *self = static_cast<TJoinedFiles *>(opaque);
        // Reads from the open file. When that file gives 0 bytes or an error, it is closed and the
        // next path is tried; past the last path the callback reports EOF. For example, with paths
        // a and b, a's end closes a, Index becomes 1 and b is opened in the same call.
        while (true) {
            if (self->File.isOpen()) {
                const qint64 n = self->File.read(reinterpret_cast<char *>(buffer), size);
                if (n > 0)
                    return int(n);
                self->File.close();
            }
            if (++self->Index >= self->Paths.size())
                return AVERROR_EOF;
            self->File.setFileName(self->Paths[self->Index]);
            // If the open fails, isOpen stays false and the next loop turn moves on to the
            // following path.
            self->File.open(QIODevice::ReadOnly); // an unreadable chunk is skipped
        }
    }
};

struct TStreamDecoder {
    int Index = -1;
    std::unique_ptr<AVCodecContext, TCodecFree> Codec;
    // Defaults to the 90 kHz MPEG-TS clock until a stream's own time base replaces it.
    AVRational TimeBase{1, 90000};
    int64_t FirstPts = AV_NOPTS_VALUE;
    int64_t NextPts = AV_NOPTS_VALUE; // for frames that come without a time
};

} // namespace

struct TChunkDecoder::TImpl {
    TJoinedFiles Files;
};

TChunkDecoder::TChunkDecoder() = default;
TChunkDecoder::~TChunkDecoder() = default;

bool TChunkDecoder::Run(const QStringList &chunks, const std::atomic_bool *stop)
{
    FError.clear();
    // A fresh TImpl per run, so the index and open file of an earlier run do not carry over.
    FImpl = std::make_unique<TImpl>();
    FImpl->Files.Paths = chunks;
    constexpr int BufferSize = 1 << 16;
    // Allocated with av_malloc because the AVIO context and TIOFree release it with FFmpeg's
    // allocator.
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    std::unique_ptr<AVIOContext, TIOFree> io(
        avio_alloc_context(buffer, BufferSize, 0, &FImpl->Files, &TJoinedFiles::Read, nullptr, nullptr));
    // When the context was not made, the buffer still belongs to this code and is freed here.
    if (!io) {
        av_free(buffer);
        FError = u"out of memory"_s;
        return false;
    }
    AVFormatContext *raw = avformat_alloc_context();
    raw->pb = io.get();
    // With the custom-IO flag, closing the format context leaves pb alone; io's deleter frees it.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The container is forced to MPEG-TS, so there is no probing by file name or seeking.
    const AVInputFormat *ts = av_find_input_format("mpegts");
    // On failure avformat_open_input frees the context itself, so raw is wrapped in an owner only
    // after success.
    int rc = avformat_open_input(&raw, nullptr, ts, nullptr);
    if (rc < 0) {
        FError = u"cannot read the chunks: %1"_s.arg(AvError(rc));
        return false;
    }
    std::unique_ptr<AVFormatContext, TFormatFree> format(raw);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) {
        FError = u"cannot read the streams: %1"_s.arg(AvError(rc));
        return false;
    }

    TStreamDecoder video, audio;
    // Skipped when no callback is set. On any failure the index is set to -1, so that stream's
    // packets are ignored later.
    auto open = [&](TStreamDecoder &d, AVMediaType type, bool wanted) {
        if (!wanted)
            return;
        const AVCodec *codec = nullptr;
        d.Index = av_find_best_stream(format.get(), type, -1, -1, &codec, 0);
        if (d.Index < 0 || !codec) {
            d.Index = -1;
            return;
        }
        d.Codec.reset(avcodec_alloc_context3(codec));
        const AVStream *stream = format->streams[d.Index];
        avcodec_parameters_to_context(d.Codec.get(), stream->codecpar);
        d.Codec->thread_count = Threads;
        d.TimeBase = stream->time_base;
        if (avcodec_open2(d.Codec.get(), codec, nullptr) < 0) {
            d.Codec.reset();
            d.Index = -1;
        }
    };
    open(video, AVMEDIA_TYPE_VIDEO, bool(OnVideo));
    open(audio, AVMEDIA_TYPE_AUDIO, bool(OnAudio));
    // One usable stream is enough; the run fails only when neither could be opened.
    if (video.Index < 0 && audio.Index < 0) {
        FError = u"no picture or sound to decode"_s;
        return false;
    }

    std::unique_ptr<AVPacket, TPacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
    // One origin for both streams, so that picture and sound times agree.
    const double origin = format->start_time != AV_NOPTS_VALUE ? format->start_time / double(AV_TIME_BASE) : 0;
    auto drain = [&](TStreamDecoder &d, const std::function<void(const TDecodedFrame &)> &sink) {
        while (avcodec_receive_frame(d.Codec.get(), frame.get()) >= 0) {
            // When a frame has no timestamp, it is given the previous frame's time plus that
            // frame's duration. A frame with no timestamp before any timed frame is not passed on.
            int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = d.NextPts;
            if (pts != AV_NOPTS_VALUE) {
                if (d.FirstPts == AV_NOPTS_VALUE)
                    d.FirstPts = pts;
                d.NextPts = pts + (frame->pkt_duration > 0 ? frame->pkt_duration : 0);
                const double tb = av_q2d(d.TimeBase);
                // Wrap is 2^33/90000, about 95443.7 s. With an origin of 95,000 s, a frame at 100
                // s after the wrap gives -94,900, which corrects to about 543.7.
                double seconds = pts * tb - origin;
                // The 33-bit clock of the transport stream may wrap inside a run.
                constexpr double Wrap = double(int64_t(1) << 33) / 90000;
                if (seconds < -Wrap / 2)
                    seconds += Wrap;
                // pts is rewritten in the stream's time base so that frame->pts and Seconds count
                // the same span.
                frame->pts = std::llround(seconds / tb);
                // The frame is only lent to the sink; it is unreferenced right after, so the sink
                // must not keep the pointer.
                sink({frame.get(), seconds, d.TimeBase.num, d.TimeBase.den});
            }
            av_frame_unref(frame.get());
        }
    };
    // stop is checked before each packet, so a stop leaves at most one packet's frames
    // undelivered.
    while (!(stop && stop->load())) {
        rc = av_read_frame(format.get(), packet.get());
        // A read error ends the loop the same way as end of input, and Run still returns true.
        if (rc < 0)
            break;
        TStreamDecoder *d = packet->stream_index == video.Index ? &video
            : packet->stream_index == audio.Index                ? &audio
                                                                 : nullptr;
        // A packet the decoder refuses is skipped and the loop reads on.
        if (d && avcodec_send_packet(d->Codec.get(), packet.get()) >= 0)
            drain(*d, d == &video ? OnVideo : OnAudio);
        av_packet_unref(packet.get());
    }
    for (TStreamDecoder *d : {&video, &audio}) {
        if (d->Index >= 0) {
            // A null packet puts the decoder into draining mode, and drain then collects the
            // frames it still buffers.
            avcodec_send_packet(d->Codec.get(), nullptr);
            drain(*d, d == &video ? OnVideo : OnAudio);
        }
    }
    return true;
}
