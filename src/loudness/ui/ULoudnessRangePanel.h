#pragma once
// The loudness of the marked range, for the Extract dialog: integrated loudness, loudness
// range and true peak of the marks, measured from the chunks in the background with a
// progress bar and a Cancel button.
#include "ULoudnessMeasure.h"
#include "ULoudnessTarget.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TLoudnessWorker;

class TLoudnessRangePanel : public QWidget {
    Q_OBJECT
public:
    explicit TLoudnessRangePanel(QWidget *parent = nullptr);

    void SetTarget(const TLoudnessTarget &target) { FTarget = target; }
    // The marks: the joined chunks, the seconds into them where the range starts and its
    // length. An empty list disables the panel.
    void SetRange(const QStringList &chunks, double offsetSeconds, double lengthSeconds);
    // Starts measuring (the Measure button does the same).
    void Measure();
    void Cancel();
    QString ResultText() const;
    const TRangeLoudness &Result() const { return FResult; }

signals:
    void measured();

private:
    void ShowResult();

    TLoudnessTarget FTarget;
    QStringList FChunks;
    double FOffset = 0;
    double FLength = 0;
    TRangeLoudness FResult;
    QLabel *FText;
    QProgressBar *FBar;
    QPushButton *FMeasure;
    QPushButton *FCancel;
    TLoudnessWorker *FWorker;
};
