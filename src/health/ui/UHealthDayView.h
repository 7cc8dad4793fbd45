#pragma once
// The day at a glance: one row per channel, the hours across (the whole day, or zoomed in
// as far as one hour), recorded time, gaps and faults in their colours, the programme
// titles above each row and a line at the current moment. Hovering tells the fault and
// its length; a click asks to play that channel at that moment.
#include "UHealthDay.h"

#include <QDateTime>
#include <QWidget>

class THealthDayView : public QWidget {
    Q_OBJECT
public:
    explicit THealthDayView(QWidget *parent = nullptr);

    void SetDay(const QDate &day);
    QDate Day() const { return FDay; }
    void SetRows(const QList<THealthRow> &rows);
    void SetRow(int index, const THealthRow &row);
    const QList<THealthRow> &Rows() const { return FRows; }
    // The line of the current moment; the window moves it every minute.
    void SetNow(const QDateTime &now);

    // The part of the day shown: its start and length in seconds (3,600 to 86,400).
    void SetWindow(qint64 fromSecond, qint64 seconds);
    qint64 WindowStart() const { return FFrom; }
    qint64 WindowSeconds() const { return FSeconds; }
    // Halves or doubles the shown length around a point of the widget.
    void Zoom(bool in, int x);

    // The moment under a point of the bars and the row's index (-1 off the rows).
    QDateTime MomentAt(const QPoint &pos, int *row = nullptr) const;
    // What a tool tip shows at a point: channel, moment, and the fault or title there.
    QString TextAt(const QPoint &pos) const;

    static constexpr int NameWidth = 130;
    static constexpr int AxisHeight = 18;
    static constexpr int TitleHeight = 13;
    static constexpr int BarHeight = 16;
    static constexpr int RowSpacing = 4;
    static int RowTop(int index) { return AxisHeight + index * (TitleHeight + BarHeight + RowSpacing); }

signals:
    void playRequested(const QString &channel, const QDateTime &moment);
    void windowChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    QSize sizeHint() const override;

private:
    double XOf(const QDateTime &moment) const;
    double SecondsAt(int x) const;

    QDate FDay;
    QList<THealthRow> FRows;
    QDateTime FNow;
    qint64 FFrom = 0;
    qint64 FSeconds = 86400;
};
