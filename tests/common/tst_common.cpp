// Text cutting, file-kind and URL tests, the SQL word filter and the version text.
#include "Common.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// TestCommon holds data-driven tests: each slot with a _data twin runs once per row added there,
// and QFETCH reads that row's columns by name, so the column names and types in both must agree.
class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void cutToken_data();
    void cutToken();
    void fileKinds_data();
    void fileKinds();
    void urls_data();
    void urls();
    void likeAnyWord_data();
    void likeAnyWord();
    void likeAnyWordOnSqlite_data();
    void likeAnyWordOnSqlite();
    void versionIsTheProgramsOwn();
};

// Each row gives the source text, the delimiter, the token expected back and what must remain in
// the source afterwards; for example, "a:b:c" with ":" returns "a" and leaves "b:c", so the
// delimiter itself is dropped.
void TestCommon::cutToken_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");

    QTest::newRow("first of three") << u"a:b:c"_s << u":"_s << u"a"_s << u"b:c"_s;
    // When the delimiter is absent, or empty as in the last row, the token is expected to be empty
    // and the source to stay whole.
    QTest::newRow("absent delimiter") << u"a:b:c"_s << u"/"_s << QString() << u"a:b:c"_s;
    QTest::newRow("delimiter first") << u":x"_s << u":"_s << QString() << u"x"_s;
    // A delimiter at the very end leaves an empty rest, not the delimiter.
    QTest::newRow("last token") << u"a;"_s << u";"_s << u"a"_s << QString();
    // The delimiter may be longer than one character; here the CR LF pair is cut as a unit.
    QTest::newRow("long delimiter") << u"250-1 x\r\nrest"_s << u"\r\n"_s << u"250-1 x"_s
                                    << u"rest"_s;
    QTest::newRow("empty delimiter") << u"abc"_s << QString() << QString() << u"abc"_s;
}

void TestCommon::cutToken()
{
    QFETCH(QString, source);
    QFETCH(QString, delimiter);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    QCOMPARE(CutToken(source, delimiter), token);
    // The source is passed by reference and changed in place, so it is compared after the call.
    QCOMPARE(source, rest);
}

// Each name is checked for both kinds; no row expects a name to be both media and an image.
void TestCommon::fileKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("media");
    QTest::addColumn<bool>("image");

    QTest::newRow("ts chunk") << u"clip.ts"_s << true << false;
    // Extensions are expected to match regardless of case.
    QTest::newRow("upper-case m2ts") << u"CLIP.M2TS"_s << true << false;
    QTest::newRow("3gp") << u"x.3gp"_s << true << false;
    QTest::newRow("mp3 is not media") << u"x.mp3"_s << false << false;
    QTest::newRow("no extension") << u"/srv/archive/clip"_s << false << false;
    QTest::newRow("trailing dot") << u"clip."_s << false << false;
    // A name ending in only part of a known extension must not match, so a test on the last
    // letters alone would fail these rows.
    QTest::newRow("part of M2TS only") << u"x.m2"_s << false << false;
    QTest::newRow("part of TS only") << u"x.s"_s << false << false;
    // A dot in a folder name, with either slash style, must not be taken for the file's extension.
    QTest::newRow("dot in a folder name") << u"/rec/day.ts/chunk"_s << false << false;
    QTest::newRow("dot in a backslash folder") << u"\\\\srv\\rec.ts\\chunk"_s << false << false;
    QTest::newRow("jpeg") << u"photo.jpeg"_s << false << true;
    QTest::newRow("webp is not an image") << u"photo.webp"_s << false << false;
    // Only the text after the last dot counts: ".mpg" makes this media, and the ".jpg" before it
    // does not make it an image.
    QTest::newRow("last extension counts") << u"photo.jpg.mpg"_s << true << false;
}

void TestCommon::fileKinds()
{
    QFETCH(QString, name);
    QFETCH(bool, media);
    QFETCH(bool, image);
    QCOMPARE(IsMediaFile(name), media);
    QCOMPARE(IsImageFile(name), image);
}

void TestCommon::urls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("url");
    QTest::addColumn<bool>("stream");

    // IsURL is expected to find a scheme anywhere in the text, while IsStreamURL needs a stream
    // scheme at the start, such as rtsp, udp or https, in any case; "file" counts as a URL but not
    // as a stream.
    QTest::newRow("capital RTSP") << u"RTSP://10.0.0.5/live"_s << true << true;
    QTest::newRow("udp") << u"udp://@239.1.1.1:1234"_s << true << true;
    QTest::newRow("https") << u"https://host/ch1.ts"_s << true << true;
    QTest::newRow("local path") << u"/srv/archive/ch1/a.ts"_s << false << false;
    QTest::newRow("scheme later in the text") << u"ch1 http://host/x"_s << true << false;
    QTest::newRow("other scheme") << u"file:///srv/a.ts"_s << true << false;
    QTest::newRow("empty") << QString() << false << false;
}

