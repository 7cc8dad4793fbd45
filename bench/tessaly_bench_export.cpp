// Runs the viewer's guide export (TEPGExporter, as the export window drives it) over every
// row of T_EPG in a SQLite file and prints "key value" lines: rows, milliseconds, and the
// process's peak resident memory.
#include "ExportEPG2Excel.h"
#include "UDMCommon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {
qint64 PeakRssKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "Usage: tessaly_bench_export DB.sqlite TEMPLATE OUTPUT\n";
        return 2;
    }
    TDMCommon dm;
    TConnectionSettings settings;
    settings.ProviderName = u"SQLite"_s;
    settings.Server = args.at(1);
    if (!dm.Init(settings)) {
        QTextStream(stderr) << "cannot open " << args.at(1) << '\n';
        return 1;
    }
    const qint64 rssBefore = PeakRssKb();
    QElapsedTimer timer;
    timer.start();
    TEPGExporter exporter;
    const TEPGQuery query{dm.unic(), dm.statements().BrowseEPG(TSqlCondition{})};
    if (!exporter.Start(query, args.at(2), args.at(3))) {
        QTextStream(stderr) << exporter.Error() << '\n';
        return 1;
    }
    // The window's slices: 64 rows between two looks at its events.
    TEPGExporter::TStep step;
    do {
        step = exporter.Step(64);
        QCoreApplication::processEvents();
    } while (step == TEPGExporter::TStep::More);
    if (step == TEPGExporter::TStep::Failed || !exporter.Finish()) {
        QTextStream(stderr) << exporter.Error() << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << "rows " << exporter.Count() << '\n'
        << "export_ms " << timer.elapsed() << '\n'
        << "rss_before_kb " << rssBefore << '\n'
        << "peak_rss_kb " << PeakRssKb() << '\n';
    return 0;
}
