/*
 * Runs one set of database cases against whichever server a subclass provides. initTestCase asks
 * the subclass for a seeded "main" database and keeps its settings in FMain, and cleanupTestCase
 * hands removal back to the subclass. Read-only cases open their own TDMCommon on FMain through
 * Connect. Cases that write create their own tagged database, so the shared seed keeps the values
 * the other cases expect. Data-driven cases pair a _data function that fills columns with a body
 * that reads them with QFETCH. Clock cases pass a TTestClock and compare TimeDifferentMs and Now_
 * with the machine's clock within ToleranceMs.
 */
#include "ProviderSuite.h"
#include "UFaceLabels.h"
#include "UPersonsShot.h"

#include "ULoginCore.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets TSqlStatement be a QTest column type in statementsFindTheirRows_data and be read back with
// QFETCH; without it, addColumn<TSqlStatement> would not compile.
Q_DECLARE_METATYPE(TSqlStatement)

namespace {

// Allowed gap between two clock readings taken moments apart, one from the machine and one through
// the connection.
constexpr qint64 ToleranceMs = 5000;
constexpr qint64 HourMs = 3600 * 1000;

// Keeps milliseconds so that a failed clock comparison prints both wall times in full.
QString Wall(const QDateTime &dt)
{
    return dt.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

// Wall-clock distance, ignoring the zone the values carry.
qint64 WallDistanceMs(const QDateTime &a, const QDateTime &b)
{
    // Both values are rebuilt as UTC from their own date and time, so only the wall times count:
    // 10:00 at UTC+1 against 10:00:03 in UTC gives 3000, not 3603000.
    return QDateTime(a.date(), a.time(), Qt::UTC).msecsTo(QDateTime(b.date(), b.time(), Qt::UTC));
}

} // namespace

std::unique_ptr<TDMCommon> TProviderSuite::Connect(const TConnectionSettings &settings,
                                                   const TClock *clock, bool iranDST)
{
    // Each call makes a separate parentless TDMCommon, so cases never share connection state; a
    // null clock is passed on as given.
    auto dm = std::make_unique<TDMCommon>(nullptr, clock);
    // Works on a copy, so the IranDST flag set for one connection never changes FMain.
    TConnectionSettings s = settings;
    s.IranDST = iranDST;
    // A failed Init yields nullptr, which every caller checks with QVERIFY(dm) before using the
    // connection.
    if (!dm->Init(s))
        return nullptr;
    return dm;
}

void TProviderSuite::initTestCase()
{
    QString error;
    // The subclass reports why creation failed through error, and QVERIFY2 prints that text.
    const auto settings = CreateDatabase(u"main"_s, &error);
    QVERIFY2(settings, qPrintable(error));
    FMain = *settings;
}

void TProviderSuite::cleanupTestCase()
{
    DropDatabases();
}

void TProviderSuite::login_data()
{
    QTest::addColumn<int>("roleId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("expectedId"); // 0: no login

    // Expected ids are seeded users: 1 is demo, 3 the user whose name has a quote, 4 the role 2
    // user.
    QTest::newRow("plain") << 1 << u"demo"_s << u"demo"_s << 1;
    QTest::newRow("quote in name and password") << 1 << u"O'Neil"_s << u"o'neil pass"_s << 3;
    QTest::newRow("wrong password") << 1 << u"demo"_s << u"operator"_s << 0;
    QTest::newRow("password letter case") << 1 << u"demo"_s << u"DEMO"_s << 0;
    // Quote and comment fragments in either field must match no user rather than change the
    // statement's meaning.
    QTest::newRow("injection as user name") << 1 << u"' or '1'='1"_s << u"x"_s << 0;
    QTest::newRow("injection as password") << 1 << u"demo"_s << u"' or '1'='1"_s << 0;
    QTest::newRow("injection in both") << 1 << u"' or '1'='1"_s << u"' or '1'='1"_s << 0;
    QTest::newRow("comment after name") << 1 << u"demo'--"_s << u"x"_s << 0;
    // The right password still fails when the requested role is not the user's role.
    QTest::newRow("role 2 user asked for role 1") << 1 << u"feeder"_s << u"feeder"_s << 0;
    QTest::newRow("role 2 user asked for role 2") << 2 << u"feeder"_s << u"feeder"_s << 4;
    QTest::newRow("empty") << 1 << QString() << QString() << 0;
}

void TProviderSuite::login()
{
    QFETCH(int, roleId);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, expectedId);

    auto dm = Connect(FMain);
    QVERIFY(dm);
    const std::optional<int> id = CheckLogin(*dm, roleId, userName, password);
    // value_or(0) turns a failed login into 0, so one comparison covers both outcomes.
    QCOMPARE(id.value_or(0), expectedId);
}

void TProviderSuite::accessLevels_data()
{
    QTest::addColumn<int>("roleId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("epg");
    QTest::addColumn<int>("ppg");
    QTest::addColumn<int>("shot");

    QTest::newRow("demo") << 1 << u"demo"_s << u"demo"_s << 2 << 1 << 2;
    QTest::newRow("operator") << 1 << u"operator"_s << u"operator"_s << 1 << 0 << 0;
    QTest::newRow("negative levels count by size") << 1 << u"O'Neil"_s << u"o'neil pass"_s
                                                   << 2 << 2 << 1;
    QTest::newRow("empty levels read 0") << 2 << u"feeder"_s << u"feeder"_s << 0 << 0 << 0;
}

void TProviderSuite::accessLevels()
{
    QFETCH(int, roleId);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, epg);
    QFETCH(int, ppg);
    QFETCH(int, shot);

    auto dm = Connect(FMain);
    QVERIFY(dm);
    // Stops the row on a failed login, because the levels below would otherwise be read without a
    // login row.
    QVERIFY(CheckLogin(*dm, roleId, userName, password));
    // Read from the row the login left in the scratch query.
    const TAccessLevels levels = ReadAccessLevels(*dm);
    QCOMPARE(levels.EPGAccessLevel, epg);
    QCOMPARE(levels.PPGAccessLevel, ppg);
    QCOMPARE(levels.ShotAccessLevel, shot);
}

void TProviderSuite::userChannels_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("demo") << 1 << QStringList{u"Channel One"_s, u"News 24"_s, u"Radio Tessaly"_s};
    QTest::newRow("operator") << 2 << QStringList{u"Channel One"_s, u"Sport HD"_s};
    QTest::newRow("unknown user") << 99 << QStringList{};
}

