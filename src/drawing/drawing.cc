#include "drawing/drawing.h"

#include <cmath>

namespace korvel::drawing {

TextCorners cornersOf(const Text& text, double ascent, double descent) {
  const double dx = std::cos(text.angle), dy = std::sin(text.angle);
  // "Up" from the baseline: the direction turned a quarter anticlockwise on
  // the page.
  const double ux = dy, uy = -dx;
  const Point o = text.origin;
  TextCorners c;
  c.p[0] = {o.x - ux * descent, o.y - uy * descent};
  c.p[1] = {c.p[0].x + dx * text.width, c.p[0].y + dy * text.width};
  c.p[2] = {o.x + dx * text.width + ux * ascent, o.y + dy * text.width + uy * ascent};
  c.p[3] = {o.x + ux * ascent, o.y + uy * ascent};
  return c;
}

}  // namespace korvel::drawing
