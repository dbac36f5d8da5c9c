// Writes one page of a laid-out chart as SVG, with every text a text
// element (so that a browser can search and copy the names), in the
// measure's font.
#pragma once

#include <ostream>

#include "drawing/drawing.h"

namespace korvel::drawing {

bool writeSvg(const Drawing& drawing, std::ostream& out);

}  // namespace korvel::drawing
