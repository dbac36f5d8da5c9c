// The fan chart laid out: the base person in the middle of a half circle,
// each generation a ring around it, each ancestor a segment of its ring;
// the father's side to the left, the mother's to the right.
#pragma once

#include "drawing/ancestry.h"
#include "drawing/drawing.h"
#include "drawing/measure.h"

namespace korvel::drawing {

constexpr int kFanDefaultGenerations = 6;
constexpr int kFanMaxGenerations = 10;

struct FanStyle {
  bool emptySegments = false;  // draw the segments of unknown ancestors
};

// One page of the given size (a landscape sheet for a PDF).
Drawing layOutFan(const Ancestry& ancestry, Point pageSize, const FanStyle& style,
                  TextMeasure& measure);

// The size of a fan picture that gives every ring room for its names.
Point fanPictureSize(int generations);

}  // namespace korvel::drawing
