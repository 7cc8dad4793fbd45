/*
 * Builds each SQL statement as text plus the values for its "?" placeholders, choosing the text by
 * the dialect given at construction. Helpers add optional Where filters, LIKE patterns and quoted
 * guide column names. Guide table and column names cannot be bound, so they are checked against
 * fixed lists, and anything else raises std::invalid_argument. Statements carry no connection;
 * callers run them.
 */
#include "UStatements.h"

#include <QStringList>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

TSqlStatement Make(const QString &sql, QVariantList binds = {})
{
    return TSqlStatement{sql, std::move(binds)};
}

// Appends an optional "Where ..." filter and its values.
TSqlStatement WithFilter(QString sql, const TSqlCondition &filter, const QString &tail)
{
    // Without a filter the statement gets no Where clause and no values, only the tail.
    QVariantList binds;
    if (!filter.isEmpty()) {
        const QString text = filter.Text.trimmed();
        // A filter that already starts with "where " keeps it; otherwise one is added, so "ID=?"
        // becomes "Where ID=?". The base texts end with a blank, so the two join.
        if (!text.startsWith(u"where "_s, Qt::CaseInsensitive))
            sql += u"Where "_s;
        sql += text;
        binds = filter.Binds;
    }
    // The tail starts with a blank of its own, e.g. " order by EDate,ETime".
    sql += tail;
    return Make(sql, binds);
}

QString Contains(const QString &text)
{
    // Matches the text anywhere: "ann" becomes "%ann%".
    return u'%' + text + u'%';
}

// A "contains" pattern whose typed text matches as typed on every server: the wildcards
// "%", "_" (and "[" on SQL Server) stay wildcards, but MySQL and MariaDB also read "\" as
// LIKE's escape character, so there it is doubled to stand for itself.
QString ContainsLiteralBackslash(const QString &text, TDialect dialect)
{
    // Other dialects take the text unchanged inside the two "%".
    if (dialect != TDialect::MySql)
        return Contains(text);
    // Each backslash is doubled, so a typed a\b binds as %a\\b%.
    return Contains(QString(text).replace(u'\\', u"\\\\"_s));
}

} // namespace

TSqlStatement TStatements::ServerNow() const
{
    switch (FDialect) {
    case TDialect::SqlServer:
        return Make(u"select getdate()"_s);
    case TDialect::MySql:
        return Make(u"select NOW()"_s);
    case TDialect::SQLite:
        // The 'localtime' modifier turns SQLite's UTC clock into the local time of the machine
        // running it.
        return Make(u"select datetime('now','localtime')"_s);
    }
    // Only a dialect value outside the three cases gets here, and it yields an empty Sql with no
    // values.
    return {};
}

TSqlStatement TStatements::ServerUtcNow() const
{
    switch (FDialect) {
    case TDialect::SqlServer:
        return Make(u"select getutcdate()"_s);
    case TDialect::MySql:
        return Make(u"select UTC_TIMESTAMP()"_s);
    case TDialect::SQLite:
        return Make(u"select datetime('now')"_s);
    }
    return {};
}

TSqlStatement TStatements::Ping() const
{
    return Make(u"select 1"_s);
}

TSqlStatement TStatements::Login(int roleId, const QString &userName,
                                 const QString &password) const
{
    return Make(u"select * from Users where role_id=? and username=? and password=?"_s,
                {roleId, userName, password});
}

TSqlStatement TStatements::UserName(int userId) const
{
    return Make(u"select name from Users where id=?"_s, {userId});
}

TSqlStatement TStatements::ChannelRights(int channelId, int userId) const
{
    return Make(u"select * from users_channels where channel_id=? and user_id=?"_s,
                {channelId, userId});
}

TSqlStatement TStatements::UserChannels(int userId) const
{
    // The subquery picks the channel IDs granted to the user in users_channels; a user with no
    // grants gets no rows.
    return Make(
        u"select * from channels where id in(select Channel_ID from users_channels where user_ID=?)"_s,
        {userId});
}

