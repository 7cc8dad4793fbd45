// The joined chunk stream over a few temporary files cut from the input, driven by reads
// and seeks that the rest of the input chooses. Every read must return exactly the joined
// bytes at the position the stream reports, and seeks inside the stream must land where
// asked.
#include "uMultiFileStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char *what, qint64 a = 0, qint64 b = 0)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_multifile: %s (%lld, %lld)\n", what, (long long)a, (long long)b);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One folder for the whole run, removed at exit.
    static QTemporaryDir storage;
    static QTemporaryDir *dir = &storage;
    if (size < 1)
        return 0;
    const char *p = reinterpret_cast<const char *>(data);
    const char *end = p + size;

    // Byte 0: how many chunks (1..4); then one size byte per chunk, then the chunks' bytes.
    const int count = int(uint8_t(*p++)) % 4 + 1;
    QByteArray joined;
    QString names;
    for (int i = 0; i < count; ++i) {
        const qint64 want = p < end ? qint64(uint8_t(*p++)) : 0;
        const qint64 take = std::min<qint64>(want, end - p);
        const QByteArray chunk(p, qsizetype(take));
        p += take;
        const QString name = dir->filePath(QStringLiteral("chunk%1.ts").arg(i));
        QFile f(name);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write a chunk");
        f.write(chunk);
        f.close();
        joined += chunk;
        names += name + u'|';
    }
    const qint64 total = joined.size();

    TMultiFileStream stream(names);
    Check(stream.Count() == count, "chunk count", stream.Count(), count);
    Check(stream.Size() == total, "size", stream.Size(), total);
    Check(stream.Position() == 0, "start position", stream.Position(), 0);

    char buffer[1024];
    // The rest: operations of two bytes each.
    while (end - p >= 2) {
        const uint8_t op = uint8_t(*p++);
        const uint8_t arg = uint8_t(*p++);
        const qint64 before = stream.Position();
        switch (op % 4) {
        case 0: {
            const qint64 want = qint64(arg) * 3;
            const qint64 got = stream.Read(buffer, want);
            const qint64 expect = std::clamp<qint64>(total - before, 0, want);
            Check(got == expect, "read length", got, expect);
            Check(QByteArray(buffer, qsizetype(got)) == joined.mid(before, got), "read bytes differ at", before, got);
            Check(stream.Position() == before + got, "position after read", stream.Position(), before + got);
            break;
        }
        case 1: {
            const qint64 offset = total ? qint64(arg) * 7 % (total + 1) : 0;
            Check(stream.Seek(offset, 0) == offset, "seek from start", stream.Position(), offset);
            break;
        }
        case 2: {
            const qint64 offset = qint64(arg) - 128;
            const qint64 got = stream.Seek(offset, 1);
            Check(got == stream.Position(), "seek result differs from position", got, stream.Position());
            if (offset >= 0 && before + offset <= total)
                Check(got == before + offset, "forward seek", got, before + offset);
            else if (offset < 0)
                Check(got <= before && got >= std::max<qint64>(0, before + offset), "backward seek", got, before);
            break;
        }
        default: {
            const qint64 offset = total ? -(qint64(arg) * 5 % (total + 1)) : 0;
            const qint64 got = stream.Seek(offset, 2);
            // Inside the last chunk the position is exact; before it, it stops at the chunk start.
            Check(got <= total && got >= total + offset, "seek from end", got, total + offset);
            break;
        }
        }
        Check(stream.Size() == total, "size changed", stream.Size(), total);
    }
    return 0;
}
