#pragma once
// The filter clauses of the EPG and PPG pages: pure text and bound values, no widgets.
// A clause is empty or begins "Where "; its values are bound in the order of its "?".
#include "Common.h"

#include <QDate>
#include <QString>
#include <optional>

struct TGuideFilter {
    QString Channel;
    QString Search;
    std::optional<QDate> From; // the lower date bound while its picker is enabled
    std::optional<QDate> To;
};

// T_EPG: the channel as one contains pattern ("-HD" removed), Gregorian dates.
TSqlCondition EPGFilterClause(const TGuideFilter &filter);
// T_PPG: the channel as any of its words, Shamsi dates, the partner name searched too.
TSqlCondition PPGFilterClause(const TGuideFilter &filter);

// The same condition as the last one sent: text and every value alike.
bool SameCondition(const TSqlCondition &a, const TSqlCondition &b);
// The clause with its values written in as quoted literals, for messages and logs only.
QString ConditionDisplayText(const TSqlCondition &condition);
