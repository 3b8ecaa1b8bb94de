// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How well one colour reads on another, as the contrast ratio of the Web
// Content Accessibility Guidelines: 1 for equal colours, 21 for black on white.

#include <QColor>

namespace kovra {

// The least contrast at which text of the dialogs' size reads well.
inline constexpr double kReadableContrast = 4.5;

double ContrastRatio(const QColor& a, const QColor& b);

// The colour to draw text in on a background: the preferred one where it reads
// well there, else black or white, whichever reads better.
QColor ReadableOn(const QColor& background, const QColor& preferred);

}  // namespace kovra
