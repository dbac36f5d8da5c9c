/*
 * Turns an ancestry into a one-page half-circle chart. layOutFan() goes through the ancestor
 * numbers upwards from 1, works out the radii and angles of each segment, appends it to the page
 * and, for a known person, hands its index and the lines of linesOf() to SegmentWriter. The writer
 * sets the lines in one of three ways, chosen by the segment's shape, and each way ends in add(),
 * which fits a line and appends it. Angles run anticlockwise from the right, while page y grows
 * downwards, hence the negated sines.
 */
#include "drawing/fan_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/pedigree_layout.h"

namespace korvel::drawing {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMargin = 28;
constexpr double kHeaderHeight = 40;
constexpr double kPad = 1.5;
constexpr double kLineFactor = 1.1;
// The middle half disc is this many rings wide.
constexpr double kCentreWeight = 1.3;

const TextStyle kTitleStyle{12, true};
const TextStyle kSubtitleStyle{8, false};

// Loses 1.1 points a generation: 10 for the first, 8.9 for the second, 3.4 for the seventh; from
// the eighth on the floor of 2.5 holds.
double baseSize(int generation) { return std::max(2.5, 10.0 - 1.1 * (generation - 1)); }

struct Line {
  std::string text;
  bool bold;
};

class SegmentWriter {
 public:
  SegmentWriter(TextMeasure& m, Page& page) : m_(m), page_(page) {}

  void write(int owner, const std::vector<Line>& lines, double base) {
    // The segment must already be in the page, since `owner` is its index there. The reference
    // stays good because add() appends to the texts, not to the segments.
    const Segment& s = page_.segments[owner];
    if (s.inner == 0)
      writeCentre(owner, s, lines, base);
    else if (tangential(s))
      writeAcross(owner, s, lines, base);
    else
      writeAlong(owner, s, lines, base);
  }

 private:
  // Compares the width at the middle radius with the depth. In the rings of layOutFan(),
  // generation 4 has 2 * 3.8 * tan(pi/16) = 1.51 ring widths against a depth of 1 and is written
  // across; generation 5 has 2 * 4.8 * tan(pi/32) = 0.95 and is written along. The cap of 1.2
  // keeps the tangent away from its pole at a quarter turn.
  static bool tangential(const Segment& s) {
    const double half = (s.to - s.from) / 2;
    const double depth = s.outer - s.inner;
    return 2 * (s.inner + depth / 2) * std::tan(std::min(half, 1.2)) >= depth;
  }

  double lineHeight(double size) {
    const TextStyle st{size, false};
    return (m_.ascent(st) + m_.descent(st)) * kLineFactor;
  }
  double ascentOf(double size, bool bold) { return m_.ascent({size, bold}); }
  double descentOf(double size, bool bold) { return m_.descent({size, bold}); }

  void add(int owner, std::string_view text, bool bold, double size, double room, Point centre,
           double angle) {
    if (room <= 0) return;
    FittedText fitted = fitShrinking(m_, text, {size, bold}, room, 0.75);
    if (fitted.text.empty()) return;
    Text t;
    t.width = m_.width(fitted.text, fitted.style);
    t.text = std::move(fitted.text);
    t.style = fitted.style;
    t.angle = angle;
    t.owner = owner;
    // `centre` is the middle of the baseline.
    t.origin = {centre.x - std::cos(angle) * t.width / 2, centre.y - std::sin(angle) * t.width / 2};
    page_.texts.push_back(std::move(t));
  }

  // The number of lines and the type size for a block that must be at most
  // `room(size, lines)` thick: as many lines as keep the type at least
  // seven tenths of the ring's size.
  template <typename Fits>
  std::pair<size_t, double> choose(size_t most, double base, Fits sizeFor) {
    // Lines are given up from the end, so the name goes last. With base 8.9 the limit is 6.23: if
    // three lines allow 5 and two allow 7.5, the result is {2, 7.5}. A single line is taken at
    // whatever size, so the callers test for type too small to set.
    for (size_t n = most; n >= 1; --n) {
      const double size = std::min(base, sizeFor(n));
      if (size >= 0.7 * base || n == 1) return {n, size};
    }
    return {1, 0};
  }

