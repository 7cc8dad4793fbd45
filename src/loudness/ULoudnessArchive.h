#pragma once
// The chunks of a channel's day as the loudness of the day needs them: each with its end,
// in time order. Reads the day's folder with a locator of its own, so the Files page's
// list stays as it is.
#include "ULoudnessMeasure.h"

#include "UArchive.h"

class TChannelDirectory;

// message: what the folder lookup said (empty when nothing); an unknown channel finds none.
QList<TDayChunk> DayChunksOf(TChannelDirectory &directory, const TFileEndTime &fileEnd, const QString &channel,
                             const QDate &day, QString *message = nullptr);