void TProviderSuite::userChannels()
{
    QFETCH(int, userId);
    QFETCH(QStringList, names);

    auto dm = Connect(FMain);
    QVERIFY(dm);
    QSqlQuery query = dm->Query(dm->statements().UserChannels(userId));
    QStringList found;
    while (query.next()) {
        found << query.value(u"Name"_s).toString();
        // Columns are read by name whatever their spelling in the table.
        const int id = query.value(u"id"_s).toInt();
        QCOMPARE(query.value(u"URL"_s).toString(), u"http://127.0.0.1:18080/%1"_s.arg(id));
        QCOMPARE(query.value(u"epgid"_s).toString(), u"1-1-%1"_s.arg(id));
    }
    // Row order is not part of the check, so the found names are sorted and the expected lists are
    // written in sorted order.
    found.sort();
    QCOMPARE(found, names);
}

void TProviderSuite::channelRights_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("channelId");
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("serverRecord");
    QTest::addColumn<bool>("hiRes");

    QTest::newRow("all rights") << 1 << 1 << true << true << true;
    QTest::newRow("no server record") << 1 << 2 << true << false << true;
    QTest::newRow("server record only") << 1 << 3 << false << true << false;
    QTest::newRow("hi-res only") << 2 << 4 << false << false << true;
    // A user and channel pair with no grant must report all three rights as false.
    QTest::newRow("channel not granted") << 2 << 2 << false << false << false;
    QTest::newRow("quote user") << 3 << 2 << true << true << false;
}

void TProviderSuite::channelRights()
{
    QFETCH(int, userId);
    QFETCH(int, channelId);
    QFETCH(bool, record);
    QFETCH(bool, serverRecord);
    QFETCH(bool, hiRes);

    auto dm = Connect(FMain);
    QVERIFY(dm);
    const TChannelRights rights = LoadChannelRights(*dm, channelId, userId);
    QCOMPARE(rights.AllowRecord, record);
    QCOMPARE(rights.AllowServerRecord, serverRecord);
    QCOMPARE(rights.AllowHiResRecord, hiRes);
}

