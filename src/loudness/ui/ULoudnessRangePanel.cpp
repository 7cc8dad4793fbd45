/*
 * Measures the loudness of a marked range in the background and shows the integrated loudness,
 * loudness range and true peak in one row, next to a button, a progress bar and Cancel. SetRange
 * stores the chunks, offset and length and cancels any running job. Measure hands copies of them
 * to a MeasureRange job on the TLoudnessWorker. The worker's finished signal copies the shared
 * result into FResult, and ShowResult writes the text and emits measured.
 */
#include "ULoudnessRangePanel.h"
#include "ULoudnessWorker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString Figure(double v, int decimals = 1)
{
    // NaN shows as "--" (no value); infinity or anything below the -70 gate shows as "-inf";
    // otherwise one decimal is kept, so -23.04 shows as "-23.0".
    if (std::isnan(v))
        return u"--"_s;
    if (std::isinf(v) || v < -70)
        return u"-inf"_s;
    return QString::number(v, 'f', decimals);
}

} // namespace

TLoudnessRangePanel::TLoudnessRangePanel(QWidget *parent)
    : QWidget(parent)
    , FText(new QLabel(this))
    , FBar(new QProgressBar(this))
    , FMeasure(new QPushButton(u"&Loudness"_s, this))
    , FCancel(new QPushButton(u"Cancel"_s, this))
    , FWorker(new TLoudnessWorker(this))
{
    setObjectName(u"LoudnessRange"_s);
    FText->setObjectName(u"lLoudness"_s);
    FBar->setObjectName(u"pbLoudness"_s);
    FMeasure->setObjectName(u"bLoudness"_s);
    FCancel->setObjectName(u"bLoudnessCancel"_s);
    FMeasure->setToolTip(u"Integrated loudness, loudness range and true peak of the marks (EBU R128)"_s);
    FBar->setRange(0, 100);
    FBar->setTextVisible(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(FMeasure);
    row->addWidget(FText, 1);
    row->addWidget(FBar, 1);
    row->addWidget(FCancel);
    FBar->hide();
    FCancel->hide();
    connect(FMeasure, &QPushButton::clicked, this, &TLoudnessRangePanel::Measure);
    connect(FCancel, &QPushButton::clicked, this, &TLoudnessRangePanel::Cancel);
    // The panel starts with its button disabled and the text "No marks".
    SetRange({}, 0, 0);
}

void TLoudnessRangePanel::SetRange(const QStringList &chunks, double offsetSeconds, double lengthSeconds)
{
    FWorker->Cancel();
    FChunks = chunks;
    FOffset = offsetSeconds;
    FLength = lengthSeconds;
    FResult = {};
    // The button needs chunks and a positive length; Measure checks the same, because it can also
    // be called directly.
    FMeasure->setEnabled(!chunks.isEmpty() && lengthSeconds > 0);
    FText->setText(chunks.isEmpty() ? u"No marks"_s : QString());
    FBar->hide();
    FCancel->hide();
}

void TLoudnessRangePanel::Measure()
{
    if (FChunks.isEmpty() || FLength <= 0)
        return;
    FResult = {};
    FBar->setValue(0);
    FBar->show();
    FCancel->show();
    FMeasure->setEnabled(false);
    FText->setText(u"Measuring ..."_s);
    // The job gets copies, so the worker thread never reads fields that SetRange may change while
    // it runs.
    const QStringList chunks = FChunks;
    const double offset = FOffset, length = FLength;
    auto result = std::make_shared<TRangeLoudness>();
    // Each Measure connects new lambdas, each holding its own result, so older connections are
    // removed first; otherwise one finished would run every earlier lambda.
    FWorker->disconnect(this, nullptr);
    connect(FWorker, &TLoudnessWorker::progress, this, [this](double f) { FBar->setValue(int(f * 100)); });
    connect(FWorker, &TLoudnessWorker::finished, this, [this, result] {
        FResult = *result;
        ShowResult();
    });
    FWorker->Start([chunks, offset, length, result](const TLoudnessControl &control) {
        *result = MeasureRange(chunks, offset, length, control);
    });
}

void TLoudnessRangePanel::Cancel()
{
    FWorker->Cancel();
}

QString TLoudnessRangePanel::ResultText() const
{
    // Empty before any measurement, "Measuring ..." during one, and the result or status text
    // after it.
    return FText->text();
}

void TLoudnessRangePanel::ShowResult()
{
    FBar->hide();
    FCancel->hide();
    // Re-enables the button on chunks alone; the length was already checked when the measurement
    // started.
    FMeasure->setEnabled(!FChunks.isEmpty());
    switch (FResult.Status) {
    case TLoudnessStatus::Measured:
        // For example "I -23.0 LUFS   LRA 7.5 LU   TP -1.2 dBTP"; the unit follows the target's
        // standard.
        FText->setText(u"I %1 %2   LRA %3 LU   TP %4 dBTP"_s.arg(Figure(FResult.Integrated), FTarget.Unit(),
                                                                 Figure(FResult.Range), Figure(FResult.TruePeak)));
        break;
    case TLoudnessStatus::Cancelled:
        FText->setText(u"Cancelled"_s);
        break;
    case TLoudnessStatus::NoAudio:
        FText->setText(u"No audio"_s);
        break;
    case TLoudnessStatus::Failed:
        FText->setText(FResult.Error.isEmpty() ? u"Cannot measure"_s : FResult.Error);
        break;
    }
    emit measured();
}
