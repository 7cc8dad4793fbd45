#pragma once
// The media probe (the decoder role the rest of the viewer knows as TFFDecoder): container
// and stream facts of a file or URL read with libavformat, and the texts the Media
// Information window and the tools show for them.
#include <QList>
#include <QString>
#include <limits>
#include <memory>
#include <utility>

// libavformat's "no value" time stamp (AV_NOPTS_VALUE): the length is not known.
inline constexpr qint64 NoPtsValue = std::numeric_limits<qint64>::min();

enum class TStreamKind { Video, Audio, Other };

struct TStreamFacts {
    TStreamKind Kind = TStreamKind::Other;
    QString CodecName;
    qint64 DurationUs = NoPtsValue;
    qint64 BitRate = 0; // bits per second; 0 or less: not known
    int Width = 0;
    int Height = 0;
    float SampleAspectRatio = 0; // 0: not known
    float DisplayAspectRatio = 0; // 0: not known
    int FrameRateNum = 0;
    int FrameRateDen = 0;
    int SampleRate = 0;
};

struct TMediaFacts {
    qint64 FileSize = -1; // bytes; -1 for URLs
    qint64 DurationUs = NoPtsValue;
    QList<TStreamFacts> Streams; // in the container's stream order
};

class TMediaProbe {
public:
    TMediaProbe();
    ~TMediaProbe();
    TMediaProbe(const TMediaProbe &) = delete;
    TMediaProbe &operator=(const TMediaProbe &) = delete;

    // Opens a local path or a URL ("scheme://..."; "concat:" lists too) and reads its facts.
    // timeoutMs > 0 bounds opening and probing (for network sources). On failure the facts
    // are empty and ErrorText() says why. A previous input is closed first.
    bool Open(const QString &source, int timeoutMs = 0);
    void Close();
    bool IsOpen() const;
    const TMediaFacts &Facts() const { return FFacts; }
    QString ErrorText() const { return FErrorText; }

private:
    struct TState;
    std::unique_ptr<TState> FState;
    TMediaFacts FFacts;
    QString FErrorText;
};

using TMediaInfoRow = std::pair<QString, QString>;

// "HH:MM:SS.mmm" of a length in microseconds; hours are not wrapped and may have 3+ digits.
QString MediaTimeText(qint64 us);
// File size for people: GB and MB above the exact power, Byte up to 1024, else KB.
QString FormatFileSize(qint64 bytes);
// A number in the general decimal form with up to 15 significant digits ("25", "1.85000002384186").
QString GeneralNumberText(double value);
// Length of a media file in microseconds: the first audio stream's when it is above 0,
// else the file's; 0 when it cannot be opened or no length is known.
qint64 FileDuration(const QString &path);
// The Media Information rows (key, value) for an input's facts; mediaId is the input as
// the user knows it (path or URL).
QList<TMediaInfoRow> MediaInfoRows(const TMediaFacts &facts, const QString &mediaId);
// Which FFmpeg libraries the process loaded: version and file of libavformat,
// libavcodec and libavutil.
QString LibraryVersionsText();
