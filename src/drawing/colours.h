// The colours of the charts, shared by the cairo renderer and the SVG
// writer.
#pragma once

#include <cstdint>

#include "drawing/drawing.h"

namespace korvel::drawing {

struct Colour {
  double r, g, b;
};

inline constexpr Colour kInk{0.10, 0.10, 0.10};
inline constexpr Colour kMutedInk{0.42, 0.42, 0.42};
inline constexpr Colour kLineInk{0.35, 0.35, 0.35};
inline constexpr Colour kPersonFill{0.97, 0.96, 0.92};
inline constexpr Colour kEmptyFill{1, 1, 1};
inline constexpr Colour kTabFill{0.88, 0.88, 0.88};
inline constexpr Colour kBoxEdge{0.25, 0.25, 0.25};

// A fan segment's fill: the father's side blue, the mother's red, paler
// ring by ring; the base person in grey; unknown ancestors white.
Colour segmentFill(const Segment& segment);
// The width of the line round a segment: thinner where segments are narrow.
double segmentEdgeWidth(const Segment& segment);

}  // namespace korvel::drawing
