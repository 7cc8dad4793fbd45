#pragma once
// A day of a channel at a glance: what was recorded, where it has gaps and faults, and
// the programme titles, as the day window draws one row.
#include "UChannelDirectory.h"
#include "UHealth.h"

#include <QDate>
#include <QList>
#include <QString>

class TArchiveLocator;
class TDMCommon;

struct THealthTitle {
    QDateTime From;
    QDateTime To;
    QString Title;
    bool operator==(const THealthTitle &) const = default;
};

struct THealthRow {
    int ChannelID = 0;
    QString Channel;
    QList<THealthStretch> Stretches; // recorded runs first, then the faults over them
    QList<THealthTitle> Titles;
    bool Loaded = false;
};

// Where the rows come from; the window asks for one channel at a time.
class THealthDaySource {
public:
    virtual ~THealthDaySource() = default;
    // The channels the user may see, in the order the viewer lists them.
    virtual QList<TChannel> Channels() = 0;
    virtual THealthRow Load(const TChannel &channel, const QDate &day) = 0;
};

// With a database: a day that was analysed (its runs are in T_Health) is read from there
// whole, and the guide gives the titles; other days get their gaps from the chunk list and
// the stored content faults over them.
class TArchiveHealthSource : public THealthDaySource {
public:
    TArchiveHealthSource(TArchiveLocator &locator, TDMCommon *dm = nullptr);
    QList<TChannel> Channels() override;
    THealthRow Load(const TChannel &channel, const QDate &day) override;

private:
    TArchiveLocator &FLocator;
    TDMCommon *FDM;
};
