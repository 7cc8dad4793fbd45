// The ini reader on arbitrary file contents: it must not crash, and what it reports must
// agree with itself (a key it returns lives in a section it says exists; a value read twice
// through different letter cases is the same).
#include "UConfig.h"

#include "FuzzInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_config: %s\n", what);
        std::abort();
    }
}

// Letter case is compared only for ASCII names: some letters change length when their
// case changes ("\u00df" upper-cases to "SS"), which no case-blind lookup can undo.
bool Ascii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInputFile(data, size);

    TConfigFile ini;
    Check(ini.Open(path), "a readable file did not open");

    // Names taken from the input itself, so that the fuzzer finds existing ones.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    QString section;
    for (const QString &line : lines.mid(0, 64)) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']') && t.size() >= 2) {
            section = t.mid(1, t.size() - 2).trimmed();
            Check(ini.SectionExists(section), "a section header is not reported as existing");
            if (Ascii(section))
                Check(ini.SectionExists(section.toUpper()), "section names depend on letter case");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString a = ini.ReadString(section, key, QStringLiteral("\x01"));
        const QString b = ini.ReadString(section.toUpper(), key.toUpper(), QStringLiteral("\x02"));
        if (a != QStringLiteral("\x01"))
            Check(ini.SectionExists(section), "a key found in a section that does not exist");
        if (Ascii(section + key) && (a != QStringLiteral("\x01") || b != QStringLiteral("\x02")))
            Check(a == b, "a value depends on the letter case of its names");
        (void)ini.ReadInteger(section, key, -7);
    }
    (void)TStartupSettings::Read(ini);
    return 0;
}
