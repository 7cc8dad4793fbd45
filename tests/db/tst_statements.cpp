// Statement texts per dialect: the SQL Server text keeps its shape with "?" for values,
// the MySQL and SQLite texts differ from it only where those servers need it, and no
// value ever lands in the text.
#include "UStatements.h"

#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using TBuild = std::function<TSqlStatement(const TStatements &)>;

// A fresh TStatements is built for the given dialect on every call. The same builder can then be
// run once per dialect.
QString SqlOf(const TBuild &build, TDialect dialect)
{
    return build(TStatements(dialect)).Sql;
}

} // namespace

// Needed so TBuild can be stored in a QVariant as a QTest data column.
Q_DECLARE_METATYPE(TBuild)

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void valuesAreBound_data();
    void valuesAreBound();
    void guideTableIsChecked();
};

void TestStatements::texts_data()
{
    QTest::addColumn<TBuild>("build");
    QTest::addColumn<QString>("sqlServer");
    QTest::addColumn<QString>("mySql");  // empty: same as SQL Server
    QTest::addColumn<QString>("sqlite"); // empty: same as SQL Server

    // Defaulting mySql and sqlite to empty lets most rows give only the SQL Server text. texts()
    // then expects it for all three dialects.
    const auto row = [](const char *name, TBuild build, const QString &sqlServer,
                        const QString &mySql = {}, const QString &sqlite = {}) {
        QTest::newRow(name) << build << sqlServer << mySql << sqlite;
    };
    row("server now", [](auto &s) { return s.ServerNow(); }, u"select getdate()"_s,
        u"select NOW()"_s, u"select datetime('now','localtime')"_s);
    row("server UTC now", [](auto &s) { return s.ServerUtcNow(); }, u"select getutcdate()"_s,
        u"select UTC_TIMESTAMP()"_s, u"select datetime('now')"_s);
    row("login", [](auto &s) { return s.Login(1, u"u"_s, u"p"_s); },
        u"select * from Users where role_id=? and username=? and password=?"_s);
    row("user name", [](auto &s) { return s.UserName(7); }, u"select name from Users where id=?"_s);
    row("channel rights", [](auto &s) { return s.ChannelRights(2, 7); },
        u"select * from users_channels where channel_id=? and user_id=?"_s);
    row("user channels", [](auto &s) { return s.UserChannels(7); },
        u"select * from channels where id in(select Channel_ID from users_channels where user_ID=?)"_s);
    row("EPG", [](auto &s) { return s.BrowseEPG({u"Where EDate=?"_s, {u"2026/12/13"_s}}); },
        u"select ID,BID,TID,CID,EID,EDate,EDuration,ETime,CName,Title,Description,KeyWords,UserID from T_EPG Where EDate=? order by EDate,ETime"_s);
    // With an empty condition, the blank before and after the condition both remain, giving two
    // spaces before "order by". The text must match exactly.
    row("EPG unfiltered", [](auto &s) { return s.BrowseEPG({}); },
        u"select ID,BID,TID,CID,EID,EDate,EDuration,ETime,CName,Title,Description,KeyWords,UserID from T_EPG  order by EDate,ETime"_s);
    // Unlike BrowsePPG, the initial read has no order by and uses no spacing after commas.
    row("PPG initial", [](auto &s) { return s.InitialPPG(); },
        u"select ID,BID,TID,CID,CName,Title,PPG,AgreementKind,AgreementNumber,EDate,ETime,EDuration,Description,UserID,KeyWords from T_PPG"_s);
    row("PPG", [](auto &s) { return s.BrowsePPG({u"Where EDate=?"_s, {u"1405/09/22"_s}}); },
        u"select ID, BID, TID, CID,CName, Title, PPG, AgreementKind, AgreementNumber, EDate, ETime, EDuration, Description, UserID, KeyWords  from T_PPG Where EDate=? order by EDate,ETime"_s);
    // SQL Server limits with "top 1"; MySQL and SQLite use a trailing "limit 1". The id is bound
    // in all three, even -1.
    row("edit EPG row", [](auto &s) { return s.EditGuideRow(u"T_EPG"_s, 5); },
        u"select top 1 * from T_EPG where ID=?"_s, u"select * from T_EPG where ID=? limit 1"_s,
        u"select * from T_EPG where ID=? limit 1"_s);
    row("edit PPG row", [](auto &s) { return s.EditGuideRow(u"T_PPG"_s, -1); },
        u"select top 1 * from T_PPG where ID=?"_s, u"select * from T_PPG where ID=? limit 1"_s,
        u"select * from T_PPG where ID=? limit 1"_s);
    row("log", [](auto &s) { return s.InsertLog(1, u"c"_s, u"n"_s, u"a"_s); },
        u"insert into T_Log(UserID,Computer,CName,Action) values(?,?,?,?)"_s);
    // SQL Server parses the bound text with convert style 120; the other dialects take the bound
    // text as it is. Only the text is checked here, so a null QDateTime is enough.
    row("log with its own time",
        [](auto &s) { return s.InsertLogAt(1, u"c"_s, u"n"_s, u"a"_s, QDateTime()); },
        u"insert into T_Log(LogTime,UserID,Computer,CName,Action) values(convert(datetime,?,120),?,?,?,?)"_s,
        u"insert into T_Log(LogTime,UserID,Computer,CName,Action) values(?,?,?,?,?)"_s,
        u"insert into T_Log(LogTime,UserID,Computer,CName,Action) values(?,?,?,?,?)"_s);
    row("dictionary", [](auto &s) { return s.Dictionary(); }, u"Select * from T_Dictionary"_s);
    row("persons", [](auto &s) { return s.Persons(); }, u"select personId,personName from person"_s);
    row("persons like", [](auto &s) { return s.PersonsLike(u"x"_s); },
        u"select personId,personName from person where personName like ?"_s);
    row("max person", [](auto &s) { return s.MaxPersonId(); }, u"select max(personId) from person"_s);
    row("insert person", [](auto &s) { return s.InsertPerson(5, u"x"_s); },
        u"Insert INTO Person(PersonId,personName) values(?,?)"_s);
    row("training images", [](auto &s) { return s.TrainingImages(5); },
        u"select imgName from TrainingImages where personId=?"_s);
    // CONDITION is reserved in MySQL.
    row("label by path", [](auto &s) { return s.InsertLabeledFaceByPath(5, u"p"_s, u"d"_s); },
        u"Insert into LabeledFaces(personID,imagePath,condition) values (?, ?, ?)"_s,
        u"Insert into LabeledFaces(personID,imagePath,`condition`) values (?, ?, ?)"_s);
    row("label by image", [](auto &s) { return s.InsertLabeledFaceByImage(9, 5, u"d"_s); },
        u"Insert into LabeledFaces(imageID, personID,condition) values (?, ?, ?)"_s,
        u"Insert into LabeledFaces(imageID, personID,`condition`) values (?, ?, ?)"_s);
    row("faces by name", [](auto &s) { return s.FacesByName(u"1-1-2"_s, u"x"_s); },
        u"select ID,startDateTime,endDateTime,ImgAddress,PersonName from FaceRecognitionHistory where EPGID=? and  personName like ? and isRecordedTraffic=1 order by id desc"_s);
    // The empty middle value makes MySQL reuse the SQL Server text with cast(... as date). Only
    // SQLite needs date().
    row("faces by date", [](auto &s) { return s.FacesByDate(u"1-1-2"_s, u"2026/12/13"_s); },
        u"select ID,startDateTime,endDateTime,ImgAddress,PersonName from FaceRecognitionHistory where EPGID=? and  cast(Datetime as date)=? and isRecordedTraffic=1 order by id desc"_s,
        {},
        u"select ID,startDateTime,endDateTime,ImgAddress,PersonName from FaceRecognitionHistory where EPGID=? and  date(Datetime)=? and isRecordedTraffic=1 order by id desc"_s);
    row("label face", [](auto &s) { return s.LabelFace(5, u"x"_s, 9); },
        u"update  FaceRecognitionHistory SET isLabeled = 1, personId = ?, recognitionScore = 1, personName = ? WHERE id = ?"_s);
}

