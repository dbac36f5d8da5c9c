// The pedigree and fan layouts, checked without drawing: boxes of a page
// never overlap, every text stays inside its box or segment, the pages hold
// the persons they should, collapse and unknown parents are shown.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "drawing/fan_layout.h"
#include "drawing/pango_measure.h"
#include "drawing/pedigree_layout.h"
#include "drawing_fixtures.h"

namespace korvel::test {
namespace {

using drawing::Box;
using drawing::Drawing;
using drawing::Page;
using drawing::Paper;
using drawing::Text;

// Slack for rounding in sums of coordinates, far below anything visible on a page.
constexpr double kEps = 1e-6;

// Boxes overlap when they share ground on both axes. Edges that merely touch do not count: with
// one box ending at x = 10 and the next starting there, 10 < 10 - kEps is false.
bool overlap(const drawing::Rect& a, const drawing::Rect& b) {
  return a.x < b.right() - kEps && b.x < a.right() - kEps && a.y < b.bottom() - kEps &&
         b.y < a.bottom() - kEps;
}

// Each failure names the page and what is wrong.
void expectBoxesSound(const Drawing& d, drawing::TextMeasure& m) {
  // The measure must be the one the drawing was laid out with, since the stored widths are
  // compared with it too.
  for (size_t p = 0; p < d.pages.size(); ++p) {
    const Page& page = d.pages[p];
    for (size_t i = 0; i < page.boxes.size(); ++i) {
      const auto& r = page.boxes[i].rect;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= page.width && r.bottom() <= page.height)
          << "page " << p + 1 << " box " << page.boxes[i].number << " leaves the page";
      for (size_t j = i + 1; j < page.boxes.size(); ++j)
        EXPECT_FALSE(overlap(r, page.boxes[j].rect))
            << "page " << p + 1 << ": boxes " << page.boxes[i].number << " and "
            << page.boxes[j].number << " overlap";
    }
    for (const Text& t : page.texts) {
      // Corners taken with ascent and descent cover the full height of the line, not just its
      // baseline.
      const auto c = drawing::cornersOf(t, m.ascent(t.style), m.descent(t.style));
      drawing::Rect r{0, 0, page.width, page.height};
      // An owner is an index into the boxes of the same page. A negative one marks a text of the
      // page itself, such as the title, which need only stay on the paper.
      if (t.owner >= 0) r = page.boxes[t.owner].rect;
      for (const auto& pt : c.p)
        EXPECT_TRUE(pt.x >= r.x - kEps && pt.x <= r.right() + kEps && pt.y >= r.y - kEps &&
                    pt.y <= r.bottom() + kEps)
            << "page " << p + 1 << ": \"" << t.text << "\" leaves its box";
      EXPECT_NEAR(t.width, m.width(t.text, t.style), 1e-9) << t.text;
    }
  }
}

// Keeps the order in which the layout added the texts; the tests rely on it when they take the
// first as the number and a later one as the name.
std::vector<std::string> textsOf(const Page& page, int owner) {
  std::vector<std::string> out;
  for (const Text& t : page.texts)
    if (t.owner == owner) out.push_back(t.text);
  return out;
}

// The kind is needed because one number can stand on a page twice: 16 on the first page of a long
// chart has a person box and a continuation tab. Returns -1 when there is none.
int boxOf(const Page& page, uint64_t number, Box::Kind kind = Box::Kind::kPerson) {
  for (size_t i = 0; i < page.boxes.size(); ++i)
    if (page.boxes[i].number == number && page.boxes[i].kind == kind) return static_cast<int>(i);
  return -1;
}

TEST(Ancestry, NumbersFatherTwiceMotherTwicePlusOneUnknownLeftOut) {
  Family f;
  f.add(1, "CHILD, Ann", 2, 3);
  f.add(2, "FATHER, Tom", -1, 5);
  f.add(3, "MOTHER, Eve");
  f.add(5, "GRANDMOTHER, Liz");
  const auto a = f.ancestry(1, 4);
  // Four generations end at number 2^4 - 1 = 15, whether or not anyone is known that far back.
  EXPECT_EQ(a.lastNumber(), 15u);
  EXPECT_EQ(a.at(1)->name, "CHILD, Ann");
  EXPECT_EQ(a.at(2)->name, "FATHER, Tom");
  EXPECT_EQ(a.at(3)->name, "MOTHER, Eve");
  EXPECT_EQ(a.at(4), nullptr);
  EXPECT_EQ(a.at(5)->name, "GRANDMOTHER, Liz");
  EXPECT_EQ(a.knownCount(), 4u);
  // Number 2 has only a mother, at 2 * 2 + 1 = 5; one known parent is enough.
  EXPECT_TRUE(a.hasKnownParent(2));
  EXPECT_FALSE(a.hasKnownParent(3));
}

TEST(Ancestry, CollapseKeepsEveryAppearanceAndNamesTheFirst) {
  // 2 and 3 are children of one couple (10, 11): the couple stands at 4/5
  // and again at 6/7, their parents at 8..11 and 12..15.
  Family f;
  f.add(1, "BASE, Ann", 2, 3);
  f.add(2, "SON, Tom", 10, 11);
  f.add(3, "DAUGHTER, Eve", 10, 11);
  f.add(10, "GRANDFATHER, Bill", 20);
  f.add(11, "GRANDMOTHER, Liz");
  f.add(20, "GREAT, Old");
  const auto a = f.ancestry(1, 4);
  EXPECT_EQ(a.at(6)->name, "GRANDFATHER, Bill");
  EXPECT_EQ(a.firstNumber(4), 4u);
  EXPECT_EQ(a.firstNumber(6), 4u);
  EXPECT_EQ(a.firstNumber(7), 5u);
  // Key 20 is the father of key 10, who stands at 4 and 6, so he gets 2 * 4 = 8 and 2 * 6 = 12,
  // and the lower number is the first.
  EXPECT_EQ(a.firstNumber(12), 8u);
  // Six people (keys 1, 2, 3, 10, 11, 20) fill nine numbers: 1 to 8 and 12, since 10, 11 and 20
  // each appear twice.
  EXPECT_EQ(a.distinctCount(), 6u);
  EXPECT_EQ(a.knownCount(), 9u);
}

// Room for 83.9 points is room for 13 characters of 6, so 12 and the ellipsis remain. At 48 it is
// 8, "HARROW," and the ellipsis, and the comma is then dropped. The measure counts a combining
// mark as a character: 24 points hold M, U, its mark and the ellipsis, while 18 would part U from
// its mark, so U goes as well. Below 6 points not even the ellipsis fits and the result is empty.
TEST(FitText, CutsWholeCharactersWithAnEllipsis) {
  FixedMeasure m;
  const drawing::TextStyle s{10, false};  // 6 points a character
  struct Case {
    const char* text;
    double room;
    const char* expected;
  } cases[] = {
      {"HARROW, Thomas", 84, "HARROW, Thomas"},   // exactly 14 characters
      {"HARROW, Thomas", 83.9, "HARROW, Thom\xE2\x80\xA6"},
      {"HARROW, Thomas", 48, "HARROW\xE2\x80\xA6"},  // the comma before the cut goes
      {"MÜLLER, Jörg", 30, "MÜLL\xE2\x80\xA6"},     // two-byte letters kept whole
      {"MU\u0308LLER", 24, "MU\u0308\xE2\x80\xA6"},  // a letter with its combining mark
      {"MU\u0308LLER", 18, "M\xE2\x80\xA6"},        // is cut whole or not at all
      {"HARROW", 6, "\xE2\x80\xA6"},
      {"HARROW", 5, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string fitted = drawing::fitText(m, c.text, s, c.room);
    EXPECT_EQ(fitted, c.expected) << c.text << " in " << c.room;
    EXPECT_LE(m.width(fitted, s), c.room);
  }
}

TEST(FitText, ShrinksTheTypeBeforeCutting) {
  FixedMeasure m;
  const drawing::TextStyle s{10, true};  // 7 points a character
  // 14 characters: 98 points at full size.
  auto whole = drawing::fitShrinking(m, "HARROW, Thomas", s, 98, 0.8);
  EXPECT_EQ(whole.text, "HARROW, Thomas");
  EXPECT_EQ(whole.style.size, 10);
  // The text is 14 * 0.7 = 9.8 times the type size wide, so it fits 84 points at about 8.57. That
  // is above the floor of 0.8 * 10 = 8, and nothing needs cutting.
  auto smaller = drawing::fitShrinking(m, "HARROW, Thomas", s, 84, 0.8);
  EXPECT_EQ(smaller.text, "HARROW, Thomas");
  EXPECT_LT(smaller.style.size, 10);
  EXPECT_GE(smaller.style.size, 8);
  EXPECT_LE(m.width(smaller.text, smaller.style), 84);
  EXPECT_TRUE(smaller.style.bold);
  // At the floor of 8 a character takes 5.6 points. Ten make 56 and eleven 61.6, so 60 points hold
  // nine characters and the ellipsis.
  auto cut = drawing::fitShrinking(m, "HARROW, Thomas", s, 60, 0.8);
  EXPECT_EQ(cut.style.size, 8);
  EXPECT_EQ(cut.text, "HARROW, T\xE2\x80\xA6");
}

// Pages for many shapes of chart: sound boxes and texts everywhere.
TEST(PedigreeLayout, BoxesNeverOverlapAndTextsStayInside) {
  FixedMeasure fixed;
  drawing::PangoMeasure pango;
  // Page one holds generations 1 to 5 and the next tier 5 to 9, so 5 and 6, and 9 and 10, lie on
  // either side of the points where another tier of pages begins.
  for (int generations : {1, 2, 5, 6, 9, 10}) {
    const Family f = fullFamily(generations);
    const auto a = f.ancestry(1, generations);
    for (Paper paper : {Paper::kA4, Paper::kLetter}) {
      for (bool empty : {false, true}) {
        SCOPED_TRACE(::testing::Message() << generations << " generations, paper "
                                          << static_cast<int>(paper) << ", empty " << empty);
        expectBoxesSound(drawing::layOutPedigreePages(a, paper, {empty}, fixed), fixed);
      }
    }
    // The fixed measure gives the same widths on any machine; pango adds the uneven ones of a real
    // font, where a text may be wider than its count of letters suggests.
    SCOPED_TRACE(::testing::Message() << generations << " generations with pango");
    expectBoxesSound(drawing::layOutPedigreePages(a, Paper::kA4, {}, pango), pango);
    expectBoxesSound(drawing::layOutPedigreePicture(a, {}, pango), pango);
  }
}

TEST(PedigreeLayout, TenGenerationsGoOnToPagesOfFiveGenerations) {
  FixedMeasure m;
  const auto a = fullFamily(10).ancestry(1, 10);
  const Drawing d = drawing::layOutPedigreePages(a, Paper::kA4, {}, m);
  // Page 1: generations 1-5; a page for each of the 16 in generation 5
  // (generations 5-9); one for each of the 256 in generation 9 (9-10).
  ASSERT_EQ(d.pages.size(), 1u + 16u + 256u);
  // Only person boxes are gathered, because the continuation tabs on this page repeat the numbers
  // 16 to 31.
  std::set<uint64_t> onPage1;
  for (const Box& b : d.pages[0].boxes)
    if (b.kind == Box::Kind::kPerson) onPage1.insert(b.number);
  EXPECT_EQ(onPage1.size(), 31u);
  EXPECT_EQ(*onPage1.begin(), 1u);
  EXPECT_EQ(*onPage1.rbegin(), 31u);
  // Number 16 goes on to page 2, 31 to page 17, and page 2 starts with 16.
  const int tab16 = boxOf(d.pages[0], 16, Box::Kind::kContinuation);
  // Checked before use, as the index is handed on to textsOf.
  ASSERT_GE(tab16, 0);
  EXPECT_EQ(textsOf(d.pages[0], tab16), std::vector<std::string>{"p. 2"});
  // The second tier runs in order of number from page 2, so n is on page 2 + (n - 16): 31 gives
  // 17, which is index 16 here. The third tier starts after those 16 pages, at page 18.
  const int tab31 = boxOf(d.pages[0], 31, Box::Kind::kContinuation);
  EXPECT_EQ(textsOf(d.pages[0], tab31), std::vector<std::string>{"p. 17"});
  EXPECT_EQ(d.pages[1].boxes[0].number, 16u);
  EXPECT_EQ(d.pages[16].boxes[0].number, 31u);
  // Page 18 continues 256 (generation 9, the top of page 2).
  EXPECT_EQ(d.pages[17].boxes[0].number, 256u);
  EXPECT_EQ(textsOf(d.pages[1], boxOf(d.pages[1], 256, Box::Kind::kContinuation)),
            std::vector<std::string>{"p. 18"});
  // Every ancestor is drawn; only the first persons of the continuation
  // pages twice.
  std::map<uint64_t, int> times;
  for (const Page& page : d.pages)
    for (const Box& b : page.boxes)
      if (b.kind == Box::Kind::kPerson) ++times[b.number];
  // Ten full generations hold 2^10 - 1 = 1023 people.
  EXPECT_EQ(times.size(), 1023u);
  for (const auto& [n, count] : times) {
    const int g = drawing::generationOf(n);
    // Generations 5 and 9 close one page and open the next, hence two boxes for each of their
    // people.
    EXPECT_EQ(count, g == 5 || g == 9 ? 2 : 1) << n;
  }
  // The first page says who and how many generations; later pages where
  // they come from.
  EXPECT_EQ(d.pages[0].texts[0].text, "Pedigree chart of SURNAME1, Given1");
  EXPECT_EQ(d.pages[0].texts[1].text, "10 generations, page 1 of 273");
  EXPECT_EQ(d.pages[1].texts[1].text, "continued from page 1: no. 16 SURNAME16, Given16");
  EXPECT_EQ(d.pages[17].texts[1].text, "continued from page 2: no. 256 SURNAME256, Given256");
}

TEST(PedigreeLayout, PersonBoxHoldsNumberNameBirthAndDeath) {
  FixedMeasure m;
  Family f;
  f.add(1, "HARROW, Thomas Edward", 2);
  f.add(2, "HARROW, Edward James Alexander Montgomery Fitzwilliam Bartholomew Smythe-Carrington");
  // An empty date must take its line away instead of leaving a bare "d:", so the father has three
  // texts where the child has four.
  f.members[2].person.deathDate.clear();
  const auto a = f.ancestry(1, 3);
  const Drawing d = drawing::layOutPedigreePages(a, Paper::kA4, {}, m);
  ASSERT_EQ(d.pages.size(), 1u);
  const Page& page = d.pages[0];
  EXPECT_EQ(page.boxes.size(), 2u);  // the unknown mother has no box
  const auto base = textsOf(page, boxOf(page, 1));
  ASSERT_EQ(base.size(), 4u);
  EXPECT_EQ(base[0], "1");
  EXPECT_EQ(base[1], "HARROW, Thomas Edward");
  // Only the beginning is compared, since the place may be cut to fit the box.
  EXPECT_TRUE(base[2].starts_with("b: 12 MAR 1840 Canterbury")) << base[2];
  EXPECT_EQ(base[3], "d: ABT 1901");
  const auto father = textsOf(page, boxOf(page, 2));
  ASSERT_EQ(father.size(), 3u);  // no death line
  EXPECT_TRUE(father[1].starts_with("HARROW, Edward") && father[1].ends_with("\xE2\x80\xA6"))
      << father[1];
  // One line for each known parent; the missing mother has neither box nor line.
  EXPECT_EQ(page.lines.size(), 1u);  // child to father
}

TEST(PedigreeLayout, LaterAppearancesCarryTheFirstNumber) {
  FixedMeasure m;
  Family f;
  f.add(1, "BASE, Ann", 2, 3);
  f.add(2, "SON, Tom", 10, 11);
  f.add(3, "DAUGHTER, Eve", 10, 11);
  f.add(10, "GRANDFATHER, Bill");
  f.add(11, "GRANDMOTHER, Liz");
  const auto a = f.ancestry(1, 3);
  // Both layouts must mark repeats alike, so the same checks run over the pages and the single
  // picture.
  for (const Drawing& d : {drawing::layOutPedigreePages(a, Paper::kA4, {}, m),
                           drawing::layOutPedigreePicture(a, {}, m)}) {
    const Page& page = d.pages[0];
    EXPECT_EQ(textsOf(page, boxOf(page, 4))[0], "4");
    // Number 6, the father of 3, is the person already shown at 4. The mark "= 4" comes first and
    // pushes the box's own number and name one place back.
    const auto again = textsOf(page, boxOf(page, 6));
    EXPECT_EQ(again[0], "= 4");
    EXPECT_EQ(again[1], "6");
    EXPECT_EQ(again[2], "GRANDFATHER, Bill");
    EXPECT_EQ(textsOf(page, boxOf(page, 7))[0], "= 5");
  }
}

TEST(PedigreeLayout, EmptyBoxesForUnknownParentsWithinTheChart) {
  FixedMeasure m;
  Family f;
  f.add(1, "BASE, Ann", -1, 3);
  f.add(3, "MOTHER, Eve");
  const auto a = f.ancestry(1, 3);
  // The page is copied out, because the drawing it belongs to is a temporary that ends with this
  // statement.
  const Page without = drawing::layOutPedigreePages(a, Paper::kA4, {false}, m).pages[0];
  EXPECT_EQ(without.boxes.size(), 2u);
  const Page with = drawing::layOutPedigreePages(a, Paper::kA4, {true}, m).pages[0];
  std::set<uint64_t> empty;
  for (const Box& b : with.boxes)
    if (b.kind == Box::Kind::kEmpty) empty.insert(b.number);
  // The unknown father 2 brings his own parents 4 and 5 along, and the mother's parents are 6 and
  // 7. Boxes stop at the third generation.
  EXPECT_EQ(empty, (std::set<uint64_t>{2, 4, 5, 6, 7}));
  EXPECT_EQ(textsOf(with, boxOf(with, 5, Box::Kind::kEmpty)), std::vector<std::string>{"5"});
  // Seven boxes, and each but the base person's is joined to its child by one line.
  EXPECT_EQ(with.lines.size(), 6u);
}

// The corners and edges of a text inside a ring segment.
void expectInsideSegment(const Text& t, const drawing::Segment& s, drawing::TextMeasure& m) {
  const auto c = drawing::cornersOf(t, m.ascent(t.style), m.descent(t.style));
  auto polar = [&](drawing::Point p) {
    // Page y grows downwards, so it is turned round here: angles then run counter-clockwise from
    // the right, with π / 2 straight up.
    const double x = p.x - s.centre.x, y = s.centre.y - p.y;
    return std::pair{std::hypot(x, y), std::atan2(y, x)};
  };
  for (int i = 0; i < 4; ++i) {
    auto [r, angle] = polar(c.p[i]);
    EXPECT_LE(r, s.outer + kEps) << t.text << " in " << s.number;
    // A corner at the centre itself has no meaningful angle.
    if (r > kEps) {
      // atan2 jumps from π to -π at the left horizontal. A corner a hair below it would read about
      // -π and seem far from a segment ending at π; adding 2π makes it just over π, within the
      // slack.
      if (angle < -std::numbers::pi / 2) angle += 2 * std::numbers::pi;
      EXPECT_GE(angle, s.from - kEps) << t.text << " in " << s.number;
      EXPECT_LE(angle, s.to + kEps) << t.text << " in " << s.number;
    }
    // The nearest point of each edge to the centre stays outside the inner
    // circle.
    const drawing::Point a = c.p[i], b = c.p[(i + 1) % 4];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    // u is the place along the edge nearest the centre, 0 at a and 1 at b; an edge of no length
    // uses a. With the centre at the origin, a = (-3, 4) and b = (3, 4), u is 18 / 36 = 0.5 and
    // the nearest point lies 4 away, although both corners are 5 away. An inner radius of 4.5
    // would be crossed by the edge and missed by the corners.
    double u = len2 > 0 ? ((s.centre.x - a.x) * ex + (s.centre.y - a.y) * ey) / len2 : 0;
    // Without the clamp the nearest point could lie on the line beyond the ends of the text.
    u = std::clamp(u, 0.0, 1.0);
    const double nearest = std::hypot(a.x + u * ex - s.centre.x, a.y + u * ey - s.centre.y);
    EXPECT_GE(nearest, s.inner - kEps) << t.text << " in " << s.number;
  }
}

TEST(FanLayout, EveryNameInsideItsSegment) {
  FixedMeasure fixed;
  drawing::PangoMeasure pango;
  for (int generations : {1, 2, 4, 6, 8, 10}) {
    const auto a = fullFamily(generations).ancestry(1, generations);
    for (drawing::TextMeasure* m : {static_cast<drawing::TextMeasure*>(&fixed),
                                    static_cast<drawing::TextMeasure*>(&pango)}) {
      for (drawing::Point size : {drawing::Point{841.89, 595.276},
                                  drawing::fanPictureSize(generations)}) {
        SCOPED_TRACE(::testing::Message() << generations << " generations, " << size.x);
        const Drawing d = drawing::layOutFan(a, size, {}, *m);
        const Page& page = d.pages[0];
        // A full family has a segment for each number from 1 to 2^generations - 1. The owners of
        // the texts index this list, so the test stops here if the count is wrong.
        ASSERT_EQ(page.segments.size(), (size_t{1} << generations) - 1);
        std::set<int> named;
        for (const Text& t : page.texts) {
          // Texts with no owner, such as a title, lie outside the rings.
          if (t.owner < 0) continue;
          expectInsideSegment(t, page.segments[t.owner], *m);
          // Names are the bold texts, so a segment holding only its number or dates does not count
          // as named.
          if (t.style.bold) named.insert(t.owner);
        }
        // Each ancestor of the first six generations has its name (cut
        // perhaps) in its segment.
        for (size_t i = 0; i < page.segments.size(); ++i) {
          if (drawing::generationOf(page.segments[i].number) <= 6) {
            EXPECT_TRUE(named.count(static_cast<int>(i))) << page.segments[i].number;
          }
        }
      }
    }
  }
}

TEST(FanLayout, FathersSideLeftRingsOutwardCollapseMarked) {
  FixedMeasure m;
  Family f;
  f.add(1, "BASE, Ann", 2, 3);
  f.add(2, "SON, Tom", 10, 11);
  f.add(3, "DAUGHTER, Eve", 10, 11);
  f.add(10, "GRANDFATHER, Bill");
  f.add(11, "GRANDMOTHER, Liz");
  const auto a = f.ancestry(1, 3);
  const Page page = drawing::layOutFan(a, drawing::fanPictureSize(3), {}, m).pages[0];
  // Segments are in order of number when all are present: index 1 is number 2 and index 3 is
  // number 4.
  ASSERT_EQ(page.segments.size(), 7u);
  const auto& father = page.segments[1];
  EXPECT_EQ(father.number, 2u);
  // The second ring is split at the top. The father takes π / 2 to π, the left quarter, and his
  // own father the outermost part of that, ending at π as well.
  EXPECT_NEAR(father.from, std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(father.to, std::numbers::pi, 1e-12);
  EXPECT_EQ(page.segments[3].number, 4u);  // the father's father, leftmost
  EXPECT_NEAR(page.segments[3].to, std::numbers::pi, 1e-12);
  EXPECT_GT(page.segments[3].inner, father.inner);
  std::vector<std::string> names;
  for (const Text& t : page.texts)
    if (t.owner >= 0 && t.style.bold) names.push_back(t.text);
  // Names come in order of number, so the repeats at 6 and 7 are last. Unlike in a pedigree box,
  // the mark and the name form one text here.
  EXPECT_EQ(names, (std::vector<std::string>{"BASE, Ann", "SON, Tom", "DAUGHTER, Eve",
                                             "GRANDFATHER, Bill", "GRANDMOTHER, Liz",
                                             "= 4  GRANDFATHER, Bill", "= 5  GRANDMOTHER, Liz"}));
  // Unknown ancestors: no segment, or an empty one when asked for.
  Family g;
  g.add(1, "BASE, Ann", -1, 3);
  g.add(3, "MOTHER, Eve");
  const auto b = g.ancestry(1, 3);
  // Only numbers 1 and 3 are known, so the mother has index 1 here; with empty segments shown the
  // list is full again and she is at index 2.
  EXPECT_EQ(drawing::layOutFan(b, drawing::fanPictureSize(3), {false}, m).pages[0].segments.size(), 2u);
  const Page filled = drawing::layOutFan(b, drawing::fanPictureSize(3), {true}, m).pages[0];
  ASSERT_EQ(filled.segments.size(), 7u);
  EXPECT_TRUE(filled.segments[1].empty);
  EXPECT_FALSE(filled.segments[2].empty);
}

TEST(PangoMeasure, WidthsAreTheFontsAndAddUp) {
  drawing::PangoMeasure m;
  const drawing::TextStyle s{10, false}, b{10, true};
  EXPECT_GT(m.width("W", s), m.width("i", s));
  EXPECT_GT(m.width("HARROW", b), m.width("HARROW", s));
  // Widths that add up and, below, grow in step with the type size mean that letters are not
  // rounded to whole units one by one.
  EXPECT_NEAR(m.width("HARROW", s), m.width("HAR", s) + m.width("ROW", s), 1e-9);
  EXPECT_NEAR(m.width("HARROW", {20, false}), 2 * m.width("HARROW", s), 1e-9);
  // Accented and non-Latin letters have widths of their own; a combining
  // accent adds nothing.
  EXPECT_GT(m.width("\xC3\xA9", s), 0);        // é
  EXPECT_GT(m.width("\xD0\x96", s), 0);        // Ж
  // The slack is wider here because shaping may draw the accented letter with a glyph of its own.
  EXPECT_NEAR(m.width("e\xCC\x81", s), m.width("e", s), 0.05);
  // Wide bounds for 10-point type, as the figures depend on the font that is installed.
  EXPECT_GT(m.ascent(s), 5);
  EXPECT_LT(m.ascent(s), 12);
  EXPECT_GT(m.descent(s), 0.5);
}

}  // namespace
}  // namespace korvel::test
