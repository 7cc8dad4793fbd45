#pragma once
// Contrast of two colours as the web accessibility guidelines measure it (1:1 to 21:1),
// and the colours a cue is drawn in so that it keeps a given contrast whatever the style.
#include <QColor>

double RelativeLuminance(const QColor &colour);
double ContrastRatio(const QColor &a, const QColor &b);
// The background moved toward black or white, away from the text, until the text on it
// reaches the ratio (unchanged when it already does).
QColor BackgroundFor(const QColor &text, const QColor &background, double ratio);
// The text blended toward the background as far as it can go while still reaching the
// ratio on it: the greyed text of a row that is past (unchanged when the text itself does
// not reach the ratio).
QColor GreyedText(const QColor &text, const QColor &background, double ratio);
