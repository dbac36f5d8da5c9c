// A chart laid out for drawing: pages of boxes, ring segments, lines and
// texts, in points (1/72 inch), x to the right and y down from the page's
// top left corner.  The layout (pedigree_layout.h, fan_layout.h) makes it;
// the renderers (render.h, svg.h) draw it as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/measure.h"

namespace korvel::drawing {

struct Point {
  double x = 0, y = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
};

// A person's box of a pedigree chart; an empty box is one to fill in by
// hand; a continuation tab names the page that a line goes on to.
struct Box {
  enum class Kind { kPerson, kEmpty, kContinuation };
  Rect rect;
  Kind kind = Kind::kPerson;
  uint64_t number = 0;  // Ahnentafel number (the continued person's for a tab)
};

// A segment of a fan chart's ring, between two radii and two angles
// (radians, counter-clockwise from the right, as on paper with y up: the
// half circle runs from pi on the left to 0 on the right).
struct Segment {
  Point centre;
  double inner = 0, outer = 0;
  double from = 0, to = 0;  // from < to
  bool empty = false;
  uint64_t number = 0;
};

struct Polyline {
  std::vector<Point> points;
};

// One line of text: it starts at `origin` on its baseline and runs in the
// direction `angle` (radians, clockwise from the x axis, as y runs down).
struct Text {
  std::string text;
  Point origin;
  double angle = 0;
  TextStyle style;
  double width = 0;     // as measured when it was laid out
  bool muted = false;   // numbers and marks, drawn in grey
  int owner = -1;       // index of the box or segment that holds it; -1 the page
};

struct Page {
  double width = 0, height = 0;
  std::vector<Box> boxes;
  std::vector<Segment> segments;
  std::vector<Polyline> lines;
  std::vector<Text> texts;
};

struct Drawing {
  std::string title;  // the document's title
  std::vector<Page> pages;
};

// The four corners of a text's ink box (ascent above, descent below the
// baseline), for the checks that a text stays inside its box.
struct TextCorners {
  Point p[4];
};
TextCorners cornersOf(const Text& text, double ascent, double descent);

}  // namespace korvel::drawing
