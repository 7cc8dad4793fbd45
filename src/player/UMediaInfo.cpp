/*
 * Opens a local file or a URL with libavformat under an optional deadline, reads container and
 * per-stream facts into plain structs, and turns them into display texts. TMediaProbe::Open closes
 * any previous input and gives the context an interrupt callback that reads the deadline held in
 * TState. It then opens and probes the input, stores the facts, and lifts the deadline so the kept
 * context is not interrupted later. MediaInfoRows and the formatting helpers only read a
 * TMediaFacts. LibraryVersionsText reports the FFmpeg libraries' versions and the shared objects
 * their functions came from.
 */
#include "UMediaInfo.h"

#include "Common.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <cmath>
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

using namespace Qt::StringLiterals;

// The header defines NoPtsValue without including FFmpeg; this keeps it equal to AV_NOPTS_VALUE,
// so raw container durations can be compared with it directly.
static_assert(NoPtsValue == AV_NOPTS_VALUE);

namespace {

QString AvErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    // av_strerror returns a negative value when it has no text for the code; the raw number is
    // shown instead.
    if (av_strerror(code, buffer, sizeof buffer) < 0)
        return u"error %1"_s.arg(code);
    return QString::fromUtf8(buffer);
}

// avformat_close_input takes the pointer's address and frees the context together with the I/O it
// opened.
struct TFormatContextCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using TFormatContextPtr = std::unique_ptr<AVFormatContext, TFormatContextCloser>;

struct TFormatContextFreer {
    // For a context that avformat_open_input has not taken over yet.
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};

// avformat_open_input replaces Items with the options it did not consume; the destructor frees
// whatever is left in either case.
struct TDictionary {
    AVDictionary *Items = nullptr;
    TDictionary() = default;
    TDictionary(const TDictionary &) = delete;
    TDictionary &operator=(const TDictionary &) = delete;
    ~TDictionary() { av_dict_free(&Items); }
};

// The no-value marker is passed through unconverted, because rescaling it would yield a
// meaningless number. For example, 90000 in time base 1/90000 gives 1000000.
qint64 ToMicroseconds(int64_t value, AVRational timeBase)
{
    if (value == AV_NOPTS_VALUE)
        return NoPtsValue;
    return av_rescale_q(value, timeBase, AV_TIME_BASE_Q);
}

TStreamFacts StreamFacts(AVFormatContext *format, AVStream *stream)
{
    TStreamFacts facts;
    const AVCodecParameters *par = stream->codecpar;
    switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        facts.Kind = TStreamKind::Video;
        break;
    case AVMEDIA_TYPE_AUDIO:
        facts.Kind = TStreamKind::Audio;
        break;
    default:
        facts.Kind = TStreamKind::Other;
        break;
    }
    facts.CodecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    facts.DurationUs = ToMicroseconds(stream->duration, stream->time_base);
    facts.BitRate = par->bit_rate;
    if (facts.Kind == TStreamKind::Video) {
        facts.Width = par->width;
        facts.Height = par->height;
        // A ratio with a zero or negative term leaves both aspect fields at 0, which the header
        // treats as not known.
        const AVRational sar = av_guess_sample_aspect_ratio(format, stream, nullptr);
        if (sar.num > 0 && sar.den > 0) {
            facts.SampleAspectRatio = float(av_q2d(sar));
            // As FFmpeg reports it: only with a known pixel shape.
            if (par->width > 0 && par->height > 0) {
                AVRational dar;
                // For 720x576 with a SAR of 16/15 this reduces 11520/8640 to 4/3; av_reduce caps
                // both terms at 1048576.
                av_reduce(&dar.num, &dar.den, int64_t(par->width) * sar.num,
                          int64_t(par->height) * sar.den, 1024 * 1024);
                facts.DisplayAspectRatio = float(av_q2d(dar));
            }
        }
        // An unknown rate can have a zero denominator; MediaInfoRows then shows no frame rate.
        const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
        facts.FrameRateNum = rate.num;
        facts.FrameRateDen = rate.den;
    } else if (facts.Kind == TStreamKind::Audio) {
        facts.SampleRate = par->sample_rate;
    }
    return facts;
}

// A return of 1 makes libavformat abort the blocking open, read or probe; a Forever timer never
// expires.
int InterruptWhenLate(void *opaque)
{
    const auto *deadline = static_cast<const QDeadlineTimer *>(opaque);
    return deadline->hasExpired() ? 1 : 0;
}

// URLs and "concat:" lists go to libavformat unchanged; anything else gets the "file:" prefix in
// Open.
bool IsProtocolSource(const QString &source)
{
    return IsURL(source) || source.startsWith(u"concat:"_s, Qt::CaseInsensitive);
}

} // namespace

struct TMediaProbe::TState {
    // Declared first so that it outlives the context whose interrupt callback reads it.
    QDeadlineTimer Deadline{QDeadlineTimer::Forever};
    TFormatContextPtr Format;
};

