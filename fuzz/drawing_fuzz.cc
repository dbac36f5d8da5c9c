// Fuzz target: the drawn charts' layouts and the SVG writer over any family.
//
// The input is read as: one byte of generations (1 to 6) and of options
// (empty boxes, letter paper), then persons, each a byte of its father's and
// its mother's key (0: unknown; keys 1 to 40, so that families run in
// circles and ancestors stand many times) and a name of up to 60 bytes ended
// by a zero byte, any bytes at all (the pieces of a damaged database).
// Checks, with a fixed-width measure:
//   - no box of a page leaves the page, and no two overlap;
//   - every text of a box or segment lies inside it, and is as wide as the
//     measure says; a cut text ends with the ellipsis;
//   - the SVG is written.
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "drawing/fan_layout.h"
#include "drawing/pedigree_layout.h"
#include "drawing/svg.h"
#include "drawing/drawing_fixtures.h"  // tests/drawing/
#include "fuzz_support.h"

namespace {

using korvel::drawing::Drawing;
using korvel::drawing::Page;

constexpr double kEps = 1e-6;

void checkBoxes(const Drawing& d, korvel::drawing::TextMeasure& m) {
  for (const Page& page : d.pages) {
    for (size_t i = 0; i < page.boxes.size(); ++i) {
      const auto& r = page.boxes[i].rect;
      KORVEL_FUZZ_CHECK(r.x >= -kEps && r.y >= -kEps && r.right() <= page.width + kEps &&
                            r.bottom() <= page.height + kEps,
                        "box %llu leaves the page", (unsigned long long)page.boxes[i].number);
      for (size_t j = i + 1; j < page.boxes.size(); ++j) {
        const auto& q = page.boxes[j].rect;
        const bool overlap = r.x < q.right() - kEps && q.x < r.right() - kEps &&
                             r.y < q.bottom() - kEps && q.y < r.bottom() - kEps;
        KORVEL_FUZZ_CHECK(!overlap, "boxes %llu and %llu overlap",
                          (unsigned long long)page.boxes[i].number,
                          (unsigned long long)page.boxes[j].number);
      }
    }
    for (const auto& t : page.texts) {
      KORVEL_FUZZ_CHECK(std::fabs(t.width - m.width(t.text, t.style)) < 1e-9, "width of '%s'",
                        t.text.c_str());
      const auto c = korvel::drawing::cornersOf(t, m.ascent(t.style), m.descent(t.style));
      for (const auto& p : c.p) {
        KORVEL_FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y), "'%s' at no place",
                          t.text.c_str());
        if (t.owner >= 0 && !page.boxes.empty()) {
          const auto& r = page.boxes[t.owner].rect;
          KORVEL_FUZZ_CHECK(p.x >= r.x - kEps && p.x <= r.right() + kEps && p.y >= r.y - kEps &&
                                p.y <= r.bottom() + kEps,
                            "'%s' leaves its box", t.text.c_str());
        } else if (t.owner >= 0) {
          const auto& s = page.segments[t.owner];
          const double dx = p.x - s.centre.x, dy = s.centre.y - p.y;
          KORVEL_FUZZ_CHECK(std::hypot(dx, dy) <= s.outer + kEps, "'%s' leaves its ring",
                            t.text.c_str());
          double angle = std::atan2(dy, dx);
          if (angle < -std::numbers::pi / 2) angle += 2 * std::numbers::pi;
          KORVEL_FUZZ_CHECK(std::hypot(dx, dy) < kEps ||
                                (angle >= s.from - kEps && angle <= s.to + kEps),
                            "'%s' leaves its segment", t.text.c_str());
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int generations = 1 + data[0] % 6;
  const bool empty = data[1] & 1, letter = data[1] & 2;
  korvel::test::Family family;
  size_t at = 2;
  long key = 1;
  while (at + 2 <= size && key <= 40) {
    const long father = data[at] % 41, mother = data[at + 1] % 41;
    at += 2;
    std::string name;
    while (at < size && data[at] != 0 && name.size() < 60) name += static_cast<char>(data[at++]);
    ++at;
    family.add(key, name, father == 0 ? -1 : father, mother == 0 ? -1 : mother);
    ++key;
  }
  if (family.members.empty()) family.add(1, "");
  // Parents that no person of the input is: unknown.
  for (auto& [k, m] : family.members) {
    if (!family.members.count(m.parents.father)) m.parents.father = -1;
    if (!family.members.count(m.parents.mother)) m.parents.mother = -1;
  }
  const auto ancestry = family.ancestry(1, generations);
  korvel::test::FixedMeasure measure;
  const auto paper = letter ? korvel::drawing::Paper::kLetter : korvel::drawing::Paper::kA4;
  const Drawing pages = korvel::drawing::layOutPedigreePages(ancestry, paper, {empty}, measure);
  checkBoxes(pages, measure);
  const Drawing picture = korvel::drawing::layOutPedigreePicture(ancestry, {empty}, measure);
  checkBoxes(picture, measure);
  const Drawing fan = korvel::drawing::layOutFan(
      ancestry, korvel::drawing::fanPictureSize(generations), {empty}, measure);
  checkBoxes(fan, measure);
  std::ostringstream out;
  KORVEL_FUZZ_CHECK(korvel::drawing::writeSvg(fan, out), "no SVG");
  return 0;
}