  // The half disc of the base person: lines across, above the centre.
  void writeCentre(int owner, const Segment& s, const std::vector<Line>& lines, double base) {
    const double ro = s.outer - kPad;
    auto [n, size] = choose(lines.size(), base, [&](size_t k) {
      return 0.6 * ro / (static_cast<double>(k) * kLineFactor * (m_.ascent({1, true}) + m_.descent({1, true})));
    });
    if (size < 0.5) return;
    const double lh = lineHeight(size);
    const double block = static_cast<double>(n) * lh;
    for (size_t i = 0; i < n; ++i) {
      const double asc = ascentOf(size, lines[i].bold), desc = descentOf(size, lines[i].bold);
      // The last line, i = n - 1, rests its descent on kPad; each earlier one stands lh higher.
      const double baseline = kPad + block - (static_cast<double>(i) + 1) * lh + desc;  // height above the centre
      const double top = baseline + asc;
      if (top >= ro || baseline - desc < kPad) continue;
      // The half disc is narrowest at the top edge of the text, so the chord there sets the room:
      // ro 50 and top 30 give 2 * 40 - 3 = 77.
      const double room = 2 * std::sqrt(ro * ro - top * top) - 2 * kPad;
      add(owner, lines[i].text, lines[i].bold, size, room, {s.centre.x, s.centre.y - baseline}, 0);
    }
  }

  // Lines across the segment (following the ring), the first outermost.
  void writeAcross(int owner, const Segment& s, const std::vector<Line>& lines, double base) {
    const double half = (s.to - s.from) / 2, mid = (s.to + s.from) / 2;
    const double ri = s.inner + kPad, ro = s.outer - kPad;
    const double depth = ro - ri;
    auto [n, size] = choose(lines.size(), base, [&](size_t k) {
      return depth / (static_cast<double>(k) * lineHeight(1));
    });
    if (size < 0.5) return;
    const double lh = lineHeight(size);
    const double block = static_cast<double>(n) * lh;
    const double top = (ri + ro) / 2 + block / 2;
    const double ux = std::cos(mid), uy = -std::sin(mid);  // outward on the page
    // The direction of the ring at `mid`, as a clockwise page angle: 0 at the top of the fan, pi/4
    // for mid = pi/4, where text slopes down to the right.
    const double angle = std::atan2(std::cos(mid), std::sin(mid));
    for (size_t i = 0; i < n; ++i) {
      const double asc = ascentOf(size, lines[i].bold), desc = descentOf(size, lines[i].bold);
      const double rb = top - static_cast<double>(i) * lh - lh + desc;  // baseline radius
      const double outerEdge = rb + asc, innerEdge = rb - desc;
      if (outerEdge >= ro || innerEdge < ri) continue;
      // Straight text in a curved ring has two limits: the outer arc cuts off its upper corners,
      // and the sides close in on its lower ones. Dividing kPad by cos(half) turns padding square
      // to a side into padding along the line.
      const double room = std::min(2 * std::sqrt(ro * ro - outerEdge * outerEdge),
                                   2 * (innerEdge * std::tan(half) - kPad / std::cos(half)));
      add(owner, lines[i].text, lines[i].bold, size, room,
          {s.centre.x + ux * rb, s.centre.y + uy * rb}, angle);
    }
  }

  // Lines along the radius: outwards on the right half, inwards on the
  // left, so that none is upside down.
  void writeAlong(int owner, const Segment& s, const std::vector<Line>& lines, double base) {
    const double half = (s.to - s.from) / 2, mid = (s.to + s.from) / 2;
    const double ri = s.inner + kPad, ro = s.outer - kPad;
    const double depth = ro - ri;
    const double tanHalf = std::tan(half), edgePad = kPad / std::cos(half);
    // The type is as large as lets the block start within the inner two
    // fifths of the ring.
    auto [n, size] = choose(lines.size(), base, [&](size_t k) {
      const double halfBlock = (ri + 0.4 * depth) * tanHalf - edgePad;
      return 2 * halfBlock / (static_cast<double>(k) * lineHeight(1));
    });
    if (size < 0.3) return;
    const bool outward = mid <= kPi / 2;
    const double angle = outward ? -mid : kPi - mid;
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double upx = dy, upy = -dx;  // a quarter turn anticlockwise on the page
    const double ux = std::cos(mid), uy = -std::sin(mid);
    const double lh = lineHeight(size);
    const double block = static_cast<double>(n) * lh;
    for (size_t i = 0; i < n; ++i) {
      const double asc = ascentOf(size, lines[i].bold), desc = descentOf(size, lines[i].bold);
      const double e = block / 2 - static_cast<double>(i) * lh - lh + desc;  // baseline offset
      const double far = std::max(std::abs(e - desc), std::abs(e + asc));
      // The line starts where the wedge is wide enough for its edge farther from the axis, and
      // ends where that edge meets the outer arc. With far 3, edgePad 1.5 and tanHalf 0.1 it
      // starts at radius 45, or at ri if that is larger. If no length is left, add() drops the
      // line.
      const double t0 = std::max(ri, (far + edgePad) / tanHalf);
      if (far >= ro) continue;
      const double t1 = std::sqrt(ro * ro - far * far);
      const double tm = (t0 + t1) / 2;
      add(owner, lines[i].text, lines[i].bold, size, t1 - t0,
          {s.centre.x + ux * tm + upx * e, s.centre.y + uy * tm + upy * e}, angle);
    }
  }

