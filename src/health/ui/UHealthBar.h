#pragma once
// The gaps and faults of what plays, as strips under the position bar.
#include "UHealth.h"
#include "UMyTrackBar.h"

#include <functional>

// Each fault that overlaps the bar becomes a strip in its colour with its kind and length
// as text; valueAt maps a moment to the bar's value (the session knows how).
QList<TBarStretch> HealthBarStretches(const QList<THealthStretch> &stretches,
                                      const std::function<int(const QDateTime &)> &valueAt);
// "frozen 1:00 from 09:56:00" as the tool tips say it.
QString HealthStretchText(const THealthStretch &stretch);
