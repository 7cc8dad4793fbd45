#pragma once
// The plot of a channel's day in the window: measured in the background (or read from the
// day cache), drawn as the command-line plot is, and a click on it asks to play that moment.
#include "ULoudnessDayCache.h"
#include "ULoudnessMeasure.h"
#include "ULoudnessPlot.h"
#include "ULoudnessTarget.h"

#include <QDateTime>
#include <QWidget>

class QPushButton;
class TLoudnessWorker;

class TLoudnessDayView : public QWidget {
    Q_OBJECT
public:
    // cacheFolder: empty for the user's state folder.
    explicit TLoudnessDayView(const QString &cacheFolder = {}, QWidget *parent = nullptr);

    void SetTarget(const TLoudnessTarget &target);
    // The day of a channel: its midnight and chunks (each with its end); the programmes
    // for the titles. A kept measurement of the same chunks shows at once; otherwise the
    // day is measured in the background.
    void ShowDay(const QString &channel, const QDateTime &midnight, const QList<TDayChunk> &chunks,
                 const QList<TPlotProgramme> &programmes = {});
    void Cancel();

    bool Measuring() const;
    const TDayLoudness &Day() const { return FDay; }
    QString StatusText() const { return FStatus; }
    // The moment under x (widget coordinates); invalid outside the time axis.
    QDateTime MomentAt(int x) const;

signals:
    // A click on the plot: play the channel from that moment.
    void playAt(const QString &channel, const QDateTime &moment);
    // The day's measurement is shown (or failed, or was cancelled).
    void dayShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Finished();

    TLoudnessDayCache FCache;
    TLoudnessTarget FTarget;
    QString FChannel;
    QDateTime FMidnight;
    QString FSignature;
    QList<TPlotProgramme> FProgrammes;
    TDayLoudness FDay;
    std::shared_ptr<TDayLoudness> FPending;
    QString FStatus;
    QPushButton *FCancel;
    TLoudnessWorker *FWorker;
};
