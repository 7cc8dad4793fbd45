// A job file as a user or a watch folder may drop it, read and turned into the encoder's
// argument list. Whatever the file holds, no name may reach ffmpeg as an option or as a
// protocol it did not ask for: a local input becomes a "file:" or "concat:" URL, and the
// output word never starts with "-". (ffmpeg always takes the word after "-i" as its
// value, so a URL-like input is passed as it is.)
#include "UConverterQueue.h"
#include "UEncoder.h"

#include "FuzzInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what, const QStringList &args)
{
    std::fprintf(stderr, "fuzz_jobfile: %s\n  %s\n", what, qPrintable(args.join(u" | ")));
    std::abort();
}

void CheckArguments(const TEncoderTask &task)
{
    const QStringList args = EncoderArguments(task);
    // The output is the last word, or the last before the fixed preview options; the job's
    // own option words come just before it. Those are the site's to choose (they may name
    // a second input), so only the words before them are the job's names.
    const qsizetype output = args.size() - 1 - (task.PreviewFile.isEmpty() ? 0 : 11);
    const qsizetype options = output - SplitFormat(task.Format).size();
    if (options < 0)
        Fail("argument list too short", args);
    for (qsizetype i = 0; i + 1 < options; ++i)
        if (args[i] == u"-i" && !args[i + 1].contains(u"://")
            && !args[i + 1].startsWith(u"file:") && !args[i + 1].startsWith(u"concat:"))
            Fail("a local input reaches ffmpeg without the file: or concat: form", args);
    if (args[output].startsWith(u'-'))
        Fail("the output reaches ffmpeg as an option", args);
    if (!task.PreviewFile.isEmpty() && args.last() != task.PreviewFile)
        Fail("the preview file is not the last word", args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInputFile(data, size);

    TConverterParams params;
    if (!ReadJobFile(path, params))
        return 0;
    (void)JobDescription(params);

    TEncoderTask task;
    task.Input = params.InputFileName;
    task.SelStart = params.SelStart;
    task.SelDur = params.SelDur;
    task.Format = ApplyTotalDuration(params.Format, qint64(params.SelDur));
    task.Output = params.OutPutFileName;
    (void)FormatCanPreview(task.Format);
    CheckArguments(task);
    task.UseDurationOption = false;
    task.PreviewFile = QStringLiteral("/tmp/preview.jpg");
    CheckArguments(task);
    return 0;
}
