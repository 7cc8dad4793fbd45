/*
 * Gives each health kind a fixed colour: Gap, Missing and Stopped share one red, and any kind
 * outside the switch gets a default, invalid QColor.
 */
#include "UHealthColors.h"

QColor HealthColor(THealthKind kind)
{
    switch (kind) {
    case THealthKind::Recorded:
        return {70, 160, 90};
    case THealthKind::Gap:
    case THealthKind::Missing:
    case THealthKind::Stopped:
        return {200, 45, 45};
    case THealthKind::Short:
        return {235, 150, 30};
    case THealthKind::Black:
        return {15, 15, 15};
    case THealthKind::Frozen:
        return {60, 110, 235};
    case THealthKind::Silent:
        return {170, 80, 200};
    }
    return {};
}