void TProviderSuite::channelRightsWithoutOptionalColumns()
{
    QString error;
    const auto settings = CreateDatabase(u"oldrights"_s, &error);
    QVERIFY2(settings, qPrintable(error));
    // After this script the insert below names only AllowRecord, and LoadChannelRights must read
    // the other two rights as false instead of failing.
    QVERIFY2(RunSchemaScript(*settings, u"users_channels-without-optional-rights.sql"_s, &error),
             qPrintable(error));

    auto dm = Connect(*settings);
    QVERIFY(dm);
    // Only the SQL text of grant is used; each ExecSql call binds its own user, channel and
    // AllowRecord values.
    const TSqlStatement grant{
        u"insert into users_channels(user_id,channel_id,AllowRecord) values(?,?,?)"_s, {}};
    dm->ExecSql({grant.Sql, {1, 1, 1}});
    dm->ExecSql({grant.Sql, {1, 2, 0}});

    TChannelRights rights = LoadChannelRights(*dm, 1, 1);
    QVERIFY(rights.AllowRecord);
    QVERIFY(!rights.AllowServerRecord);
    QVERIFY(!rights.AllowHiResRecord);

    rights = LoadChannelRights(*dm, 2, 1);
    QVERIFY(!rights.AllowRecord);
    QVERIFY(!rights.AllowServerRecord);
    QVERIFY(!rights.AllowHiResRecord);
}

void TProviderSuite::logRowsReadBackExactly()
{
    QString error;
    const auto settings = CreateDatabase(u"log"_s, &error);
    QVERIFY2(settings, qPrintable(error));
    auto dm = Connect(*settings);
    QVERIFY(dm);

    struct Row {
        int UserID;
        QString Computer, CName, Action;
    };
    // The values hold single and doubled quotes, a backslash, a statement separator, non-Latin
    // text and null strings, and each must come back unchanged in write order.
    const QList<Row> rows = {
        {1, u"WS-01"_s, QString(), u"Login"_s},
        {3, u"O'Neil's PC"_s, u"Channel 'One'"_s, u"2026/12/13 10:00:00"_s},
        {3, u"ws\\back"_s, u"News ''24''"_s, u"it's \"quoted\"; --"_s},
        {1, u"WS-01"_s, u"شبکه خبر"_s, u"Live"_s},
        {1, QString(), QString(), u"LogOut"_s},
    };
    for (const Row &row : rows)
        WriteLog(*dm, row.UserID, row.Computer, row.CName, row.Action);

    QSqlQuery query = dm->Query({u"select UserID,Computer,CName,Action from T_Log order by ID"_s, {}});
    for (const Row &row : rows) {
        QVERIFY(query.next());
        QCOMPARE(query.value(u"UserID"_s).toInt(), row.UserID);
        QCOMPARE(query.value(u"Computer"_s).toString(), row.Computer);
        QCOMPARE(query.value(u"CName"_s).toString(), row.CName);
        QCOMPARE(query.value(u"Action"_s).toString(), row.Action);
    }
    // No extra row may follow, so each WriteLog call must have written exactly one row.
    QVERIFY(!query.next());
}

void TProviderSuite::statementsFindTheirRows_data()
{
    QTest::addColumn<TSqlStatement>("statement");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariant>("firstValue"); // first column of the first row; null: any

    // Statements are built for the subclass's dialect without a connection, because the data
    // function runs before any body connects.
    const TStatements s(Dialect());
    QTest::newRow("user name") << s.UserName(3) << 1 << QVariant(u"Kevin O'Neil"_s);
    QTest::newRow("EPG, no filter") << s.BrowseEPG({}) << 12 << QVariant(1);
    QTest::newRow("EPG, filtered")
        << s.BrowseEPG({u"Where EDate=? and ( CName like ?)"_s, {u"2026/12/13"_s, u"%News%"_s}})
        << 2 << QVariant(6);
    QTest::newRow("PPG, initial") << s.InitialPPG() << 3 << QVariant(1);
    QTest::newRow("PPG, filtered")
        << s.BrowsePPG({u"Where PPG like ?"_s, {u"%Tea%"_s}}) << 1 << QVariant(2);
    QTest::newRow("edit EPG row") << s.EditGuideRow(u"T_EPG"_s, 3) << 1 << QVariant(3);
    // An id of -1 must select no row.
    QTest::newRow("add PPG row") << s.EditGuideRow(u"T_PPG"_s, -1) << 0 << QVariant();
    QTest::newRow("dictionary") << s.Dictionary() << 7 << QVariant();
    QTest::newRow("persons") << s.Persons() << 4 << QVariant();
    QTest::newRow("person with quote") << s.PersonsLike(u"O'Neil"_s) << 1 << QVariant(2);
    // Text typed into the search is passed on as a LIKE pattern, so a_i matches two persons and %
    // matches all four seeded ones.
    QTest::newRow("typed _ is a wildcard") << s.PersonsLike(u"a_i"_s) << 2 << QVariant();
    QTest::newRow("typed % is a wildcard") << s.PersonsLike(u"%"_s) << 4 << QVariant();
    QTest::newRow("max person") << s.MaxPersonId() << 1 << QVariant(4);
    QTest::newRow("training images") << s.TrainingImages(1) << 2 << QVariant();
    QTest::newRow("faces by name, newest first")
        << s.FacesByName(u"1-1-2"_s, u"anna"_s) << 2 << QVariant(3);
    QTest::newRow("faces by name with quote")
        << s.FacesByName(u"1-1-2"_s, u"O'Neil"_s) << 1 << QVariant(2);
    QTest::newRow("faces of a day") << s.FacesByDate(u"1-1-2"_s, u"2026/12/13"_s) << 3
                                    << QVariant(3);
    QTest::newRow("faces of another day") << s.FacesByDate(u"1-1-2"_s, u"2026/12/12"_s) << 1
                                          << QVariant(4);
    QTest::newRow("faces of an unknown guide") << s.FacesByDate(u"9-9-9"_s, u"2026/12/13"_s)
                                               << 0 << QVariant();
}

