#pragma once
// Every statement the viewer sends, built in one place per dialect. Values from a user,
// a file or a peer are always bound ("?" placeholders), never written into the text.
#include "Common.h"
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <utility>

enum class TDialect { SqlServer, MySql, SQLite };

struct TSqlStatement {
    QString Sql;
    QVariantList Binds;
};

class TStatements {
public:
    explicit TStatements(TDialect dialect) : FDialect(dialect) {}
    TDialect dialect() const { return FDialect; }

    // Clock calibration: server local time, server UTC time.
    TSqlStatement ServerNow() const;
    TSqlStatement ServerUtcNow() const;
    // The cheapest round trip to the server, touching no table.
    TSqlStatement Ping() const;

    // Users
    TSqlStatement Login(int roleId, const QString &userName, const QString &password) const;
    TSqlStatement UserName(int userId) const;
    // users_channels / channels
    TSqlStatement ChannelRights(int channelId, int userId) const;
    TSqlStatement UserChannels(int userId) const;
    TSqlStatement ChannelByName(const QString &name) const;
    // T_EPG / T_PPG; filter is an optional "Where ..." condition (empty: none).
    TSqlStatement BrowseEPG(const TSqlCondition &filter) const;
    TSqlStatement InitialPPG() const;
    TSqlStatement BrowsePPG(const TSqlCondition &filter) const;
    TSqlStatement EditGuideRow(const QString &table, int id) const; // table: T_EPG or T_PPG
    // The guide rows of one channel (its guide code) dated fromDate to toDate, Gregorian
    // "yyyy/mm/dd", in time order.
    TSqlStatement ChannelEPG(int bid, int tid, int cid, const QString &fromDate,
                             const QString &toDate) const;
    // One guide row's fields, each bound; the names must be columns of that table
    // (std::invalid_argument otherwise: names cannot be bound).
    using TFieldValues = QList<std::pair<QString, QVariant>>;
    TSqlStatement UpdateGuideRow(const QString &table, int id, const TFieldValues &fields) const;
    TSqlStatement InsertGuideRow(const QString &table, const TFieldValues &fields) const;
    // T_Log
    TSqlStatement InsertLog(int userId, const QString &computer, const QString &cname,
                            const QString &action) const;
    // A row that waited while the database was away, with the wall time it happened
    // (whole seconds).
    TSqlStatement InsertLogAt(int userId, const QString &computer, const QString &cname,
                              const QString &action, const QDateTime &logTime) const;
    // T_Dictionary
    TSqlStatement Dictionary() const;
    // person / TrainingImages / LabeledFaces / FaceRecognitionHistory
    TSqlStatement Persons() const;
    TSqlStatement PersonsLike(const QString &text) const;
    TSqlStatement MaxPersonId() const;
    TSqlStatement InsertPerson(int personId, const QString &name) const;
    TSqlStatement TrainingImages(int personId) const;
    TSqlStatement InsertLabeledFaceByPath(int personId, const QString &imagePath,
                                          const QString &conditionDateTime) const;
    TSqlStatement InsertLabeledFaceByImage(int imageId, int personId,
                                           const QString &conditionDateTime) const;
    TSqlStatement FacesByName(const QString &epgId, const QString &text) const;
    TSqlStatement FacesByDate(const QString &epgId, const QString &date) const;
    TSqlStatement LabelFace(int personId, const QString &name, int id) const;

private:
    TDialect FDialect;
};
