#pragma once
// The measured days kept beside the user's state, so a second look at a day is instant.
// A day is kept with the signature of the chunks it was measured from (path, size,
// last-write time): a day that grew or changed is measured again.
#include "ULoudnessMeasure.h"

#include <QDate>
#include <QString>

#include <optional>

class TLoudnessDayCache {
public:
    // folder: where the files go; empty: "loudness" in the state folder.
    explicit TLoudnessDayCache(const QString &folder = {});

    static QString Signature(const QList<TDayChunk> &chunks);
    std::optional<TDayLoudness> Load(const QString &channel, const QDate &day, const QString &signature) const;
    bool Save(const QString &channel, const QDate &day, const QString &signature, const TDayLoudness &loudness) const;
    QString FileName(const QString &channel, const QDate &day) const;

private:
    QString FFolder;
};