void TProviderSuite::statementsFindTheirRows()
{
    QFETCH(TSqlStatement, statement);
    QFETCH(int, rows);
    QFETCH(QVariant, firstValue);

    auto dm = Connect(FMain);
    QVERIFY(dm);
    QSqlQuery query = dm->Query(statement);
    int count = 0;
    QVariant first;
    while (query.next()) {
        // Counts every row but keeps only the first column of the first row.
        if (count++ == 0)
            first = query.value(0);
    }
    QCOMPARE(count, rows);
    // A null firstValue accepts any first value; otherwise both sides are compared as text, so 1
    // and "1" match.
    if (!firstValue.isNull())
        QCOMPARE(first.toString(), firstValue.toString());
}

void TProviderSuite::personAndFaceLabelling()
{
    QString error;
    const auto settings = CreateDatabase(u"faces"_s, &error);
    QVERIFY2(settings, qPrintable(error));
    auto dm = Connect(*settings);
    QVERIFY(dm);
    const TStatements &s = dm->statements();

    // isValid is checked without a next() call, so OpenQuery must leave its query on the first
    // row; the new id is one past the current maximum.
    QSqlQuery &max = dm->OpenQuery(s.MaxPersonId());
    QVERIFY(max.isValid());
    const int newId = max.value(0).toInt() + 1;
    const QString name = u"Sara 'Sam' Nouri"_s;
    dm->ExecSql(s.InsertPerson(newId, name));
    // Searching by the quoted nickname must find the person just inserted, so the quotes survive
    // both the insert and the LIKE.
    QSqlQuery &found = dm->OpenQuery(s.PersonsLike(u"'Sam'"_s));
    QVERIFY(found.isValid());
    QCOMPARE(found.value(u"PersonID"_s).toInt(), newId);
    QCOMPARE(found.value(u"personName"_s).toString(), name);

    // Two labels follow, one by image id with a date-time condition and one by image path with a
    // date condition; LabelFace then marks hit 2 with this person.
    dm->ExecSql(s.InsertLabeledFaceByImage(2, newId, u"2026/12/13 12:00:00"_s));
    dm->ExecSql(s.InsertLabeledFaceByPath(newId, u"faces/shots/news24-0002.jpg"_s, u"2026/12/13"_s));
    dm->ExecSql(s.LabelFace(newId, name, 2));

    QSqlQuery labels = dm->Query({u"select * from LabeledFaces order by ID"_s, {}});
    QVERIFY(labels.next());
    QCOMPARE(labels.value(u"imageID"_s).toInt(), 2);
    QCOMPARE(labels.value(u"personID"_s).toInt(), newId);
    // The condition column keeps the bound value as text wrapped in dateTime>'…'.
    QCOMPARE(labels.value(u"condition"_s).toString(), u"dateTime>'2026/12/13 12:00:00'"_s);
    QVERIFY(labels.next());
    // The path-based label leaves imageID null rather than 0.
    QVERIFY(labels.value(u"imageID"_s).isNull());
    QCOMPARE(labels.value(u"imagePath"_s).toString(), u"faces/shots/news24-0002.jpg"_s);
    QCOMPARE(labels.value(u"condition"_s).toString(), u"dateTime>'2026/12/13'"_s);
    QVERIFY(!labels.next());

    QSqlQuery hit = dm->Query(
        {u"select isLabeled,personId,recognitionScore,PersonName from FaceRecognitionHistory where ID=?"_s,
         {2}});
    QVERIFY(hit.next());
    // Labelling sets isLabeled to 1 and recognitionScore to 1.0 on the hit.
    QCOMPARE(hit.value(0).toInt(), 1);
    QCOMPARE(hit.value(1).toInt(), newId);
    QCOMPARE(hit.value(2).toDouble(), 1.0);
    QCOMPARE(hit.value(3).toString(), name);
    // The labelled name is what the name search finds now.
    QSqlQuery byName = dm->Query(s.FacesByName(u"1-1-2"_s, u"'Sam'"_s));
    QVERIFY(byName.next());
    QCOMPARE(byName.value(u"ID"_s).toInt(), 2);
}

