// The loudness measurement of the viewer on chunk files given directly, for loudness.sh:
// prints "integrated", "range", "truepeak", "seconds" and "ms" (wall time of the
// measurement alone) as "key value" lines.
#include "ULoudnessMeasure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList chunks = QCoreApplication::arguments();
    chunks.removeFirst();
    if (chunks.isEmpty()) {
        std::fprintf(stderr, "usage: tessaly_bench_loudness CHUNK...\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const TRangeLoudness r = MeasureRange(chunks, 0, 0);
    const qint64 ms = timer.elapsed();
    if (r.Status != TLoudnessStatus::Measured) {
        std::fprintf(stderr, "not measured: %s\n", qPrintable(r.Error));
        return 1;
    }
    std::printf("integrated %.2f\nrange %.2f\ntruepeak %.2f\nseconds %.3f\nms %lld\n", r.Integrated, r.Range,
                r.TruePeak, r.Seconds, static_cast<long long>(ms));
    return 0;
}