void TestStatements::texts()
{
    QFETCH(TBuild, build);
    QFETCH(QString, sqlServer);
    QFETCH(QString, mySql);
    QFETCH(QString, sqlite);

    QCOMPARE(SqlOf(build, TDialect::SqlServer), sqlServer);
    // An empty column means the dialect shares the SQL Server text.
    QCOMPARE(SqlOf(build, TDialect::MySql), mySql.isEmpty() ? sqlServer : mySql);
    QCOMPARE(SqlOf(build, TDialect::SQLite), sqlite.isEmpty() ? sqlServer : sqlite);
    // One bound value per placeholder, in every dialect.
    for (TDialect d : {TDialect::SqlServer, TDialect::MySql, TDialect::SQLite}) {
        const TSqlStatement st = build(TStatements(d));
        // Counting "?" checks that each placeholder has exactly one value and that no value was
        // inlined. This holds only while no text contains a literal "?".
        QCOMPARE(st.Binds.size(), st.Sql.count(u'?'));
    }
}

void TestStatements::valuesAreBound_data()
{
    QTest::addColumn<TBuild>("build");
    QTest::addColumn<QVariantList>("binds");

    // The quotes in this value would change the query if inlined. valuesAreBound demands the text
    // contain no quote at all.
    const QString hostile = u"O'Neil' or '1'='1"_s;
    QTest::newRow("login") << TBuild([=](auto &s) { return s.Login(1, hostile, hostile + u"pw"_s); })
                           << QVariantList{1, hostile, hostile + u"pw"_s};
    QTest::newRow("log") << TBuild([=](auto &s) { return s.InsertLog(3, u"pc"_s, hostile, u"Live"_s); })
                         << QVariantList{3, u"pc"_s, hostile, u"Live"_s};
    // The wall reading as written, whatever zone the value carries.
    QTest::newRow("log with its own time")
        << TBuild([=](auto &s) {
               // With an offset of 12600 s (+03:30), the bound value stays 2026-03-21 00:30:05
               // rather than becoming the UTC 2026-03-20 21:00:05. The 999 ms are dropped, not
               // rounded.
               return s.InsertLogAt(3, u"pc"_s, hostile, u"Live"_s,
                                    QDateTime(QDate(2026, 3, 21), QTime(0, 30, 5, 999),
                                              Qt::OffsetFromUTC, 12600));
           })
        << QVariantList{u"2026-03-21 00:30:05"_s, 3, u"pc"_s, hostile, u"Live"_s};
    // The search text is wrapped in "%" on both sides. Its own "%", "_" and "[x]" pass through
    // unescaped, so they still act as wildcards.
    QTest::newRow("contains pattern keeps wildcards")
        << TBuild([](auto &s) { return s.PersonsLike(u"50%_[x]"_s); })
        << QVariantList{u"%50%_[x]%"_s};
    QTest::newRow("faces by name")
        << TBuild([=](auto &s) { return s.FacesByName(u"1-1-2"_s, hostile); })
        << QVariantList{u"1-1-2"_s, u'%' + hostile + u'%'};
    // The recogniser reads the condition as text of its own, quotes doubled.
    QTest::newRow("condition")
        << TBuild([](auto &s) { return s.InsertLabeledFaceByImage(9, 5, u"2026/12/13 12:00:00"_s); })
        << QVariantList{9, 5, u"dateTime>'2026/12/13 12:00:00'"_s};
    // The quote in "x'y" becomes "x''y" inside dateTime>'...'. The path is bound as it stands,
    // quote and all.
    QTest::newRow("condition with quote")
        << TBuild([](auto &s) { return s.InsertLabeledFaceByPath(5, u"a'b.jpg"_s, u"x'y"_s); })
        << QVariantList{5, u"a'b.jpg"_s, u"dateTime>'x''y'"_s};
    QTest::newRow("person") << TBuild([=](auto &s) { return s.InsertPerson(8, hostile); })
                            << QVariantList{8, hostile};
    QTest::newRow("label") << TBuild([=](auto &s) { return s.LabelFace(8, hostile, 2); })
                           << QVariantList{8, hostile, 2};
}

void TestStatements::valuesAreBound()
{
    QFETCH(TBuild, build);
    QFETCH(QVariantList, binds);

    for (TDialect d : {TDialect::SqlServer, TDialect::MySql, TDialect::SQLite}) {
        const TSqlStatement st = build(TStatements(d));
        // No dialect may put a quote in the text. Every literal, including the condition text,
        // must travel as a bound value.
        QVERIFY2(!st.Sql.contains(u'\''), qPrintable(st.Sql));
        QCOMPARE(st.Binds, binds);
    }
}

void TestStatements::guideTableIsChecked()
{
    const TStatements s(TDialect::SqlServer);
    // The table name is matched without regard to case and written back as T_EPG.
    QCOMPARE(s.EditGuideRow(u"t_epg"_s, 1).Sql, u"select top 1 * from T_EPG where ID=?"_s);
    // A name that is not one of the guide tables throws before any text is built, so it can never
    // reach the SQL.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             s.EditGuideRow(u"Users where 1=1 --"_s, 1));
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
