// The command port's reader fed any chunk a controller (or anyone who reaches the port)
// may send: the name is the text before the first CR LF and never holds one, a chunk
// without a line end names nobody, and only a full chunk without one drops the client.
// The allow list takes any text from the configuration.
#include "UCommandPort.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_commandport: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Byte 0 picks a chunk length beyond the read limit now and then (a flood).
    QByteArray chunk = bytes;
    if (size > 0 && data[0] == 0xFF)
        chunk = bytes.repeated(TCommandPort::kMaxChunk / std::max<qsizetype>(1, bytes.size()) + 1);
    const TCommandChunk command = TCommandPort::ReadChunk(chunk);
    const qsizetype end = chunk.indexOf("\r\n");
    if (end < 0) {
        Check(command.Name.isEmpty(), "a name without a line end");
        Check(command.Drop == (chunk.size() >= TCommandPort::kMaxChunk), "drop decision");
    } else {
        Check(!command.Drop, "a chunk with a line end dropped");
        Check(command.Name == QString::fromUtf8(chunk.first(end)), "the name is not the first line");
        Check(!command.Name.contains(QStringLiteral("\r\n")), "the name holds a line end");
    }

    const auto allow = TCommandPort::ParseAllow(QString::fromUtf8(bytes));
    for (const auto &[address, prefix] : allow) {
        Check(!address.isNull(), "a null address let in");
        Check(prefix >= 0 && prefix <= 128, "prefix length out of range");
    }
    return 0;
}