TSqlStatement TStatements::ChannelByName(const QString &name) const
{
    // Matches regardless of user; when several channels share the name, all come back and
    // LoadByName keeps only the first.
    return Make(u"select * from channels where Name=?"_s, {name});
}

TSqlStatement TStatements::BrowseEPG(const TSqlCondition &filter) const
{
    // With an empty filter this selects the whole table in date and time order.
    return WithFilter(
        u"select ID,BID,TID,CID,EID,EDate,EDuration,ETime,CName,Title,Description,KeyWords,UserID from T_EPG "_s,
        filter, u" order by EDate,ETime"_s);
}

TSqlStatement TStatements::InitialPPG() const
{
    // Same columns as BrowsePPG, but with no filter and no order by clause.
    return Make(
        u"select ID,BID,TID,CID,CName,Title,PPG,AgreementKind,AgreementNumber,EDate,ETime,EDuration,Description,UserID,KeyWords from T_PPG"_s);
}

TSqlStatement TStatements::BrowsePPG(const TSqlCondition &filter) const
{
    return WithFilter(
        u"select ID, BID, TID, CID,CName, Title, PPG, AgreementKind, AgreementNumber, EDate, ETime, EDuration, Description, UserID, KeyWords  from T_PPG "_s,
        filter, u" order by EDate,ETime"_s);
}

