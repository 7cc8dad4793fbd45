/*
 * Computes relative luminance and contrast ratio from sRGB channels, and adjusts a pair of colours
 * toward a target ratio. BackgroundFor and GreyedText both blend linearly between two colours.
 * Each lets Furthest bisect for the largest blend share that still passes its ratio test.
 */
#include "UContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Channel(double value)
{
    // Linearises one sRGB channel in [0, 1]. Values up to 0.04045 are divided by 12.92; larger
    // ones follow the 2.4 power curve.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

QColor Blend(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// The largest share t in [0, 1] for which good(t) still holds, good(0) being true.
template <typename TGood>
double Furthest(TGood good)
{
    double low = 0, high = 1;
    if (good(high))
        return high;
    // Twenty halvings narrow the interval to 2^-20, about one millionth. low only ever takes
    // values for which good held.
    for (int i = 0; i < 20; ++i) {
        const double mid = (low + high) / 2;
        (good(mid) ? low : high) = mid;
    }
    return low;
}

} // namespace

double RelativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF())
        + 0.0722 * Channel(rgb.blueF());
}

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 offsets keep the ratio finite for black. White on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor BackgroundFor(const QColor &text, const QColor &background, double ratio)
{
    if (ContrastRatio(text, background) >= ratio)
        return background;
    // The background is moved toward black when the text's luminance is above 0.18, and toward
    // white otherwise.
    const QColor away = RelativeLuminance(text) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Move only as far as needed, so the style's hue stays recognisable.
    const double t = 1 - Furthest([&](double s) {
        // s is the share of the original background that is kept. The furthest s that still
        // reaches the ratio gives t = 1 - s, the least blend toward black or white.
        return ContrastRatio(text, Blend(background, away, 1 - s)) >= ratio;
    });
    return Blend(background, away, t);
}

QColor GreyedText(const QColor &text, const QColor &background, double ratio)
{
    // Text whose contrast is already below the ratio is returned unchanged.
    if (ContrastRatio(text, background) < ratio)
        return text;
    const double t = Furthest([&](double s) {
        return ContrastRatio(Blend(text, background, s), background) >= ratio;
    });
    return Blend(text, background, t);
}
