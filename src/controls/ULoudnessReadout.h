#pragma once
// TLoudnessReadout: the main picture's loudness beside the level meters: momentary,
// short-term and integrated since the last reset (a seek, a new source), in LUFS. Reads
// "--" while nothing plays or the source has no audio: the values stop coming then, and
// the readout clears itself when none came for a while.
#include <QLabel>
#include <QTimer>
#include <QWidget>

// "-23.4", "-inf" below the gate, "--" for no value.
QString LoudnessFigure(double lufs);

class TLoudnessReadout : public QWidget {
    Q_OBJECT
public:
    // How long the last values stay without a new one.
    static constexpr int StaleMs = 1000;
    explicit TLoudnessReadout(QWidget *parent = nullptr);

    QString MomentaryText() const { return FMomentary->text(); }
    QString ShortTermText() const { return FShortTerm->text(); }
    QString IntegratedText() const { return FIntegrated->text(); }

public slots:
    // The player's values (TPlayerSession::loudness).
    void SetValues(double momentary, double shortTerm, double integrated);
    // Nothing plays (a stop, a PIP swap before the new picture's values arrive).
    void Clear();

private:
    QLabel *FMomentary;
    QLabel *FShortTerm;
    QLabel *FIntegrated;
    QTimer FStale;
};