void TestCommon::urls()
{
    QFETCH(QString, text);
    QFETCH(bool, url);
    QFETCH(bool, stream);
    QCOMPARE(IsURL(text), url);
    QCOMPARE(IsStreamURL(text), stream);
}

// LikeAnyWord turns blank-separated words into one parenthesised OR of "like ?" terms on the given
// column, and binds each word wrapped in % signs.
void TestCommon::likeAnyWord_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("binds");

    QTest::newRow("two words") << u"news sport"_s << u"( Title like ? or Title like ?)"_s
                               << QVariantList{u"%news%"_s, u"%sport%"_s};
    QTest::newRow("one word with a trailing blank") << u"news "_s << u"( Title like ?)"_s
                                                    << QVariantList{u"%news%"_s};
    // Words are split at each single blank, so two blanks yield an empty word whose "%%" bind
    // matches every title.
    QTest::newRow("two blanks give an empty word")
        << u"news  sport"_s << u"( Title like ? or Title like ? or Title like ?)"_s
        << QVariantList{u"%news%"_s, u"%%"_s, u"%sport%"_s};
    // With no words, both the condition text and the binds are empty.
    QTest::newRow("no words") << QString() << QString() << QVariantList{};
}

void TestCommon::likeAnyWord()
{
    QFETCH(QString, words);
    QFETCH(QString, condition);
    QFETCH(QVariantList, binds);
    const TSqlCondition result = LikeAnyWord(words, u"Title"_s);
    QCOMPARE(result.Text, condition);
    QCOMPARE(result.Binds, binds);
}

// Each row lists, in insertion order, the titles that the condition must select from the four rows
// inserted below.
void TestCommon::likeAnyWordOnSqlite_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("any of two words") << u"news sport"_s
                                      << QStringList{u"Evening News"_s, u"Sport Live"_s};
    QTest::newRow("empty word matches all")
        << u"news  x"_s
        << QStringList{u"Evening News"_s, u"Sport Live"_s, u"It's Weather"_s, u"100% Music"_s};
    // The quote travels as a bound value, so it matches "It's Weather" instead of breaking the
    // statement.
    QTest::newRow("quote is a value, not SQL") << u"it's"_s << QStringList{u"It's Weather"_s};
    // The underscore is kept as a LIKE wildcard, so "%1_0%" matches "100% Music" at "100".
    QTest::newRow("typed wildcard stays a wildcard") << u"1_0"_s << QStringList{u"100% Music"_s};
    QTest::newRow("no match") << u"drama"_s << QStringList{};
}

void TestCommon::likeAnyWordOnSqlite()
{
    QFETCH(QString, words);
    QFETCH(QStringList, titles);

    // TESSALY_TEST_TMP chooses the folder when it is set, and the system temp folder is used
    // otherwise; any old file is removed so that each row starts with a new table.
    const QString dir = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath());
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + u"/likeanyword.sqlite"_s;
    QFile::remove(file);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"likeanyword"_s);
        db.setDatabaseName(file);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"create table T_EPG (ID integer primary key, Title text)"_s));
        for (const QString &title :
             {u"Evening News"_s, u"Sport Live"_s, u"It's Weather"_s, u"100% Music"_s}) {
            QVERIFY(q.prepare(u"insert into T_EPG (Title) values (?)"_s));
            q.addBindValue(title);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }

        const TSqlCondition condition = LikeAnyWord(words, u"Title"_s);
        // Binds are added in the order of the ? marks in condition.Text, and "order by ID" keeps
        // the results in insertion order for the comparison.
        QVERIFY(q.prepare(u"select Title from T_EPG where "_s + condition.Text + u" order by ID"_s));
        for (const QVariant &value : condition.Binds)
            q.addBindValue(value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        QCOMPARE(found, titles);
    }
    QSqlDatabase::removeDatabase(u"likeanyword"_s);
}

void TestCommon::versionIsTheProgramsOwn()
{
    // The version must be exactly three dot-separated numbers, such as "1.2.3", with nothing
    // before or after.
    QVERIFY(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s).match(GetFileVersion()).hasMatch());
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