TMediaProbe::TMediaProbe()
    : FState(std::make_unique<TState>())
{
}

TMediaProbe::~TMediaProbe() = default;

bool TMediaProbe::IsOpen() const
{
    return FState->Format != nullptr;
}

// The facts are reset so that Facts() shows nothing of the previous input; ErrorText is left as it
// was.
void TMediaProbe::Close()
{
    FState->Format.reset();
    FFacts = TMediaFacts();
}

bool TMediaProbe::Open(const QString &source, int timeoutMs)
{
    Close();
    FErrorText.clear();
    const bool protocol = IsProtocolSource(source);
    // A local name goes through the file protocol, so a ':' in it never selects another.
    const QByteArray url = (protocol ? source : u"file:"_s + source).toUtf8();

    // The freer owns the context only until avformat_open_input takes it over.
    std::unique_ptr<AVFormatContext, TFormatContextFreer> fresh(avformat_alloc_context());
    if (!fresh) {
        FErrorText = AvErrorText(AVERROR(ENOMEM));
        return false;
    }
    // Set before opening so that it bounds both avformat_open_input and avformat_find_stream_info;
    // a timeoutMs of 0 or less sets no bound.
    FState->Deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer::Forever;
    fresh->interrupt_callback.callback = InterruptWhenLate;
    fresh->interrupt_callback.opaque = &FState->Deadline;

    TDictionary options;
    // For example, timeoutMs 3000 becomes an rw_timeout of 3000000.
    if (timeoutMs > 0 && protocol) // network protocols take microseconds
        av_dict_set_int(&options.Items, "rw_timeout", int64_t(timeoutMs) * 1000, 0);

    AVFormatContext *raw = fresh.get();
    // raw is passed by address because avformat_open_input may change it.
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options.Items);
    // On failure avformat_open_input has freed the context already.
    fresh.release();
    if (rc < 0) {
        FErrorText = AvErrorText(rc);
        return false;
    }
    TFormatContextPtr format(raw);
    // On failure, format's closer releases the input here, so IsOpen() stays false and the facts
    // stay empty.
    rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0) {
        FErrorText = AvErrorText(rc);
        return false;
    }

    TMediaFacts facts;
    // URLs are never sized. A "concat:" list is not a URL, so it is asked; any negative answer
    // from avio_size is normalized to -1.
    facts.FileSize = (!IsURL(source) && format->pb) ? avio_size(format->pb) : -1;
    if (facts.FileSize < 0)
        facts.FileSize = -1;
    facts.DurationUs = format->duration; // already in AV_TIME_BASE units, or AV_NOPTS_VALUE
    for (unsigned i = 0; i < format->nb_streams; ++i)
        facts.Streams.append(StreamFacts(format.get(), format->streams[i]));

    // Probing is done; an expired deadline would otherwise cut off later use of the kept context.
    FState->Deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    FState->Format = std::move(format);
    FFacts = std::move(facts);
    return true;
}

// For example, 3723456789 us gives s = 3723 and "01:02:03.456"; %.2lld pads each field to at least
// two digits.
QString MediaTimeText(qint64 us)
{
    const qint64 s = us / 1000000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(s / 3600),
                             static_cast<long long>((s / 60) % 60),
                             static_cast<long long>(s % 60),
                             static_cast<long long>((us % 1000000) * 1000 / 1000000));
}

QString FormatFileSize(qint64 bytes)
{
    // The thresholds lie one above each power of two, so 1073741824 bytes shows "1024.00 MB" and
    // 1048576 shows "1024.00 KB".
    if (bytes >= 1073741825)
        return QString::number(double(bytes) / 1073741824, 'f', 2) + u" GB"_s;
    if (bytes >= 1048577)
        return QString::number(double(bytes) / 1048576, 'f', 2) + u" MB"_s;
    // Exactly 1024 still shows "1024 Byte", and the -1 of a URL shows "-1 Byte".
    if (bytes <= 1024)
        return QString::number(bytes) + u" Byte"_s;
    return QString::number(double(bytes) / 1024, 'f', 2) + u" KB"_s;
}

QString GeneralNumberText(double value)
{
    return QString::number(value, 'g', 15);
}

qint64 FileDuration(const QString &path)
{
    TMediaProbe probe;
    // Opened without a timeout, so a slow network source blocks this call.
    if (!probe.Open(path))
        return 0;
    for (const TStreamFacts &stream : probe.Facts().Streams) {
        if (stream.Kind != TStreamKind::Audio)
            continue;
        // NoPtsValue is negative, so an unknown audio length also falls back to the container's.
        if (stream.DurationUs > 0)
            return stream.DurationUs;
        break; // only the first audio stream counts
    }
    const qint64 duration = probe.Facts().DurationUs;
    return duration == NoPtsValue ? 0 : duration;
}

