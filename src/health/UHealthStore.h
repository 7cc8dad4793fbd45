#pragma once
// The found stretches in the site database (T_Health, one row per stretch), where the
// recorder machines' analyses meet and the viewers read them.
#include "UHealth.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <utility>

class THealthStore {
public:
    explicit THealthStore(QSqlDatabase db) : FDb(std::move(db)) {}

    // Replaces the channel's stretches of the given kinds that start in [from, to) by
    // found, in one transaction. False with Error() on a database failure.
    bool Replace(int channelId, const QDateTime &from, const QDateTime &to,
                 const QList<THealthKind> &kinds, const QList<THealthStretch> &found);
    // The channel's stretches that overlap [from, to), by start.
    QList<THealthStretch> Load(int channelId, const QDateTime &from, const QDateTime &to);
    QString Error() const { return FError; }

private:
    QSqlDatabase FDb;
    QString FError;
};
