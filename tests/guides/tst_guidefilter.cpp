// The EPG and PPG filter clauses as a table: the texts with their placeholders and the
// values bound to them, the worked examples included. Values never reach the text.
#include "DateFunc.h"
#include "UGuideFilter.h"
#include "UMetadataCore.h"
#include "UStatements.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Table-driven checks of the helpers that build guide SQL, with no database opened.
// EPGFilterClause and PPGFilterClause turn a TGuideFilter into placeholder text and bind values;
// clauses compares both with each row, checks one value per ?, and checks that the browse
// statement keeps the clause unchanged and holds no quote. Further slots check the per-dialect
// update and insert statements, the length and revision helpers, code splitting and keyword
// checking on worked values. Day turns an ISO date, or null, into the optional date a filter
// takes.
std::optional<QDate> Day(const char *iso)
{
    if (!iso)
        return std::nullopt;
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
} // namespace

class TestGuideFilter : public QObject {
    Q_OBJECT
private slots:
    void clauses_data()
    {
        QTest::addColumn<bool>("epg");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("binds");
        // display is the clause with its values written in and quotes doubled; an empty one skips
        // that check.
        QTest::addColumn<QString>("display");

        // The worked example: two blanks after Where, after the pattern and after each and.
        QTest::newRow("epg channel -HD, both dates")
            << true << u"Sport-HD"_s << QString() << u"2024-03-20"_s << u"2024-03-20"_s
            << u"Where  CName like ?  and  EDate>=? and  EDate<=?"_s
            << QVariantList{u"%Sport%"_s, u"2024/03/20"_s, u"2024/03/20"_s}
            << u"Where  CName like '%Sport%'  and  EDate>='2024/03/20' and  EDate<='2024/03/20'"_s;
        // The -HD suffix is dropped in any letter case, leaving %Sport%.
        QTest::newRow("epg -hd in any letter case")
            << true << u"Sport-hd"_s << QString() << QString() << QString()
            << u"Where  CName like ? "_s << QVariantList{u"%Sport%"_s}
            << u"Where  CName like '%Sport%' "_s;
        // Bound, the quote stays single; only the display text doubles it.
        QTest::newRow("epg search with a quote is bound, not spliced")
            << true << QString() << u"O'Neil"_s << QString() << QString()
            << u"Where   (title like ? or description like ? or KeyWords like ?)"_s
            << QVariantList{u"%O'Neil%"_s, u"%O'Neil%"_s, u"%O'Neil%"_s}
            << u"Where   (title like '%O''Neil%' or description like '%O''Neil%' or KeyWords like '%O''Neil%')"_s;
        // A typed % is kept inside the pattern; the from date alone adds one condition.
        QTest::newRow("epg typed wildcard stays a wildcard")
            << true << QString() << u"10%"_s << u"2024-03-20"_s << QString()
            << u"Where   EDate>=? and  (title like ? or description like ? or KeyWords like ?)"_s
            << QVariantList{u"2024/03/20"_s, u"%10%%"_s, u"%10%%"_s, u"%10%%"_s} << QString();
        // An empty filter gives an empty text and no values.
        QTest::newRow("epg nothing: no clause")
            << true << QString() << QString() << QString() << QString() << QString()
            << QVariantList{} << QString();
        // PPG channel words are split on blanks and joined with or.
        QTest::newRow("ppg two channel words")
            << false << u"News Sport"_s << QString() << QString() << QString()
            << u"Where  ( CName like ? or CName like ?)"_s
            << QVariantList{u"%News%"_s, u"%Sport%"_s}
            << u"Where  ( CName like '%News%' or CName like '%Sport%')"_s;
        // A trailing blank adds no word.
        QTest::newRow("ppg trailing blank is the same text")
            << false << u"News Sport "_s << QString() << QString() << QString()
            << u"Where  ( CName like ? or CName like ?)"_s
            << QVariantList{u"%News%"_s, u"%Sport%"_s} << QString();
        // Two blanks give an empty word between them, whose pattern %% matches every name.
        QTest::newRow("ppg double blank: an empty word matches all")
            << false << u"News  Sport"_s << QString() << QString() << QString()
            << u"Where  ( CName like ? or CName like ? or CName like ?)"_s
            << QVariantList{u"%News%"_s, u"%%"_s, u"%Sport%"_s} << QString();
        // 2024-04-03 is Shamsi 1403/01/15; T_PPG holds Shamsi dates.
        QTest::newRow("ppg shamsi dates and the partner searched")
            << false << QString() << u"Tea"_s << u"2024-04-03"_s << u"2024-04-03"_s
            << u"Where   EDate>=? and  EDate<=? and  (title like ? or description like ? or KeyWords like ? or PPG like ?)"_s
            << QVariantList{u"1403/01/15"_s, u"1403/01/15"_s, u"%Tea%"_s, u"%Tea%"_s, u"%Tea%"_s, u"%Tea%"_s}
            << u"Where   EDate>='1403/01/15' and  EDate<='1403/01/15' and  (title like '%Tea%' or description like '%Tea%' or KeyWords like '%Tea%' or PPG like '%Tea%')"_s;
    }