// The hits grid reads the server's date-times (text on SQLite, DATETIME on MariaDB) into
// the same texts, and a label writes its two rows on each server.
void TProviderSuite::hitsGridAndLabelsThroughThePersonsLayer()
{
    QString error;
    const auto settings = CreateDatabase(u"faceslayer"_s, &error);
    QVERIFY2(settings, qPrintable(error));
    auto dm = Connect(*settings);
    QVERIFY(dm);

    TPersonsShotModel model;
    // The statement takes a guide id, an empty name and a start date-time.
    model.setQuery(dm->Query(PersonsShotStatement(dm->statements(), u"1-1-2"_s, QString(),
                                                  u"2026/12/13 00:00:00"_s)));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, TPersonsShotModel::colID).data().toInt(), 1);
    QCOMPARE(model.index(2, TPersonsShotModel::colStart).data().toString(), u"2026/12/13 12:01:10"_s);
    QCOMPARE(model.index(2, TPersonsShotModel::colEnd).data().toString(), u"7"_s);
    QCOMPARE(model.index(1, TPersonsShotModel::colEnd).data().toString(), u"42"_s);
    model.clear();

    TFaceLabels labels(*dm);
    QCOMPARE(labels.AddPerson(u"Ann"_s), -1); // part of Anna Berg
    // A new name gets the largest person id plus one, here 5 after the four seeded persons.
    QCOMPARE(labels.AddPerson(u"Zed O'Quill"_s), 5);
    QCOMPARE(labels.TrainingImage(1), u"faces/training/anna-1.jpg"_s);
    // An image without a training picture gives an empty string.
    QCOMPARE(labels.TrainingImage(2), QString());
    // A midnight time yields a date-only condition ('2026/12/13'), while 18:00:05 below keeps the
    // time; both are checked in the rows read back.
    labels.Assign(1, 5, u"Zed O'Quill"_s, QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    labels.LabelNew(3, 5, u"Zed O'Quill"_s, u"D:\\FaceRec\\x.jpg"_s,
                    QDateTime(QDate(2026, 12, 13), QTime(18, 0, 5)));
    // "condition" is a reserved word on MariaDB: read the row whole.
    QSqlQuery rows = dm->Query({u"select * from LabeledFaces order by ID"_s, {}});
    QVERIFY(rows.next());
    QCOMPARE(rows.value(u"imageID"_s).toInt(), 1);
    QCOMPARE(rows.value(u"condition"_s).toString(), u"dateTime>'2026/12/13'"_s);
    QVERIFY(rows.next());
    QVERIFY(rows.isNull(u"imageID"_s));
    QCOMPARE(rows.value(u"imagePath"_s).toString(), u"D:\\FaceRec\\x.jpg"_s);
    QCOMPARE(rows.value(u"condition"_s).toString(), u"dateTime>'2026/12/13 18:00:05'"_s);
    QVERIFY(!rows.next());
    // Both hits 1 and 3 must now carry person 5 and its name.
    QSqlQuery hits = dm->Query({u"select ID, isLabeled, personId, PersonName from FaceRecognitionHistory where personId=5 order by ID"_s, {}});
    QVERIFY(hits.next());
    QCOMPARE(hits.value(0).toInt(), 1);
    QCOMPARE(hits.value(1).toInt(), 1);
    QCOMPARE(hits.value(3).toString(), u"Zed O'Quill"_s);
    QVERIFY(hits.next());
    QCOMPARE(hits.value(0).toInt(), 3);

    // The first person of an empty table is number 1.
    dm->ExecSql({u"delete from person"_s, {}});
    // With no rows, the maximum id counts as 0, so the next id is 1.
    QCOMPARE(labels.AddPerson(u"First"_s), 1);
}