QList<TMediaInfoRow> MediaInfoRows(const TMediaFacts &facts, const QString &mediaId)
{
    // The sub-rows of a stream are indented by twelve blanks, as the window shows them.
    const QString in = QString(12, u' ');
    auto lengthText = [](qint64 us) {
        return us == NoPtsValue ? u"Not preseted"_s : MediaTimeText(us);
    };
    QList<TMediaInfoRow> rows;
    // The FileName value is left empty.
    rows.append({u"FileName"_s, QString()});
    rows.append({u"ID"_s, mediaId});
    rows.append({u"File Size"_s, FormatFileSize(facts.FileSize)});
    rows.append({u"File Duration"_s, facts.DurationUs == NoPtsValue
                                         ? u"not preseted"_s
                                         : MediaTimeText(facts.DurationUs)});
    for (qsizetype i = 0; i < facts.Streams.size(); ++i) {
        const TStreamFacts &s = facts.Streams.at(i);
        // The index counts every stream, so a stream that is neither video nor audio adds no rows
        // but leaves a gap in the numbering.
        const QString key = u"Stream #%1"_s.arg(i);
        if (s.Kind == TStreamKind::Video) {
            rows.append({key, u"Video"_s});
            rows.append({in + u"Video Length"_s, lengthText(s.DurationUs)});
            rows.append({in + u"Video Frame Rate"_s,
                         s.FrameRateDen != 0
                             ? GeneralNumberText(double(s.FrameRateNum) / s.FrameRateDen)
                             : u"Not preseted"_s});
            // Integer kilobits: 128000 shows "128".
            rows.append({in + u"Video Bit Rate"_s,
                         s.BitRate > 0 ? QString::number(s.BitRate / 1000) : u"Not preseted"_s});
            if (s.SampleAspectRatio > 0)
                rows.append({in + u"Sample Aspect Ratio"_s, GeneralNumberText(s.SampleAspectRatio)});
            else
                rows.append({in + u"Aspect Ratio"_s, u"not preseted"_s});
            const double dar = s.DisplayAspectRatio;
            // Written as !(dar > 0) so that a NaN also counts as not known. The float-stored 16/9
            // and 4/3 differ from the double constants by far less than the tolerance.
            if (!(dar > 0))
                rows.append({in + u"Aspect Ratio"_s, u"Not preseted"_s});
            else if (std::abs(dar - 16.0 / 9.0) < 0.00001)
                rows.append({in + u"Display Aspect Ratio"_s, u"16/9"_s});
            else if (std::abs(dar - 4.0 / 3.0) < 0.00001)
                rows.append({in + u"Display Aspect Ratio"_s, u"4/3"_s});
            else
                rows.append({in + u"Display Aspect Ratio"_s, GeneralNumberText(dar)});
            // Unknown sizes print as "0 x 0".
            rows.append({in + u"Frame size(W X H)"_s, u"%1 x %2"_s.arg(s.Width).arg(s.Height)});
            rows.append({in + u"CodecName"_s, s.CodecName});
        } else if (s.Kind == TStreamKind::Audio) {
            rows.append({key, u"Audio"_s});
            rows.append({in + u"Audio Length"_s, lengthText(s.DurationUs)});
            rows.append({in + u"Audio Sample Rate"_s, u"%1 hz"_s.arg(s.SampleRate)});
            rows.append({in + u"Audio Bit Rate"_s, s.BitRate > 0
                                                       ? u"%1 kb"_s.arg(s.BitRate / 1000)
                                                       : u"Not preseted"_s});
        }
    }
    return rows;
}

namespace {

QString VersionText(unsigned version)
{
    // The AV_VERSION_ macros split the packed integer into its major, minor and micro parts.
    return u"%1.%2.%3"_s.arg(AV_VERSION_MAJOR(version))
        .arg(AV_VERSION_MINOR(version))
        .arg(AV_VERSION_MICRO(version));
}

// The shared object a function was loaded from.
QString LibraryFileOf(const void *function)
{
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object; then no file name is appended.
    if (dladdr(function, &info) == 0 || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

QString LibraryText(const char *name, unsigned version, const void *function)
{
    QString text = QString::fromLatin1(name) + u' ' + VersionText(version);
    const QString file = LibraryFileOf(function);
    if (!file.isEmpty())
        text += u" ("_s + file + u')';
    return text;
}

} // namespace

QString LibraryVersionsText()
{
    // Each function's address lies in its own library, so dladdr names the shared object actually
    // loaded at run time.
    const QStringList parts = {
        LibraryText("libavformat", avformat_version(), reinterpret_cast<const void *>(&avformat_version)),
        LibraryText("libavcodec", avcodec_version(), reinterpret_cast<const void *>(&avcodec_version)),
        LibraryText("libavutil", avutil_version(), reinterpret_cast<const void *>(&avutil_version)),
    };
    return u"FFmpeg "_s + QString::fromUtf8(av_version_info()) + u": "_s + parts.join(u", "_s);
}
