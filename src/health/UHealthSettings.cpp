/*
 * Reads the content-check thresholds from the [Health] section, one key per rule, onto a set that
 * starts at the defaults.
 */
#include "UHealthSettings.h"
#include "UConfig.h"

using namespace Qt::StringLiterals;

namespace {
void ReadNumber(const TConfigFile &ini, const QString &key, double &value)
{
    bool ok = false;
    const double v = ini.ReadString(u"Health"_s, key, QString()).trimmed().toDouble(&ok);
    if (ok)
        value = v;
}
} // namespace

TContentRules TContentRules::Read(const TConfigFile &ini)
{
    TContentRules rules;
    ReadNumber(ini, u"BlackSeconds"_s, rules.BlackSeconds);
    ReadNumber(ini, u"BlackRatio"_s, rules.BlackRatio);
    ReadNumber(ini, u"BlackPixel"_s, rules.BlackPixel);
    ReadNumber(ini, u"FreezeNoise"_s, rules.FreezeNoiseDb);
    ReadNumber(ini, u"FreezeSeconds"_s, rules.FreezeSeconds);
    ReadNumber(ini, u"SilenceNoise"_s, rules.SilenceNoiseDb);
    ReadNumber(ini, u"SilenceSeconds"_s, rules.SilenceSeconds);
    return rules;
}
