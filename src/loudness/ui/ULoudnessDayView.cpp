/*
 * Shows one channel's day as a loudness plot, taking the measurement from the day cache when the
 * chunks' signature matches, and otherwise running MeasureDay on a background TLoudnessWorker.
 * ShowDay resets the state and either finishes at once or starts the job, which writes into a
 * shared TDayLoudness. Finished moves that result into FDay, caches a final result and emits
 * dayShown. Until a measured day is present, paintEvent draws only the status or progress text;
 * after that it draws a TLoudnessPlot, and a left click maps x back to a moment of the day.
 */
#include "ULoudnessDayView.h"
#include "ULoudnessWorker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

TLoudnessDayView::TLoudnessDayView(const QString &cacheFolder, QWidget *parent)
    : QWidget(parent)
    , FCache(cacheFolder)
    , FCancel(new QPushButton(u"Cancel"_s, this))
    , FWorker(new TLoudnessWorker(this))
{
    setObjectName(u"LoudnessDay"_s);
    FCancel->setObjectName(u"bLoudnessDayCancel"_s);
    FCancel->hide();
    setMinimumSize(320, 120);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"Short-term loudness of the day; click to play that moment"_s);
    connect(FCancel, &QPushButton::clicked, this, &TLoudnessDayView::Cancel);
    connect(FWorker, &TLoudnessWorker::progress, this, [this](double f) {
        FStatus = u"Measuring the loudness of the day ... %1%"_s.arg(int(f * 100));
        update();
    });
    connect(FWorker, &TLoudnessWorker::finished, this, &TLoudnessDayView::Finished);
}

void TLoudnessDayView::SetTarget(const TLoudnessTarget &target)
{
    FTarget = target;
    update();
}

void TLoudnessDayView::ShowDay(const QString &channel, const QDateTime &midnight, const QList<TDayChunk> &chunks,
                               const QList<TPlotProgramme> &programmes)
{
    const QString signature = TLoudnessDayCache::Signature(chunks);
    // Same channel, day and chunks while measuring or after a success means only the titles
    // changed. A cancelled or failed day has its signature cleared in Finished, so it fails this
    // test and is measured anew.
    if (channel == FChannel && midnight == FMidnight && signature == FSignature && (Measuring() || FDay.Status == TLoudnessStatus::Measured)) {
        FProgrammes = programmes;
        update();
        return;
    }
    // FPending is reset below as well, so a finished signal that the old job still sends finds no
    // pending result and is ignored in Finished.
    FWorker->Cancel();
    FChannel = channel;
    FMidnight = midnight;
    FSignature = signature;
    FProgrammes = programmes;
    FDay = {};
    FPending.reset();
    if (chunks.isEmpty()) {
        FStatus = u"Nothing recorded on this day"_s;
        FCancel->hide();
        update();
        emit dayShown();
        return;
    }
    if (auto kept = FCache.Load(channel, midnight.date(), signature)) {
        FDay = std::move(*kept);
        FStatus.clear();
        FCancel->hide();
        update();
        emit dayShown();
        return;
    }
    FStatus = u"Measuring the loudness of the day ..."_s;
    FCancel->show();
    // The job holds the shared result and copies of midnight, end and chunks. The worker thread
    // writes the result, and the GUI thread reads it only in Finished.
    auto pending = std::make_shared<TDayLoudness>();
    FPending = pending;
    // The next midnight closes the span, so a whole calendar day is measured.
    const QDateTime end(midnight.date().addDays(1), QTime(0, 0));
    FWorker->Start([pending, midnight, end, chunks](const TLoudnessControl &control) {
        *pending = MeasureDay(midnight, end, chunks, control);
    });
    update();
}

void TLoudnessDayView::Cancel()
{
    FWorker->Cancel();
}

bool TLoudnessDayView::Measuring() const
{
    return FPending != nullptr;
}

void TLoudnessDayView::Finished()
{
    if (!FPending)
        return;
    FDay = std::move(*FPending);
    FPending.reset();
    FCancel->hide();
    switch (FDay.Status) {
    case TLoudnessStatus::Measured:
        FStatus.clear();
        // Measured and NoAudio results are saved under the signature, so the next ShowDay of the
        // same chunks loads them from the cache instead of measuring.
        FCache.Save(FChannel, FMidnight.date(), FSignature, FDay);
        break;
    case TLoudnessStatus::NoAudio:
        FStatus = u"The recordings of this day have no audio"_s;
        FCache.Save(FChannel, FMidnight.date(), FSignature, FDay);
        break;
    case TLoudnessStatus::Cancelled:
        FStatus = u"Cancelled"_s;
        // Asked again, the day is measured again.
        FSignature.clear();
        break;
    case TLoudnessStatus::Failed:
        FStatus = FDay.Error.isEmpty() ? u"Cannot measure the day"_s : FDay.Error;
        FSignature.clear();
        break;
    }
    update();
    emit dayShown();
}

QDateTime TLoudnessDayView::MomentAt(int x) const
{
    // Only a measured day maps clicks; any other status gives an invalid moment, and
    // mouseReleaseEvent then emits nothing.
    if (FDay.Status != TLoudnessStatus::Measured)
        return {};
    return TLoudnessPlot(FDay, FTarget, {}).MomentAt(QRectF(rect()), x);
}

void TLoudnessDayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // While a new measurement runs, the status text with its progress is drawn instead of the
    // plot.
    if (FDay.Status == TLoudnessStatus::Measured && !Measuring()) {
        TLoudnessPlot(FDay, FTarget, FProgrammes, FChannel + u"  "_s + FMidnight.date().toString(u"yyyy/MM/dd"_s))
            .Draw(painter, QRectF(rect()));
        return;
    }
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().windowText().color());
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, FStatus);
}

void TLoudnessDayView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Only a moment on the time axis emits playAt, and it names the channel of the day shown.
    const QDateTime moment = MomentAt(qRound(event->position().x()));
    if (moment.isValid())
        emit playAt(FChannel, moment);
}

void TLoudnessDayView::resizeEvent(QResizeEvent *)
{
    FCancel->adjustSize();
    // Keeps Cancel 8 pixels in from the top-right corner after every resize.
    FCancel->move(width() - FCancel->width() - 8, 8);
}
