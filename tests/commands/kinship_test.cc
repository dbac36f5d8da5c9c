// Nearest common ancestors and the terms for them, on a small made-up
// family with half relations, an unknown mother and cousins who married.
#include "commands/kinship.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

//  1 George + 2 Hannah        1 George + 10 Vera      1 George + (unknown)
//     |                          |                       |
//   3 Arthur (+5 Ada)  4 Beth (+6 Carl)   11 Ivan     12 Jill, 13 Ken
//     |                  |
//   7 Dan             8 Eve
//     |        \\      /
//   9 Fay       14 Gus (son of Dan and Eve, first cousins)
ParentTable family() {
  ParentTable t(16);
  t[3] = {1, 2};
  t[4] = {1, 2};
  t[7] = {3, 5};
  t[8] = {6, 4};
  t[9] = {7, 0};
  t[11] = {1, 10};
  t[12] = {1, 0};
  t[13] = {1, 0};
  t[14] = {7, 8};
  t[15] = {15, 15};  // a damaged record: its own parent
  return t;
}

struct Expected {
  std::vector<uint32_t> ancestors;
  int generations1;
  int generations2;
  bool half;
};

void expectAncestries(uint32_t a, uint32_t b, const std::vector<Expected>& expected) {
  const auto got = nearestCommonAncestors(family(), a, b);
  ASSERT_EQ(got.size(), expected.size()) << a << " and " << b;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].ancestors, expected[i].ancestors) << a << " and " << b << " #" << i;
    EXPECT_EQ(got[i].generations1, expected[i].generations1) << a << " and " << b << " #" << i;
    EXPECT_EQ(got[i].generations2, expected[i].generations2) << a << " and " << b << " #" << i;
    EXPECT_EQ(got[i].half, expected[i].half) << a << " and " << b << " #" << i;
  }
}

TEST(NearestCommonAncestorsTest, Table) {
  expectAncestries(7, 8, {{{1, 2}, 2, 2, false}});     // first cousins
  expectAncestries(9, 8, {{{1, 2}, 3, 2, false}});     // once removed
  expectAncestries(3, 4, {{{1, 2}, 1, 1, false}});     // siblings
  expectAncestries(3, 8, {{{1, 2}, 1, 2, false}});     // uncle and niece
  expectAncestries(3, 11, {{{1}, 1, 1, true}});        // half-brothers
  expectAncestries(7, 11, {{{1}, 2, 1, true}});        // half-nephew
  expectAncestries(12, 13, {{{1}, 1, 1, false}});      // mother unknown: full
  expectAncestries(12, 3, {{{1}, 1, 1, true}});        // one of them through Hannah
  expectAncestries(1, 9, {{{1}, 0, 3, false}});        // direct line
  expectAncestries(9, 1, {{{1}, 3, 0, false}});
  expectAncestries(5, 6, {});                           // in-laws only
  expectAncestries(5, 10, {});
  expectAncestries(15, 1, {});
  expectAncestries(7, 7, {});                           // the same person
  expectAncestries(7, 99, {});                          // beyond the table
  // Gus's father Dan is also his mother's first cousin.
  expectAncestries(7, 14, {{{7}, 0, 1, false}, {{1, 2}, 2, 3, false}});
  expectAncestries(14, 7, {{{7}, 1, 0, false}, {{1, 2}, 3, 2, false}});
  // Fay and Gus are half-siblings through Dan, and more distant through
  // Eve's line.
  expectAncestries(9, 14, {{{7}, 1, 1, true}, {{1, 2}, 3, 3, false}});
}

