// The SVDRP reply parser fed the input whole and then in pieces cut where the input's
// first bytes say: both must yield the same replies, the same failure and the same
// pending rest, since a socket may split a reply anywhere.
#include "USVDRPClient.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_svdrp: %s\n", what);
        std::abort();
    }
}

bool Same(const QList<TSvdrpReply> &a, const QList<TSvdrpReply> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Code != b[i].Code || a[i].Last != b[i].Last || a[i].Text != b[i].Text)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: the encoding; byte 1: the seed of the cut points.
    const auto encoding = data[0] % 2 ? QStringConverter::Latin1 : QStringConverter::Utf8;
    uint32_t seed = data[1] * 2654435761u + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    TSvdrpParser whole;
    whole.SetEncoding(encoding);
    const QList<TSvdrpReply> wholeReplies = whole.Feed(bytes);

    TSvdrpParser split;
    split.SetEncoding(encoding);
    QList<TSvdrpReply> splitReplies;
    qsizetype from = 0;
    while (from < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        // Mostly short pieces, now and then a long one, and empty feeds too.
        const qsizetype piece = (seed >> 16) % 8 == 0 ? qsizetype((seed >> 8) % 9000) : qsizetype((seed >> 16) % 7);
        splitReplies += split.Feed(bytes.mid(from, piece));
        from += piece;
    }

    Check(Same(wholeReplies, splitReplies), "replies differ between whole and split feeding");
    Check(whole.Failed() == split.Failed(), "failure differs between whole and split feeding");
    Check(whole.PendingSize() == split.PendingSize(), "pending rest differs");
    Check(whole.PendingSize() <= TSvdrpParser::MaxLineLength, "pending rest exceeds the line bound");
    Check(split.Feed(QByteArray("250 x\n")).isEmpty() || !split.Failed(), "a failed parser still returns replies");

    for (const TSvdrpReply &reply : wholeReplies) {
        Check(reply.Code >= 0 && reply.Code <= 999, "reply code out of range");
        // The line parsers take any text the recorder may send.
        if (const auto timer = ParseTimerLine(reply.Text)) {
            Check(!timer->Channel.isEmpty() && timer->Start.size() == 4 && timer->Stop.size() == 4,
                  "accepted timer line without channel or times");
            (void)SvdrpUpdateTimer(*timer, true);
            (void)timer->SettingsWithoutFlags();
        }
        if (const auto channel = ParseChannelLine(reply.Text))
            Check(!channel->Name.isEmpty(), "accepted channel line without a name");
        (void)ParseDeletedLine(reply.Text);
        (void)IsGreeting(reply);
        (void)SvdrpStatusText(reply);
        (void)SvdrpIsFailure(reply);
        (void)SvdrpUpdateTimer(reply.Text, false);
    }
    return 0;
}
