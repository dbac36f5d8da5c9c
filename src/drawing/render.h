// Draws a laid-out chart with cairo and pango: a PDF of all its pages, or a
// PNG of one page.
#pragma once

#include <ostream>

#include "drawing/drawing.h"

namespace korvel::drawing {

// Writes the PDF; false when cairo reports a failure (or the stream did).
bool renderPdf(const Drawing& drawing, std::ostream& out);

// Writes page `page` as a PNG at `scale` pixels per point, made smaller
// when the picture would be more than 16,000 pixels on a side.
bool renderPng(const Drawing& drawing, std::ostream& out, double scale = 2.0);

}  // namespace korvel::drawing