  TextMeasure& m_;
  Page& page_;
};

std::vector<Line> linesOf(const Ancestry& a, uint64_t n) {
  const ChartPerson* p = a.at(n);
  std::vector<Line> lines;
  if (p == nullptr) return lines;
  std::string name = p->name;
  if (a.firstNumber(n) != n) name = "= " + std::to_string(a.firstNumber(n)) + "  " + name;
  lines.push_back({std::move(name), true});
  if (!p->birthDate.empty()) lines.push_back({"b: " + p->birthDate, false});
  if (!p->deathDate.empty()) lines.push_back({"d: " + p->deathDate, false});
  return lines;
}

}  // namespace

// Must agree with the sums in layOutFan(): 6 generations give radius 380 and a size of 816 by 476,
// from which layOutFan() gets 380 back by width and by height.
Point fanPictureSize(int generations) {
  const double radius = 70 + 62.0 * (generations - 1);
  return {2 * radius + 2 * kMargin, radius + 2 * kMargin + kHeaderHeight};
}

Drawing layOutFan(const Ancestry& a, Point size, const FanStyle& style, TextMeasure& m) {
  const int total = a.generations();
  Drawing d;
  const ChartPerson* base = a.at(1);
  d.title = "Fan chart of " + (base ? base->name : std::string());
  Page& page = d.pages.emplace_back();
  page.width = size.x;
  page.height = size.y;

  // Heading.
  double baseline = kMargin + m.ascent(kTitleStyle);
  const std::string subtitle =
      std::to_string(total) + (total == 1 ? " generation" : " generations");
  for (const auto& [text, st] : {std::pair{d.title, kTitleStyle}, std::pair{subtitle, kSubtitleStyle}}) {
    Text t;
    t.text = fitText(m, text, st, size.x - 2 * kMargin);
    t.width = m.width(t.text, st);
    t.origin = {kMargin, baseline};
    t.style = st;
    page.texts.push_back(std::move(t));
    baseline += (m.ascent(st) + m.descent(st)) * 1.2 + m.ascent(kSubtitleStyle);
  }

  const double radius = std::max(
      10.0, std::min(size.x / 2 - kMargin, size.y - 2 * kMargin - kHeaderHeight));
  const Point centre{size.x / 2, kMargin + kHeaderHeight + radius};
  const double ring = radius / (kCentreWeight + total - 1);

  SegmentWriter writer(m, page);
  std::vector<bool> drawn(a.lastNumber() + 1, false);
  // The child of n is n / 2, so rising order settles drawn[n / 2] before n asks for it. A line of
  // ancestors ends at its first segment left out, whoever is known beyond it.
  for (uint64_t n = 1; n <= a.lastNumber(); ++n) {
    const bool known = a.at(n) != nullptr;
    if (n > 1 && !drawn[n / 2]) continue;
    if (!known && !style.emptySegments) continue;
    drawn[n] = true;
    const int g = generationOf(n);
    Segment s;
    s.centre = centre;
    s.number = n;
    s.empty = !known;
    if (g == 1) {
      s.inner = 0;
      s.outer = ring * kCentreWeight;
      s.from = 0;
      s.to = kPi;
    } else {
      // Number 5 is k = 1 of count = 4: it spans pi/2 to 3pi/4, between 2.3 and 3.3 ring widths
      // from the centre.
      const double count = static_cast<double>(uint64_t{1} << (g - 1));
      const double k = static_cast<double>(n - (uint64_t{1} << (g - 1)));
      s.inner = ring * (kCentreWeight + g - 2);
      s.outer = s.inner + ring;
      s.from = kPi - (k + 1) * kPi / count;
      s.to = kPi - k * kPi / count;
    }
    page.segments.push_back(s);
    if (known)
      writer.write(static_cast<int>(page.segments.size()) - 1, linesOf(a, n), baseSize(g));
  }
  return d;
}

}  // namespace korvel::drawing
