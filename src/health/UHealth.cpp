/*
 * Maps each health kind to its lowercase name through one table, so both directions of the lookup
 * stay in step, and formats a length in seconds as clock text.
 */
#include "UHealth.h"

using namespace Qt::StringLiterals;

namespace {
struct TKindName {
    THealthKind Kind;
    QStringView Name;
};
// A kind with no row here gets an empty name from HealthKindName and cannot be read back by
// HealthKindFromName.
constexpr TKindName KindNames[] = {
    {THealthKind::Recorded, u"recorded"}, {THealthKind::Gap, u"gap"},
    {THealthKind::Missing, u"missing"},   {THealthKind::Short, u"short"},
    {THealthKind::Stopped, u"stopped"},   {THealthKind::Black, u"black"},
    {THealthKind::Frozen, u"frozen"},     {THealthKind::Silent, u"silent"},
};
} // namespace

QString HealthKindName(THealthKind kind)
{
    for (const TKindName &k : KindNames) {
        if (k.Kind == kind)
            return k.Name.toString();
    }
    return {};
}

bool HealthKindFromName(const QString &name, THealthKind &kind)
{
    for (const TKindName &k : KindNames) {
        // Compared without case, so "Frozen" and "frozen" both give Frozen; kind is left untouched
        // when no name matches.
        if (k.Name.compare(name, Qt::CaseInsensitive) == 0) {
            kind = k.Kind;
            return true;
        }
    }
    return false;
}

QString HealthLengthText(qint64 seconds)
{
    const QChar zero = u'0';
    // Hours appear only from 3600 s on: 3723 gives "1:02:03", while 123 gives "2:03"; minutes and
    // seconds after the first field are padded to two digits.
    if (seconds >= 3600)
        return u"%1:%2:%3"_s.arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}
