/*
 * Derives a fan segment's fill and edge width from its number and shape alone.
 */
#include "drawing/colours.h"

#include <bit>

namespace korvel::drawing {

Colour segmentFill(const Segment& s) {
  if (s.empty) return kEmptyFill;
  if (s.number <= 1) return {0.90, 0.90, 0.88};
  // Number 6 is binary 110: width 3, and 6 >> 1 = 3 has its low bit set, the mother's side.
  // Numbers up to 1 have returned already, so the shift is not negative.
  const int generation = std::bit_width(s.number);
  // The second bit from the top says which parent's side: 0 the father's.
  const bool mothers = (s.number >> (generation - 2)) & 1;
  const double pale = 0.55 + 0.045 * (generation > 10 ? 10 : generation);
  const double lift = (s.number & 1) ? 0.03 : 0;  // neighbours told apart
  const Colour side = mothers ? Colour{0.93, 0.60, 0.58} : Colour{0.58, 0.72, 0.93};
  auto mix = [&](double c) {
    const double v = c + (1 - c) * (pale - 0.55) * 1.6 + lift;
    return v > 1 ? 1 : v;
  };
  return {mix(side.r), mix(side.g), mix(side.b)};
}

double segmentEdgeWidth(const Segment& s) {
  const double base = s.empty ? 0.4 : 0.7;
  // Outer radius times angle is the arc's length.
  const double narrow = 0.12 * s.outer * (s.to - s.from);
  return narrow < base ? narrow : base;
}

}  // namespace korvel::drawing
