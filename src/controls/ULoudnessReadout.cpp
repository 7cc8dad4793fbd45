/*
 * Shows three loudness figures in a grid of caption and value labels, each value formatted by
 * LoudnessFigure. Every SetValues call restarts a single-shot timer of StaleMs. If no call arrives
 * before it runs out, Clear sets all three back to "--", as it also does at construction.
 */
#include "ULoudnessReadout.h"

#include <QGridLayout>

#include <cmath>

using namespace Qt::StringLiterals;

QString LoudnessFigure(double lufs)
{
    if (std::isnan(lufs))
        return u"--"_s;
    // Below the absolute gate the library reports -inf or a huge negative number.
    if (std::isinf(lufs) || lufs < -70)
        return u"-inf"_s;
    // One decimal place: -23.44 reads "-23.4", and exactly -70 still passes the gate above and
    // reads "-70.0".
    return QString::number(lufs, 'f', 1);
}

TLoudnessReadout::TLoudnessReadout(QWidget *parent)
    : QWidget(parent)
    , FMomentary(new QLabel(this))
    , FShortTerm(new QLabel(this))
    , FIntegrated(new QLabel(this))
{
    setObjectName(u"LoudnessReadout"_s);
    FMomentary->setObjectName(u"lMomentary"_s);
    FShortTerm->setObjectName(u"lShortTerm"_s);
    FIntegrated->setObjectName(u"lIntegrated"_s);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    const QList<std::pair<QString, QLabel *>> rows{{u"M"_s, FMomentary}, {u"S"_s, FShortTerm}, {u"I"_s, FIntegrated}};
    int row = 0;
    for (const auto &[name, value] : rows) {
        auto *caption = new QLabel(name, this);
        caption->setToolTip(row == 0 ? u"Momentary loudness (400 ms), LUFS"_s
                                     : row == 1 ? u"Short-term loudness (3 s), LUFS"_s
                                                : u"Integrated loudness since the last seek, LUFS"_s);
        // The value shares its caption's tool tip, so hovering over either one tells what the row
        // measures.
        value->setToolTip(caption->toolTip());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for "-inf" and "-23.4" alike, so the meters beside do not move.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(u"-88.8"_s) + 2);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    FStale.setSingleShot(true);
    FStale.setInterval(StaleMs);
    connect(&FStale, &QTimer::timeout, this, &TLoudnessReadout::Clear);
    Clear();
}

void TLoudnessReadout::SetValues(double momentary, double shortTerm, double integrated)
{
    FMomentary->setText(LoudnessFigure(momentary));
    FShortTerm->setText(LoudnessFigure(shortTerm));
    FIntegrated->setText(LoudnessFigure(integrated));
    // This restarts a timer that is already running, so the values stay up as long as calls keep
    // coming less than StaleMs apart.
    FStale.start();
}

void TLoudnessReadout::Clear()
{
    FStale.stop();
    for (QLabel *l : {FMomentary, FShortTerm, FIntegrated})
        l->setText(u"--"_s);
}
