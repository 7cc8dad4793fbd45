#pragma once
// The colours of recording health, the same on the position bar and in the day window.
#include "UHealth.h"

#include <QColor>

QColor HealthColor(THealthKind kind);
