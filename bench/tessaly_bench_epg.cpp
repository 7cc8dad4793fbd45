// The guide grid's figures: fills a database with a guide of N rows, and measures the
// EPG page's path from a filter to its first page of rows (clause, statement, model over
// the query, the first screen of cells) and the cost of each further page fetched while
// scrolling. Run by bench/epg_filter.sh.
//
//   tessaly_bench_epg fill --sqlite FILE --rows N --channels C --days D --first YYYY-MM-DD
//   tessaly_bench_epg filter (--sqlite FILE | --mysql HOST:PORT:DB:USER:PASSWORD)
//       [--search WORD] [--channel TEXT] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--runs N]
#include "DateFunc.h"
#include "UDMCommon.h"
#include "UGuideFilter.h"
#include "UGuideModel.h"

#include <QEventLoop>
#include <QTimer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString Arg(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

const char *const kWords[] = {"News", "Film", "Football", "Weather", "Music", "Quiz",
                              "Drama", "Report", "Talk", "Travel", "Cartoon", "Concert"};

int Fill(const QStringList &args)
{
    const QString file = Arg(args, u"--sqlite"_s);
    const int rows = Arg(args, u"--rows"_s, u"1000000"_s).toInt();
    const int channels = Arg(args, u"--channels"_s, u"30"_s).toInt();
    const int days = Arg(args, u"--days"_s, u"730"_s).toInt();
    const QDate first = QDate::fromString(Arg(args, u"--first"_s), Qt::ISODate);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
    db.setDatabaseName(file);
    if (!db.open() || !first.isValid())
        return 2;
    QSqlQuery q(db);
    q.exec(u"pragma journal_mode=off"_s);
    q.exec(u"pragma synchronous=off"_s);
    db.transaction();
    q.prepare(u"insert into T_EPG (BID,TID,CID,EID,EDate,ETime,EDuration,CName,Title,Description,KeyWords,UserID) values (1,1,?,?,?,?,?,?,?,?,?,?)"_s);
    // Programmes spread evenly over the channels' days (the last days may have fewer).
    const int perDay = std::max(1, (rows + channels * days - 1) / (channels * days));
    const int slot = std::max(1, 86400 / perDay);
    int written = 0;
    for (int d = 0; d < days && written < rows; ++d) {
        const QString date = first.addDays(d).toString(u"yyyy/MM/dd"_s);
        for (int c = 0; c < channels && written < rows; ++c) {
            for (int s = 0; s < perDay && written < rows; ++s, ++written) {
                const char *word = kWords[(written * 7 + c) % std::size(kWords)];
                q.addBindValue(c + 1);
                q.addBindValue(written);
                q.addBindValue(date);
                q.addBindValue(MSecToTimeStr(qint64(s) * slot * 1000));
                q.addBindValue(SecondsToMinSecStr(slot));
                q.addBindValue(u"Channel %1"_s.arg(c + 1, 2, 10, QChar(u'0')));
                q.addBindValue(u"%1 %2"_s.arg(QString::fromLatin1(word)).arg(written % 97));
                q.addBindValue(u"Programme %1 of the day, with guests and reports."_s.arg(s));
                q.addBindValue(written % 13 == 0 ? u"Rare\r\n"_s : QString());
                q.addBindValue(written % 50 == 0 ? 1 : 0);
                if (!q.exec()) {
                    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                    return 1;
                }
            }
        }
    }
    db.commit();
    std::printf("rows %d\n", written);
    return 0;
}

int Filter(const QStringList &args)
{
    TConnectionSettings settings;
    if (args.contains(u"--sqlite"_s)) {
        settings.ProviderName = u"SQLite"_s;
        settings.Server = Arg(args, u"--sqlite"_s);
    } else {
        const QStringList p = Arg(args, u"--mysql"_s).split(u':');
        if (p.size() < 5)
            return 2;
        settings.ProviderName = u"MySQL"_s;
        settings.Server = p.at(0);
        settings.Port = p.at(1).toInt();
        settings.DataBase = p.at(2);
        settings.UserName = p.at(3);
        settings.Password = p.mid(4).join(u':');
    }
    TDMCommon dm;
    if (!dm.Init(settings))
        return 3;
    TGuideFilter filter;
    filter.Search = Arg(args, u"--search"_s);
    filter.Channel = Arg(args, u"--channel"_s);
    if (args.contains(u"--from"_s))
        filter.From = QDate::fromString(Arg(args, u"--from"_s), Qt::ISODate);
    if (args.contains(u"--to"_s))
        filter.To = QDate::fromString(Arg(args, u"--to"_s), Qt::ISODate);
    const int runs = Arg(args, u"--runs"_s, u"5"_s).toInt();
    const TSqlStatement statement = dm.statements().BrowseEPG(EPGFilterClause(filter));
    QList<double> firstPage, nextPage;
    int shown = 0, total = 0;
    for (int r = 0; r < runs; ++r) {
        TGuideModel model(TGuideModel::TKind::EPG, TGuideModel::EPGColumns());
        // The model reads on a thread of its own: the figures include handing the rows back.
        auto waitUntilRead = [&model] {
            QEventLoop loop;
            QObject::connect(&model, &TGuideModel::opened, &loop, &QEventLoop::quit);
            QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, &QEventLoop::quit);
            QObject::connect(&model, &TGuideModel::failed, &loop, &QEventLoop::quit);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            while (model.Reading())
                loop.exec();
        };
        QElapsedTimer timer;
        timer.start();
        model.Open(dm.unic(), statement);
        waitUntilRead();
        // The first screen: 30 rows of every column as the grid paints them.
        shown = std::min(30, model.rowCount());
        for (int row = 0; row < shown; ++row)
            for (int col = 0; col < model.columnCount(); ++col) {
                model.data(model.index(row, col));
                model.data(model.index(row, col), TGuideModel::PastRole);
            }
        firstPage << timer.nsecsElapsed() / 1e6;
        // Scrolling: each further page the grid asks for (up to 20 of them).
        for (int page = 0; page < 20 && model.canFetchMore(); ++page) {
            timer.restart();
            model.fetchMore();
            waitUntilRead();
            const int last = model.rowCount() - 1;
            model.data(model.index(last, 0));
            nextPage << timer.nsecsElapsed() / 1e6;
        }
        total = model.rowCount();
    }
    std::printf("sql %s\n", qPrintable(ConditionDisplayText({statement.Sql, statement.Binds})));
    std::printf("first_page_ms %.3f\n", Median(firstPage));
    std::printf("next_page_ms %.3f\n", Median(nextPage));
    std::printf("rows_shown %d\n", shown);
    std::printf("rows_fetched %d\n", total);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == u"fill"_s)
        return Fill(args);
    if (args.size() > 1 && args.at(1) == u"filter"_s)
        return Filter(args);
    std::fprintf(stderr, "usage: tessaly_bench_epg fill|filter ... (see the source's head)\n");
    return 2;
}
