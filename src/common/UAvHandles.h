#pragma once
// Owners of FFmpeg's objects for std::unique_ptr, for the code that demuxes and decodes
// chunks itself (header only: the libraries that include it link FFmpeg).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct TFormatFree {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct TCodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct TFrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct TPacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
