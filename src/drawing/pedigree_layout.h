// The pedigree chart laid out: the base person at the left, each person's
// parents to the right (father above, mother below), one box per person.
#pragma once

#include "drawing/ancestry.h"
#include "drawing/drawing.h"
#include "drawing/measure.h"

namespace korvel::drawing {

enum class Paper { kA4, kLetter };
// Portrait width and height in points.
Point paperSize(Paper paper);

// The most generations one page of a paged pedigree holds (the first of
// them is the person a continuation page starts from).
constexpr int kGenerationsPerPage = 5;

struct PedigreeStyle {
  bool emptyBoxes = false;  // draw empty boxes for unknown parents
};

// Pages of the chosen paper, five generations a page at most.  Page 1 holds
// the base person and four generations of ancestors; a person in the last
// column of a page whose ancestors go on is drawn again at the start of a
// page of its own, and its box on the earlier page carries that page's
// number.  Pages are numbered level by level, each level in the order of
// its persons' numbers.
Drawing layOutPedigreePages(const Ancestry& ancestry, Paper paper, const PedigreeStyle& style,
                            TextMeasure& measure);

// All generations on one page as large as they need.
Drawing layOutPedigreePicture(const Ancestry& ancestry, const PedigreeStyle& style,
                              TextMeasure& measure);

// Generation of Ahnentafel number n (1 for number 1, 2 for 2 and 3, ...).
int generationOf(uint64_t n);

}  // namespace korvel::drawing