TSqlStatement TStatements::EditGuideRow(const QString &table, int id) const
{
    // A table name cannot be bound, so only the two guide tables are accepted.
    if (table.compare(u"T_EPG"_s, Qt::CaseInsensitive) != 0
        && table.compare(u"T_PPG"_s, Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("EditGuideRow: not a guide table");
    // The name comes from the literal, not the caller's text, so "t_epg" still yields T_EPG in the
    // statement.
    const QString name = table.compare(u"T_EPG"_s, Qt::CaseInsensitive) == 0 ? u"T_EPG"_s
                                                                              : u"T_PPG"_s;
    // SQL Server has no LIMIT clause, so TOP 1 takes its place there.
    if (FDialect == TDialect::SqlServer)
        return Make(u"select top 1 * from "_s + name + u" where ID=?"_s, {id});
    return Make(u"select * from "_s + name + u" where ID=? limit 1"_s, {id});
}

TSqlStatement TStatements::ChannelEPG(int bid, int tid, int cid, const QString &fromDate,
                                      const QString &toDate) const
{
    // Both date bounds are inclusive; the five values bind in the order of the placeholders.
    return Make(
        u"select CName,BID,TID,CID,EDate,ETime,EDuration,Title from T_EPG where BID=? and TID=? and CID=? and EDate>=? and EDate<=? order by EDate,ETime"_s,
        {bid, tid, cid, fromDate, toDate});
}

namespace {

const QStringList &GuideColumns(const QString &table)
{
    // The columns a caller may write; ID is in neither list, so it can never be set through
    // UpdateGuideRow or InsertGuideRow.
    static const QStringList epg = {u"BID"_s, u"TID"_s, u"CID"_s, u"EID"_s, u"EDate"_s,
                                    u"ETime"_s, u"EDuration"_s, u"CName"_s, u"Title"_s,
                                    u"Description"_s, u"KeyWords"_s, u"UserID"_s};
    static const QStringList ppg = {u"BID"_s, u"TID"_s, u"CID"_s, u"CName"_s, u"Title"_s,
                                    u"PPG"_s, u"AgreementKind"_s, u"AgreementNumber"_s,
                                    u"EDate"_s, u"ETime"_s, u"EDuration"_s, u"Description"_s,
                                    u"UserID"_s, u"KeyWords"_s};
    // The table is expected to be already canonical, as GuideTable returns it; any other text gets
    // the PPG list.
    return table == u"T_EPG"_s ? epg : ppg;
}

QString GuideTable(const QString &table)
{
    // The comparison ignores case, but the returned name is always the canonical spelling.
    if (table.compare(u"T_EPG"_s, Qt::CaseInsensitive) == 0)
        return u"T_EPG"_s;
    if (table.compare(u"T_PPG"_s, Qt::CaseInsensitive) == 0)
        return u"T_PPG"_s;
    throw std::invalid_argument("not a guide table");
}

// A column name as the table spells it, quoted the dialect's way.
QString GuideColumn(TDialect dialect, const QString &table, const QString &field)
{
    // The match ignores case, but the list's spelling is returned, e.g. "edate" on SQL Server
    // gives [EDate].
    for (const QString &column : GuideColumns(table)) {
        if (column.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        switch (dialect) {
        case TDialect::SqlServer:
            return u'[' + column + u']';
        case TDialect::MySql:
            return u'`' + column + u'`';
        case TDialect::SQLite:
            return u'"' + column + u'"';
        }
    }
    // A field in neither list raises, so no caller text reaches the SQL as a name.
    throw std::invalid_argument("not a guide column");
}

} // namespace

TSqlStatement TStatements::UpdateGuideRow(const QString &table, int id,
                                          const TFieldValues &fields) const
{
    // The table is checked first, so a wrong table raises before the fields are looked at.
    const QString name = GuideTable(table);
    if (fields.isEmpty())
        throw std::invalid_argument("UpdateGuideRow: no field");
    QStringList sets;
    QVariantList binds;
    // Sets and binds grow in step. For example, Title and CName on T_EPG under MySQL give: update
    // T_EPG set `Title`=?,`CName`=? where ID=?
    for (const auto &[field, value] : fields) {
        sets << GuideColumn(FDialect, name, field) + u"=?"_s;
        binds << value;
    }
    // The id goes last to match the placeholder in the Where clause.
    binds << id;
    return Make(u"update "_s + name + u" set "_s + sets.join(u',') + u" where ID=?"_s, binds);
}

TSqlStatement TStatements::InsertGuideRow(const QString &table, const TFieldValues &fields) const
{
    const QString name = GuideTable(table);
    if (fields.isEmpty())
        throw std::invalid_argument("InsertGuideRow: no field");
    QStringList columns;
    QStringList marks;
    QVariantList binds;
    // Columns, marks and binds grow together, one entry per field, keeping each value at its
    // column's position.
    for (const auto &[field, value] : fields) {
        columns << GuideColumn(FDialect, name, field);
        marks << u"?"_s;
        binds << value;
    }
    // E.g. two fields give "insert into T_PPG (c1,c2) values (?,?)" with two binds.
    return Make(u"insert into "_s + name + u" ("_s + columns.join(u',') + u") values ("_s
                    + marks.join(u',') + u')',
                binds);
}

TSqlStatement TStatements::InsertLog(int userId, const QString &computer, const QString &cname,
                                     const QString &action) const
{
    return Make(u"insert into T_Log(UserID,Computer,CName,Action) values(?,?,?,?)"_s,
                {userId, computer, cname, action});
}

TSqlStatement TStatements::InsertLogAt(int userId, const QString &computer,
                                       const QString &cname, const QString &action,
                                       const QDateTime &logTime) const
{
    // Bound as text of the wall reading: a date-time value would be shifted by the
    // driver's idea of the zone. Style 120 reads this text the same under every
    // language setting of SQL Server.
    const QString time = logTime.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // Other dialects take the text as it stands; only SQL Server wraps the placeholder in convert.
    const QString value = FDialect == TDialect::SqlServer ? u"convert(datetime,?,120)"_s
                                                          : u"?"_s;
    return Make(u"insert into T_Log(LogTime,UserID,Computer,CName,Action) values("_s + value
                    + u",?,?,?,?)"_s,
                {time, userId, computer, cname, action});
}

TSqlStatement TStatements::Dictionary() const
{
    return Make(u"Select * from T_Dictionary"_s);
}

TSqlStatement TStatements::Persons() const
{
    return Make(u"select personId,personName from person"_s);
}

TSqlStatement TStatements::PersonsLike(const QString &text) const
{
    // Only the pattern is bound; its "%" wildcards come from Contains.
    return Make(u"select personId,personName from person where personName like ?"_s,
                {ContainsLiteralBackslash(text, FDialect)});
}

TSqlStatement TStatements::MaxPersonId() const
{
    // On an empty table max yields one row holding NULL, not zero rows.
    return Make(u"select max(personId) from person"_s);
}

TSqlStatement TStatements::InsertPerson(int personId, const QString &name) const
{
    return Make(u"Insert INTO Person(PersonId,personName) values(?,?)"_s, {personId, name});
}

TSqlStatement TStatements::TrainingImages(int personId) const
{
    return Make(u"select imgName from TrainingImages where personId=?"_s, {personId});
}

namespace {

// The recogniser reads the condition as SQL text of its own: "dateTime>'...'", the
// date-time quoted with inner quotes doubled.
QString Condition(const QString &conditionDateTime)
{
    // Each quote is doubled, so a'b becomes dateTime>'a''b'.
    QString quoted = conditionDateTime;
    quoted.replace(u'\'', u"''"_s);
    return u"dateTime>'"_s + quoted + u'\'';
}

} // namespace

// CONDITION is a reserved word in MySQL and MariaDB; the column needs quoting there.
TSqlStatement TStatements::InsertLabeledFaceByPath(int personId, const QString &imagePath,
                                                   const QString &conditionDateTime) const
{
    const QString column = FDialect == TDialect::MySql ? u"`condition`"_s : u"condition"_s;
    return Make(u"Insert into LabeledFaces(personID,imagePath,"_s + column
                    + u") values (?, ?, ?)"_s,
                {personId, imagePath, Condition(conditionDateTime)});
}

TSqlStatement TStatements::InsertLabeledFaceByImage(int imageId, int personId,
                                                    const QString &conditionDateTime) const
{
    // Same column quoting as InsertLabeledFaceByPath.
    const QString column = FDialect == TDialect::MySql ? u"`condition`"_s : u"condition"_s;
    return Make(u"Insert into LabeledFaces(imageID, personID,"_s + column
                    + u") values (?, ?, ?)"_s,
                {imageId, personId, Condition(conditionDateTime)});
}

TSqlStatement TStatements::FacesByName(const QString &epgId, const QString &text) const
{
    // The name matches anywhere in personName; only rows with isRecordedTraffic=1 come back,
    // newest id first.
    return Make(
        u"select ID,startDateTime,endDateTime,ImgAddress,PersonName from FaceRecognitionHistory where EPGID=? and  personName like ? and isRecordedTraffic=1 order by id desc"_s,
        {epgId, ContainsLiteralBackslash(text, FDialect)});
}

TSqlStatement TStatements::FacesByDate(const QString &epgId, const QString &date) const
{
    // A placeholder needs a blank before "and" (a driver may rename "?" to "@P1").
    // SQLite has no date type: its date() answers "YYYY-MM-DD", so the typed
    // "YYYY/MM/DD" is compared in that form.
    if (FDialect == TDialect::SQLite) {
        QString isoDate = date;
        // "YYYY/MM/DD" becomes "YYYY-MM-DD", the form that date() returns.
        isoDate.replace(u'/', u'-');
        return Make(
            u"select ID,startDateTime,endDateTime,ImgAddress,PersonName from FaceRecognitionHistory where EPGID=? and  date(Datetime)=? and isRecordedTraffic=1 order by id desc"_s,
            {epgId, isoDate});
    }
    // Other dialects cast the column to a date and compare it with the typed text as given.
    return Make(
        u"select ID,startDateTime,endDateTime,ImgAddress,PersonName from FaceRecognitionHistory where EPGID=? and  cast(Datetime as date)=? and isRecordedTraffic=1 order by id desc"_s,
        {epgId, date});
}

TSqlStatement TStatements::LabelFace(int personId, const QString &name, int id) const
{
    // Labelling sets the flag and a score of 1 along with the chosen person and name.
    return Make(
        u"update  FaceRecognitionHistory SET isLabeled = 1, personId = ?, recognitionScore = 1, personName = ? WHERE id = ?"_s,
        {personId, name, id});
}
