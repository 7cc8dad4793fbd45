#pragma once
// The persons-shot browser without its widgets: the statement that lists a channel's
// face hits, the grid's texts, and the countdown that makes the picture wait until the
// current row stays put.
#include "UStatements.h"

#include <QDateTime>
#include <QObject>
#include <QSqlQueryModel>
#include <QString>

class QTimer;

// The hits of one channel (its guide code): all hits whose name contains searchText,
// else those of the day of dateTimeText ("YYYY/MM/DD ..." in the display calendar).
// Raises EConvertError when that date is not valid.
TSqlStatement PersonsShotStatement(const TStatements &statements, const QString &epgId,
                                   const QString &searchText, const QString &dateTimeText);

// A date-time column as the drivers hand it: a QDateTime (MariaDB) or ISO text (SQLite).
// Invalid when empty or unreadable.
QDateTime FieldDateTime(const QVariant &value);

// The "from time" of a label as the recogniser reads it: "YYYY/MM/DD HH:NN:SS" in the
// Gregorian calendar, without the time at exactly midnight.
QString ConditionDateTime(const QDateTime &dateTime);

// The hits grid: columns of the statement above (ID, startDateTime, endDateTime,
// ImgAddress, PersonName), rows fetched on demand. startDateTime reads as a display
// date-time, endDateTime as the hit's length in whole seconds.
class TPersonsShotModel : public QSqlQueryModel {
    Q_OBJECT
public:
    enum TColumn { colID = 0, colStart = 1, colEnd = 2, colImgAddress = 3, colPersonName = 4 };
    explicit TPersonsShotModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &item, int role = Qt::DisplayRole) const override;
    // Sets the column titles again (a new query resets them).
    void SetTitles();
};

// Timer1: every Restart() counts 5 ticks of 50 ms down again; due() comes when the count
// reaches 0, so only the row where the selection stopped gets its picture.
class TDelayedPicture : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;
    static constexpr int kCountdown = 5;
    explicit TDelayedPicture(QObject *parent = nullptr);
    void Restart();
    void Stop();
    bool Active() const;

signals:
    void due();

private:
    void Tick();
    QTimer *FTimer;
    int FCountdown = 0;
};
