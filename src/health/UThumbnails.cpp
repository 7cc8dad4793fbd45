/*
 * Decodes one picture from a chunk near a given second with FFmpeg and scales it to an RGB image
 * of the asked width; TThumbnailer runs that decode on its own low-priority thread. Request
 * answers from the cache at once, otherwise it leaves a single pending request that a newer one
 * overwrites. The worker takes the latest request, decodes it, caches the picture by its cost and
 * sends ready on the owner's thread. One mutex guards the pending request, the quit flag and the
 * cache.
 */
#include "UThumbnails.h"
#include "UAvHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct TScaleFree {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
} // namespace

QImage DecodeThumbnail(const QString &chunk, double seconds, int width)
{
    AVFormatContext *raw = nullptr;
    // A file: URL, so that no name is read as another protocol.
    const QByteArray url = "file:" + QFile::encodeName(chunk);
    if (avformat_open_input(&raw, url.constData(), nullptr, nullptr) < 0)
        return {};
    // From here the context is owned by the unique_ptr and closed on every return.
    std::unique_ptr<AVFormatContext, TFormatFree> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return {};
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return {};
    AVStream *stream = format->streams[index];
    std::unique_ptr<AVCodecContext, TCodecFree> decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    // Only the picture's packets are read.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    // The target is the stream's start plus the seconds in its time base: start 0, time base
    // 1/90000 and 2.5 s give 225000.
    const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const double tb = av_q2d(stream->time_base);
    const int64_t target = first + int64_t(std::llround(seconds / tb));

    std::unique_ptr<AVPacket, TPacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, TFrameFree> best(av_frame_alloc());
    bool have = false;
    // A seek by time lands near the moment, not always on a key frame before it: when the
    // first key frame after the landing comes after the moment, it starts further back.
    bool fresh = true; // nothing read yet: the start needs no seek
    // Passes seek 0, 2 and 6 seconds before the target, then, as a last resort, read from the
    // chunk's start.
    for (double back : {0.0, 2.0, 6.0, -1.0}) {
        avcodec_flush_buffers(decoder.get());
        const int64_t to = back < 0 ? first : target - int64_t(std::llround(back / tb));
        // A seek point within half a second of the start reads from the start instead: a seek back
        // to byte 0, skipped while nothing has been read yet.
        if (to <= first + int64_t(0.5 / tb)) {
            if (!fresh && av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
                break;
            back = -1; // from the start there is no further back
        } else if (av_seek_frame(format.get(), index, to, AVSEEK_FLAG_BACKWARD) < 0) {
            continue;
        }
        fresh = false;
        have = false;
        bool tooLate = false;
        bool done = false;
        bool eof = false;
        while (!eof && !done) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                eof = true;
                // At the end of the input a null packet drains the decoder, so the frames it still
                // holds come out.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index != index) {
                    av_packet_unref(packet.get());
                    continue;
                }
                avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
            while (!done && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
                const int64_t pts = frame->best_effort_timestamp;
                if (!have && !frame->key_frame) {
                    av_frame_unref(frame.get()); // before the key frame the decode starts at
                    continue;
                }
                // When the first key frame is already more than half a second past the target, the
                // seek landed too late and the pass is dropped so that the next one seeks further
                // back.
                if (!have && pts != AV_NOPTS_VALUE && pts > target + int64_t(0.5 / tb)) {
                    tooLate = true;
                    done = true;
                    av_frame_unref(frame.get());
                    break;
                }
                // Each decoded frame replaces best, so best ends as the first frame at or after
                // the target, or the last frame before the input ended.
                av_frame_unref(best.get());
                av_frame_move_ref(best.get(), frame.get());
                have = true;
                done = pts != AV_NOPTS_VALUE && pts >= target;
            }
        }
        // A pass from the start is the last one, even when it found no frame.
        if ((have && !tooLate) || back < 0)
            break;
    }
    if (!have)
        return {};

    // The sample aspect ratio widens or narrows the picture; an unset ratio, with numerator 0,
    // counts as square.
    const double aspect = best->sample_aspect_ratio.num ? av_q2d(best->sample_aspect_ratio) : 1.0;
    // The height is rounded, made even and kept at 2 or more: 720x576 with 16:15 pixels scaled to
    // width 160 gives 120.
    const int height = std::max(2, int(std::lround(width * best->height / (best->width * aspect))) & ~1);
    std::unique_ptr<SwsContext, TScaleFree> scale(
        sws_getContext(best->width, best->height, AVPixelFormat(best->format), width, height, AV_PIX_FMT_RGB32,
                       SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale)
        return {};
    // RGB32 matches the scaler's output format, so sws_scale writes straight into the image's
    // single plane at its stride.
    QImage picture(width, height, QImage::Format_RGB32);
    uint8_t *planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scale.get(), best->data, best->linesize, 0, best->height, planes, strides);
    return picture;
}

