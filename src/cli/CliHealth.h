#pragma once
// `tessaly health`: the stretches of a channel's day that were not recorded, read from the
// chunk list, and (with --scan, in tessaly-media) black, frozen and silent stretches
// found in the chunks.
#include "URecordingGaps.h"

#include <QDate>
#include <QStringList>

class QTextStream;
struct TCliArchive;

struct THealthOptions {
    QString Config, Channel, Folder, DayText;
    QDate Day;
    bool Json = false, Scan = false, Watch = false, Store = false;
    int Interval = 10;
};

// Returns the process exit status: 0 done (faults or not), 1 no archive, 2 bad usage.
int RunHealthCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// Whether these arguments need the media half of the tool.
bool HealthNeedsMedia(const QStringList &args);

// Pieces the media half shares. The int functions return -1 to go on, else the exit status.
int ParseHealthOptions(const QStringList &args, QTextStream &out, QTextStream &err, THealthOptions &options);
int HealthUsageError(QTextStream &err, const QString &message);
int OpenHealthArchive(TCliArchive &archive, const THealthOptions &options, QTextStream &err);
TGapReport DayGaps(const QList<TChunkFact> &chunks, const QDate &day);
void PrintHealth(QTextStream &out, const THealthOptions &options, const TGapReport &report,
                 const QList<THealthStretch> &content);
QString HealthLine(const THealthStretch &stretch, const QDate &day);