TEST(NearestCommonAncestorsTest, LinesDownToEach) {
  using Line = std::vector<uint32_t>;
  const auto cousins = nearestCommonAncestors(family(), 9, 8);
  ASSERT_EQ(cousins.size(), 1u);
  EXPECT_EQ(cousins[0].line1, (Line{1, 3, 7, 9}));
  EXPECT_EQ(cousins[0].line2, (Line{1, 4, 8}));
  const auto direct = nearestCommonAncestors(family(), 1, 9);
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(direct[0].line1, (Line{1}));
  EXPECT_EQ(direct[0].line2, (Line{1, 3, 7, 9}));
  // The further relation of Dan and his son Gus comes down through Gus's
  // mother, not through Dan.
  const auto folded = nearestCommonAncestors(family(), 7, 14);
  ASSERT_EQ(folded.size(), 2u);
  EXPECT_EQ(folded[1].line1, (Line{1, 3, 7}));
  EXPECT_EQ(folded[1].line2, (Line{1, 4, 8, 14}));
}

TEST(NearestCommonAncestorsTest, DeepPedigreeCollapse) {
  // Generations of only two people each, who are the parents of both
  // children of the next: every ancestor is reached many ways.
  const int generations = 2000;
  ParentTable t(2 * generations + 3);
  for (int g = 0; g < generations; ++g) {
    t[2 * g + 1] = {static_cast<uint32_t>(2 * g + 3), static_cast<uint32_t>(2 * g + 4)};
    t[2 * g + 2] = {static_cast<uint32_t>(2 * g + 3), static_cast<uint32_t>(2 * g + 4)};
  }
  const auto got = nearestCommonAncestors(t, 1, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ancestors, (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(got[0].generations1, 1);
}

TEST(RelationshipTermTest, Table) {
  const struct {
    int up1, up2;
    bool half;
    uint8_t sex;
    const char* term;
  } cases[] = {
      {0, 1, false, 'M', "father"},
      {0, 1, false, 'F', "mother"},
      {0, 1, false, '?', "parent"},
      {0, 2, false, 'M', "grandfather"},
      {0, 3, false, 'F', "great-grandmother"},
      {0, 4, false, 'M', "2nd great-grandfather"},
      {0, 5, false, 'F', "3rd great-grandmother"},
      {0, 13, false, 0, "11th great-grandparent"},
      {0, 23, false, 'M', "21st great-grandfather"},
      {1, 0, false, 'M', "son"},
      {1, 0, false, 'F', "daughter"},
      {2, 0, false, 0, "grandchild"},
      {4, 0, false, 'F', "2nd great-granddaughter"},
      {1, 1, false, 'M', "brother"},
      {1, 1, false, 'F', "sister"},
      {1, 1, true, 'M', "half-brother"},
      {1, 1, true, 0, "half-sibling"},
      {1, 2, false, 'F', "aunt"},
      {1, 2, true, 'M', "half-uncle"},
      {1, 3, false, 'M', "great-uncle"},
      {1, 3, true, 'F', "half great-aunt"},
      {1, 4, false, 'F', "2nd great-aunt"},
      {1, 2, false, 0, "parent's sibling"},
      {1, 3, true, 0, "grandparent's half-sibling"},
      {1, 4, false, 0, "great-grandparent's sibling"},
      {2, 1, false, 'M', "nephew"},
      {2, 1, false, 'F', "niece"},
      {3, 1, false, 'F', "great-niece"},
      {5, 1, true, 'M', "half 3rd great-nephew"},
      {2, 1, true, 0, "half-sibling's child"},
      {4, 1, false, 0, "sibling's great-grandchild"},
      {2, 2, false, 'M', "first cousin"},
      {2, 3, false, 'F', "first cousin once removed"},
      {3, 2, false, 'F', "first cousin once removed"},
      {2, 4, false, 'M', "first cousin twice removed"},
      {3, 3, true, 'M', "half second cousin"},
      {4, 7, false, 'M', "third cousin 3 times removed"},
      {12, 13, false, 0, "11th cousin once removed"},
      {0, 0, false, 'M', "same person"},
  };
  for (const auto& c : cases) {
    CommonAncestry a;
    a.ancestors = {1};
    a.generations1 = c.up1;
    a.generations2 = c.up2;
    a.half = c.half;
    EXPECT_EQ(relationshipTerm(a, c.sex), c.term) << c.up1 << " " << c.up2;
  }
}

}  // namespace
}  // namespace korvel
