#pragma once

#include <QColor>
#include <QIcon>

namespace kit {

// Icons drawn as lines at whatever size and pixel ratio they are asked for,
// so they stay sharp on screens scaled 1.5× or 2×.
enum class VectorGlyph { ArrowLeft, ArrowRight, Calendar };
QIcon VectorIcon(VectorGlyph glyph, const QColor& color);

} // namespace kit