TThumbnailer::TThumbnailer(int width, QObject *parent)
    : QObject(parent)
    , FWidth(width)
    , FCache(CacheBytes)
    , FThread(QThread::create([this] { Work(); }))
{
    FThread->start(QThread::LowPriority);
}

TThumbnailer::~TThumbnailer()
{
    {
        // The quit flag is set under the lock, so the worker cannot miss the wake; wait then joins
        // the thread before it is deleted.
        QMutexLocker lock(&FLock);
        FQuit = true;
        FWake.wakeAll();
    }
    FThread->wait();
    delete FThread;
}

// Requests within a fifth of a second share a key and a cached picture: 12.3 s and 12.35 s both
// give the key "<chunk>@62".
QString TThumbnailer::Key(const QString &chunk, double seconds)
{
    // Five pictures a second are as close as a hover asks.
    return chunk + u'@' + QString::number(std::llround(seconds * 5));
}

void TThumbnailer::Request(const QString &chunk, double seconds)
{
    QMutexLocker lock(&FLock);
    if (const QImage *cached = FCache.object(Key(chunk, seconds))) {
        const QImage picture = *cached;
        // The hit is copied and emitted after unlocking, so a slot that calls back into the
        // thumbnailer does not meet the held lock.
        lock.unlock();
        emit ready(chunk, seconds, picture);
        return;
    }
    // Only the latest request is kept: one made before the worker picks up the previous one
    // replaces it.
    FChunk = chunk;
    FSeconds = seconds;
    FPending = true;
    FWake.wakeAll();
}

qsizetype TThumbnailer::CachedBytes() const
{
    QMutexLocker lock(&FLock);
    return FCache.totalCost();
}

void TThumbnailer::Work()
{
    while (true) {
        QString chunk;
        double seconds = 0;
        {
            QMutexLocker lock(&FLock);
            // Waits in a loop so that a spurious wakeup does nothing; quitting wins over a pending
            // request.
            while (!FPending && !FQuit)
                FWake.wait(&FLock);
            if (FQuit)
                return;
            chunk = FChunk;
            seconds = FSeconds;
            FPending = false;
        }
        // The decode runs outside the lock, so Request stays quick while it works.
        const QImage picture = DecodeThumbnail(chunk, seconds, FWidth);
        {
            QMutexLocker lock(&FLock);
            // A failed decode is not cached, so asking again retries it, and ready still follows
            // with the null image; the cost is the image's bytes plus 256, and the cache drops
            // older pictures past CacheBytes.
            if (!picture.isNull())
                FCache.insert(Key(chunk, seconds), new QImage(picture), qsizetype(picture.sizeInBytes()) + 256);
        }
        // Delivered on the thread that owns the thumbnailer.
        QMetaObject::invokeMethod(this, [this, chunk, seconds, picture] { emit ready(chunk, seconds, picture); },
                                  Qt::QueuedConnection);
    }
}
