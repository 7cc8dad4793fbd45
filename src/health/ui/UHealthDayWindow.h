#pragma once
// The day window: a day chosen at the top, a legend, the day view with a scroll bar for
// the zoomed hours. Rows are read one channel at a time after the window shows, so it
// opens at once and fills in.
#include "UHealthDay.h"

#include <QDate>
#include <QWidget>

class QDateEdit;
class QScrollBar;
class QTimer;
class THealthDayView;

class THealthDayWindow : public QWidget {
    Q_OBJECT
public:
    explicit THealthDayWindow(THealthDaySource &source, QWidget *parent = nullptr);

    void ShowDay(const QDate &day);
    THealthDayView *View() const { return FView; }
    // True once every row of the day is read.
    bool Complete() const { return FNext >= FChannels.size(); }

signals:
    // A click on a row: play that channel at that moment (the main picture's owner does).
    void playRequested(const QString &channel, const QDateTime &moment);
    void dayLoaded();

private:
    void LoadNext();
    void SyncScrollBar();

    THealthDaySource &FSource;
    QList<TChannel> FChannels;
    qsizetype FNext = 0;
    QDateEdit *deHealthDay;
    THealthDayView *FView;
    QScrollBar *sbHealthTime;
    QTimer *FLoad;
    QTimer *FClock;
};
