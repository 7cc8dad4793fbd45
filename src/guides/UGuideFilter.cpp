#include "UGuideFilter.h"
#include "DateFunc.h"

using namespace Qt::StringLiterals;

namespace {

QString Contains(const QString &text) { return u'%' + text + u'%'; }

QString GregorianDate(const QDate &date)
{
    // Always "/" whatever the process date separator: the stored form.
    return date.toString(u"yyyy/MM/dd"_s);
}

// Drops everything up to and including the first "and" (the leading " and") and
// prefixes "Where ".
TSqlCondition Finish(QString w, QVariantList binds)
{
    TSqlCondition condition;
    if (w.isEmpty())
        return condition;
    const qsizetype at = w.indexOf(u"and"_s);
    w.remove(0, at + 3);
    condition.Text = u"Where "_s + w;
    condition.Binds = std::move(binds);
    return condition;
}

// " and  (title like ? or description like ? or KeyWords like ?[ or PPG like ?])".
// A blank stands between a placeholder and the next word: a driver may rename "?".
void AppendSearch(QString &w, QVariantList &binds, const QString &search, bool withPartner)
{
    if (search.isEmpty())
        return;
    const QString pattern = Contains(search);
    w += u" and  (title like ? or description like ? or KeyWords like ?"_s;
    binds << pattern << pattern << pattern;
    if (withPartner) {
        w += u" or PPG like ?"_s;
        binds << pattern;
    }
    w += u')';
}

} // namespace

TSqlCondition EPGFilterClause(const TGuideFilter &filter)
{
    QString w;
    QVariantList binds;
    if (!filter.Channel.isEmpty()) {
        QString channel = filter.Channel;
        channel.remove(u"-HD"_s, Qt::CaseInsensitive);
        w += u" and CName like ? "_s;
        binds << Contains(channel);
    }
    if (filter.From) {
        w += u" and  EDate>=?"_s;
        binds << GregorianDate(*filter.From);
    }
    if (filter.To) {
        w += u" and  EDate<=?"_s;
        binds << GregorianDate(*filter.To);
    }
    AppendSearch(w, binds, filter.Search, false);
    return Finish(w, binds);
}

TSqlCondition PPGFilterClause(const TGuideFilter &filter)
{
    QString w;
    QVariantList binds;
    if (!filter.Channel.isEmpty()) {
        const TSqlCondition words = LikeAnyWord(filter.Channel, u"CName"_s);
        if (!words.isEmpty()) {
            w += u" and "_s + words.Text;
            binds << words.Binds;
        }
    }
    // T_PPG keeps Shamsi dates whatever the display calendar.
    if (filter.From) {
        w += u" and  EDate>=?"_s;
        binds << DateToShamsiStr(*filter.From);
    }
    if (filter.To) {
        w += u" and  EDate<=?"_s;
        binds << DateToShamsiStr(*filter.To);
    }
    AppendSearch(w, binds, filter.Search, true);
    return Finish(w, binds);
}

bool SameCondition(const TSqlCondition &a, const TSqlCondition &b)
{
    return a.Text == b.Text && a.Binds == b.Binds;
}

QString ConditionDisplayText(const TSqlCondition &condition)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : condition.Text) {
        if (c == u'?' && next < condition.Binds.size()) {
            QString value = condition.Binds.at(next++).toString();
            value.replace(u'\'', u"''"_s);
            out += u'\'' + value + u'\'';
        } else {
            out += c;
        }
    }
    return out;
}