    void clauses()
    {
        QFETCH(bool, epg);
        QFETCH(QString, channel);
        QFETCH(QString, search);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, text);
        QFETCH(QVariantList, binds);
        QFETCH(QString, display);
        TGuideFilter filter;
        filter.Channel = channel;
        filter.Search = search;
        // An empty column passes null, so the filter date stays unset.
        filter.From = Day(from.isEmpty() ? nullptr : from.toLatin1().constData());
        filter.To = Day(to.isEmpty() ? nullptr : to.toLatin1().constData());
        const TSqlCondition clause = epg ? EPGFilterClause(filter) : PPGFilterClause(filter);
        QCOMPARE(clause.Text, text);
        QCOMPARE(clause.Binds, binds);
        // One value per placeholder, in order.
        QCOMPARE(clause.Text.count(u'?'), clause.Binds.size());
        if (!display.isEmpty())
            QCOMPARE(ConditionDisplayText(clause), display);
        // The statement carries the clause and its values unchanged.
        const TSqlStatement statement = epg ? TStatements(TDialect::SqlServer).BrowseEPG(clause)
                                            : TStatements(TDialect::SqlServer).BrowsePPG(clause);
        QVERIFY(statement.Sql.endsWith(u" order by EDate,ETime"_s));
        QVERIFY(statement.Sql.contains(text));
        QCOMPARE(statement.Binds, binds);
        // No quote at all reaches the SQL, so no value was spliced in.
        QVERIFY(!statement.Sql.contains(u'\''));
    }

    void sameConditionComparesValuesToo()
    {
        TGuideFilter a;
        a.Search = u"x"_s;
        TGuideFilter b;
        b.Search = u"y"_s;
        QVERIFY(SameCondition(EPGFilterClause(a), EPGFilterClause(a)));
        // The same text with different values is not the same condition.
        QVERIFY(!SameCondition(EPGFilterClause(a), EPGFilterClause(b)));
    }

    void guideRowStatementsPerDialect_data()
    {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("insert");
        // Column names are quoted per dialect; the values come first, then the id.
        QTest::newRow("sql server") << int(TDialect::SqlServer)
                                    << u"update T_EPG set [Title]=?,[UserID]=? where ID=?"_s
                                    << u"insert into T_EPG ([Title],[UserID]) values (?,?)"_s;
        QTest::newRow("mysql") << int(TDialect::MySql)
                               << u"update T_EPG set `Title`=?,`UserID`=? where ID=?"_s
                               << u"insert into T_EPG (`Title`,`UserID`) values (?,?)"_s;
        QTest::newRow("sqlite") << int(TDialect::SQLite)
                                << u"update T_EPG set \"Title\"=?,\"UserID\"=? where ID=?"_s
                                << u"insert into T_EPG (\"Title\",\"UserID\") values (?,?)"_s;
    }

    void guideRowStatementsPerDialect()
    {
        QFETCH(int, dialect);
        QFETCH(QString, update);
        QFETCH(QString, insert);
        const TStatements statements{TDialect(dialect)};
        const TStatements::TFieldValues fields{{u"title"_s, u"It's"_s}, {u"UserID"_s, 3}};
        // Lower-case title and t_epg come out as Title and T_EPG: names are matched in any case
        // and written in the table's spelling.
        const TSqlStatement u = statements.UpdateGuideRow(u"t_epg"_s, 7, fields);
        QCOMPARE(u.Sql, update);
        QCOMPARE(u.Binds, (QVariantList{u"It's"_s, 3, 7}));
        const TSqlStatement i = statements.InsertGuideRow(u"T_EPG"_s, fields);
        QCOMPARE(i.Sql, insert);
        QCOMPARE(i.Binds, (QVariantList{u"It's"_s, 3}));
        // Names cannot be bound: only the guide tables' own columns pass.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 statements.UpdateGuideRow(u"T_EPG"_s, 1, {{u"Title=1;--"_s, 1}}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 statements.UpdateGuideRow(u"T_EPG"_s, 1, {{u"PPG"_s, 1}}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 statements.InsertGuideRow(u"Users"_s, fields));
    }

    void lengthsAndRevisions()
    {
        // 01:30:00 is 90 minutes, written with three digits.
        QCOMPARE(HourMinSecToMinSec(u"01:30:00"_s), u"090:00"_s);
        QCOMPARE(MinSecToHourMinSec(u"090:00"_s), u"01:30:00"_s);
        // 1500 minutes are 25 hours, and 25 modulo 24 leaves 01.
        QCOMPARE(MinSecToHourMinSec(u"1500:05"_s), u"01:00:05"_s); // hours modulo 24
        QVERIFY_THROWS_EXCEPTION(EConvertError, MinSecToHourMinSec(u"ab:cd"_s));
        // AddRevision puts its first argument in front of the older text.
        const QString twice = AddRevision(u"C"_s, AddRevision(u"B"_s, u"A"_s));
        QCOMPARE(twice, u"C\r\n*****  Older Revision  *****\r\nB\r\n*****  Older Revision  *****\r\nA"_s);
        QCOMPARE(CurrentRevision(twice), u"C"_s);
        // Without a marker the whole text is current.
        QCOMPARE(CurrentRevision(u"only"_s), u"only"_s);
        // The last part of 3-1-12 is CID; 3-x gives TID 0 rather than throwing.
        QCOMPARE(SplitGuideCode(u"3-1-12"_s).CID, 12);
        QCOMPARE(SplitGuideCode(u"3-x"_s).TID, 0);
    }

    void keywordPreCheck_data()
    {
        QTest::addColumn<QStringList>("vocabulary");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("checked");
        // A word is checked when it occurs anywhere in the text.
        QTest::newRow("substring: news in newspaper")
            << QStringList{u"news"_s, u"sport"_s} << u"newspaper\r\n"_s << QList<bool>{true, false};
        // Of repeated words only the first is checked.
        QTest::newRow("repeated word: the first one only")
            << QStringList{u"Music"_s, u"News"_s, u"Music"_s} << u"Music\r\n"_s
            << QList<bool>{true, false, false};
        QTest::newRow("nothing chosen") << QStringList{u"a"_s} << QString() << QList<bool>{false};
    }

    void keywordPreCheck()
    {
        QFETCH(QStringList, vocabulary);
        QFETCH(QString, text);
        QFETCH(QList<bool>, checked);
        QCOMPARE(PreCheckedKeyWords(vocabulary, text), checked);
        // Each checked word is followed by CRLF; unchecked ones are left out.
        QCOMPARE(KeyWordsText({u"News"_s, u"Sport"_s, u"Music"_s}, {true, false, true}),
                 u"News\r\nMusic\r\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestGuideFilter)
#include "tst_guidefilter.moc"
