/*
 * Decodes the best audio stream of a file and hands it to a sink block by block as interleaved
 * float, using libswresample when the decoder gives another sample format. Each block carries a
 * speaker per channel from SpeakersOf. A sink returning false ends the read as Stopped; progress
 * gets the byte position against the file size about every 4 MiB and once at the end.
 */
#include "UAudioReader.h"
#include "UAvHandles.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace {

struct TSwrFree {
    // swr_free takes the pointer's address, so unique_ptr needs this wrapper.
    void operator()(SwrContext *s) const { swr_free(&s); }
};

std::vector<TSpeaker> SpeakersOf(const AVChannelLayout &layout)
{
    std::vector<TSpeaker> speakers;
    if (layout.nb_channels == 1)
        return {TSpeaker::Centre}; // mono counts once, as one full-band channel
    for (int i = 0; i < layout.nb_channels; ++i) {
        // A 5.1 layout FL FR FC LFE BL BR gives Left, Right, Centre, Unused, LeftSurround,
        // RightSurround; side and back surrounds count alike.
        switch (av_channel_layout_channel_from_index(&layout, unsigned(i))) {
        case AV_CHAN_FRONT_LEFT: speakers.push_back(TSpeaker::Left); break;
        case AV_CHAN_FRONT_RIGHT: speakers.push_back(TSpeaker::Right); break;
        case AV_CHAN_FRONT_CENTER: speakers.push_back(TSpeaker::Centre); break;
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_BACK_LEFT: speakers.push_back(TSpeaker::LeftSurround); break;
        case AV_CHAN_SIDE_RIGHT:
        case AV_CHAN_BACK_RIGHT: speakers.push_back(TSpeaker::RightSurround); break;
        case AV_CHAN_LOW_FREQUENCY: speakers.push_back(TSpeaker::Unused); break;
        default:
            // An unordered layout: the first channels in the usual order.
            speakers.push_back(i == 0 ? TSpeaker::Left : i == 1 ? TSpeaker::Right : TSpeaker::Unused);
        }
    }
    return speakers;
}

} // namespace

TAudioReader::TResult TAudioReader::Read(const QString &path, const std::function<bool(const TAudioBlock &)> &sink,
                                         const std::function<void(qint64, qint64)> &progress)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return CannotOpen;
    std::unique_ptr<AVFormatContext, TFormatFree> format(raw);
    const AVCodec *codec = nullptr;
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return CannotOpen;
    // Only the audio matters: every other stream is dropped by the demuxer from here on.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = AVDISCARD_ALL;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return NoAudio;
    AVStream *stream = format->streams[index];
    // Undoes the discard above for the chosen stream only.
    stream->discard = AVDISCARD_DEFAULT;
    std::unique_ptr<AVCodecContext, TCodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return CannotOpen;
    // No extra decoding threads: frames are decoded on the calling thread.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return CannotOpen;

    std::unique_ptr<AVPacket, TPacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
    std::unique_ptr<SwrContext, TSwrFree> swr;
    AVChannelLayout swrLayout{};
    int swrRate = 0;
    AVSampleFormat swrFormat = AV_SAMPLE_FMT_NONE;
    std::vector<float> converted;
    std::vector<TSpeaker> speakers;
    // -1 when there is no I/O context or its size is unknown; progress is then not called.
    const qint64 size = format->pb ? avio_size(format->pb) : -1;
    qint64 lastReport = 0;
    bool stop = false;

    // Drains every frame the decoder has ready; returns false only when a resampler cannot be set
    // up, true otherwise, a stopping sink included.
    auto deliver = [&]() -> bool {
        while (!stop) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return true; // a broken frame is skipped, as a player skips it
            const int channels = frame->ch_layout.nb_channels;
            if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0)
                continue;
            const auto sampleFormat = AVSampleFormat(frame->format);
            // The resampler is built for the first frame not already packed float and rebuilt when
            // rate, sample format or layout change; it converts only the sample format, such as
            // planar float or 16-bit, at the same rate and layout.
            if (sampleFormat != AV_SAMPLE_FMT_FLT
                && (!swr || swrRate != frame->sample_rate || swrFormat != sampleFormat
                    || av_channel_layout_compare(&swrLayout, &frame->ch_layout) != 0)) {
                SwrContext *s = nullptr;
                if (swr_alloc_set_opts2(&s, &frame->ch_layout, AV_SAMPLE_FMT_FLT, frame->sample_rate,
                                        &frame->ch_layout, sampleFormat, frame->sample_rate, 0, nullptr) < 0
                    || swr_init(s) < 0) {
                    swr_free(&s);
                    return false;
                }
                swr.reset(s);
                av_channel_layout_uninit(&swrLayout);
                av_channel_layout_copy(&swrLayout, &frame->ch_layout);
                swrRate = frame->sample_rate;
                swrFormat = sampleFormat;
                speakers = SpeakersOf(frame->ch_layout);
            } else if (sampleFormat == AV_SAMPLE_FMT_FLT && int(speakers.size()) != channels) {
                speakers = SpeakersOf(frame->ch_layout);
            }
            TAudioBlock block;
            block.Channels = channels;
            block.SampleRate = frame->sample_rate;
            // Points at the vector kept across frames, which a later layout change reassigns.
            block.Speakers = &speakers;
            if (sampleFormat == AV_SAMPLE_FMT_FLT) {
                // Packed float holds every channel interleaved in data[0], passed on without a
                // copy.
                block.Samples = reinterpret_cast<const float *>(frame->data[0]);
                block.Frames = size_t(frame->nb_samples);
            } else {
                // Frames times channels floats, in one buffer reused across frames.
                converted.resize(size_t(frame->nb_samples) * size_t(channels));
                auto *out = reinterpret_cast<uint8_t *>(converted.data());
                const int n = swr_convert(swr.get(), &out, frame->nb_samples,
                                          const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
                if (n <= 0)
                    continue;
                block.Samples = converted.data();
                block.Frames = size_t(n);
            }
            // Once stop is set the loop ends, and frames still in the decoder are not delivered.
            if (!sink(block))
                stop = true;
        }
        return true;
    };

    while (!stop) {
        const int r = av_read_frame(format.get(), packet.get());
        if (r < 0)
            break;
        if (packet->stream_index == index) {
            // A packet the decoder refuses is skipped; only a resampler failure ends the read, as
            // CannotOpen.
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0 && !deliver()) {
                av_packet_unref(packet.get());
                av_channel_layout_uninit(&swrLayout);
                return CannotOpen;
            }
        }
        av_packet_unref(packet.get());
        if (progress && size > 0) {
            const qint64 at = avio_tell(format->pb);
            // 1 << 22 bytes is 4 MiB between reports.
            if (at - lastReport > (1 << 22)) {
                lastReport = at;
                progress(at, size);
            }
        }
    }
    if (!stop) {
        // A null packet starts draining, and deliver collects the decoder's last frames until
        // AVERROR_EOF.
        avcodec_send_packet(decoder.get(), nullptr);
        deliver();
    }
    av_channel_layout_uninit(&swrLayout);
    // The final report reads as complete even when the sink stopped early.
    if (progress && size > 0)
        progress(size, size);
    return stop ? Stopped : Done;
}