void TProviderSuite::databaseErrorsRaiseWithDriverText()
{
    auto dm = Connect(FMain);
    QVERIFY(dm);
    // Returns the driver's message when the call throws EDatabaseError and an empty string when it
    // does not, so the contains checks below also fail when nothing is thrown.
    const auto raises = [&](auto &&call) -> QString {
        try {
            call();
        } catch (const EDatabaseError &e) {
            return QString::fromStdString(e.what());
        }
        return {};
    };
    const TSqlStatement missing{u"select * from NoSuchTable"_s, {}};
    // The check ignores letter case, so either server's spelling of the table name in its message
    // passes.
    QVERIFY(raises([&] { dm->OpenQuery(missing); }).contains(u"nosuchtable"_s, Qt::CaseInsensitive));
    QVERIFY(raises([&] { dm->Query(missing); }).contains(u"nosuchtable"_s, Qt::CaseInsensitive));
    const QString execError = raises([&] {
        dm->ExecSql({u"insert into NoSuchTable(a) values(?)"_s, {1}});
    });
    QVERIFY2(execError.contains(u"nosuchtable"_s, Qt::CaseInsensitive), qPrintable(execError));
    // The connection stays usable after an error.
    QVERIFY(CheckLogin(*dm, 1, u"demo"_s, u"demo"_s));
}

void TProviderSuite::clockFollowsSameMachineServer()
{
    // Server and workstation share the machine's clock and zone.
    auto dm = Connect(FMain);
    QVERIFY(dm);
    const QDateTime local = QDateTime::currentDateTime();
    // Now_ is read through the connection; only the wall times are compared, since the two values
    // may carry different zones.
    const QDateTime now = dm->Now_();
    QVERIFY2(qAbs(WallDistanceMs(local, now)) < ToleranceMs,
             qPrintable(Wall(now) + u" vs "_s + Wall(local)));
}

void TProviderSuite::clockCorrectsSkewedWorkstation()
{
    // A workstation five minutes behind the server.
    TTestClock clock(QDateTime::currentDateTimeUtc().addSecs(-5 * 60));
    auto dm = Connect(FMain, &clock);
    QVERIFY(dm);
    // TimeDifferentMs must come out near +300000 ms, the amount the server is ahead of the
    // workstation.
    QVERIFY2(qAbs(dm->TimeDifferentMs() - 5 * 60 * 1000) < ToleranceMs,
             qPrintable(QString::number(dm->TimeDifferentMs())));
    // Now_ is the server's time, and moves with the workstation's clock.
    const QDateTime serverNow = QDateTime::currentDateTime();
    QVERIFY(qAbs(WallDistanceMs(serverNow, dm->Now_())) < ToleranceMs);
    // Advancing only the test clock by 60 s must move Now_ by 60 s, so Now_ follows the
    // workstation clock plus the stored difference.
    clock.advance(60 * 1000);
    QVERIFY(qAbs(WallDistanceMs(serverNow.addSecs(60), dm->Now_())) < ToleranceMs);
}

void TProviderSuite::clockWithIranianSummerTime()
{
    // A workstation at UTC+1, ten minutes behind; the server answers in UTC.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    TTestClock clock(utc.addSecs(-10 * 60));
    // 3600 seconds puts the workstation at UTC+1.
    clock.setFixedOffset(3600);
    auto dm = Connect(FMain, &clock, true);
    QVERIFY(dm);

    const qint64 summer = TDMCommon::IsSummerDay(utc.date()) ? HourMs : 0;
    // 600000 for the ten minutes behind, minus 3600000 for the UTC+1 zone, plus 12600000 for 3:30
    // gives 9600000 ms; a summer day adds 3600000, giving 13200000.
    const qint64 expected = 10 * 60 * 1000 - HourMs + (3 * HourMs + 30 * 60 * 1000) + summer;
    QVERIFY2(qAbs(dm->TimeDifferentMs() - expected) < ToleranceMs,
             qPrintable(u"%1 vs %2"_s.arg(dm->TimeDifferentMs()).arg(expected)));
    // Whatever the workstation's zone, Now_ is the UTC time plus 3:30 (4:30 in summer).
    const QDateTime iran = utc.addMSecs(3 * HourMs + 30 * 60 * 1000 + summer);
    QVERIFY2(qAbs(WallDistanceMs(iran, dm->Now_())) < ToleranceMs,
             qPrintable(Wall(dm->Now_()) + u" vs "_s + Wall(iran)));
}
