// The descent line a command draws: the one that the dialogue's chart draws
// over the descendant's index of 53 generations, found without that index.
#include "commands/descent.h"

#include <gtest/gtest.h>

#include <map>

#include "index/ancestor_index.h"
#include "support/paf_builder.h"
#include "support/synthetic_db.h"

namespace korvel::test {
namespace {

using commands::DescentLine;
using commands::Source;

std::unique_ptr<Source> sourceOf(const PafBuilder& db) {
  PafDatabase files = db.build();
  return Source::fromBytes(files.individuals, files.marriages, files.names);
}

// The whole index of `descendant` for 53 generations, built in memory by
// the dialogue's own build, as number -> RIN.
std::map<double, int> wholeIndex(Source& source, int descendant) {
  Program& p = source.program();
  buildAncestorIndex(p, static_cast<float>(descendant), 53);
  p.files.openRandom(kIndexChannel, p.indexName, kIndexEntryLength, Access::ReadOnly);
  const int64_t entries = p.files.length(kIndexChannel) / kIndexEntryLength;
  std::map<double, int> index;
  for (int64_t i = 1; i <= entries; ++i) {
    const IndexEntry e = readIndexEntry(p, static_cast<double>(i));
    index[e.ahnentafelNumber] = static_cast<int>(e.rin);
  }
  p.files.closeAll();
  return index;
}

// A pedigree in which cousins married, several times over: the deep
// synthetic database cut to its first generations would lose them, so it
// is taken whole and the index of a person a few generations below the top.
TEST(DescentLineTest, StartsFromTheAncestorsHighestNumberInTheWholeIndex) {
  const SyntheticDatabase db = makeSyntheticDatabase(SyntheticKind::kDeep);
  std::unique_ptr<Source> source = sourceOf(db.builder);
  // A descendant whose 53 generations are a few hundred thousand entries.
  const int descendant = 100;
  const std::map<double, int> index = wholeIndex(*source, descendant);
  ASSERT_GT(index.size(), 1000u);
  std::map<int, double> highest;
  for (const auto& [number, rin] : index) highest[rin] = number;  // numbers rise
  int collapsed = 0;
  for (const auto& [rin, number] : highest) {
    if (number == 1) continue;
    const std::optional<DescentLine> line = commands::findDescentLine(*source, rin, descendant);
    ASSERT_TRUE(line) << "RIN " << rin;
    EXPECT_EQ(line->numbers.front(), number) << "RIN " << rin;
    ASSERT_EQ(line->rins.size(), line->numbers.size());
    // Every person of the line stands in the index under its number.
    for (size_t i = 0; i < line->rins.size(); ++i) {
      EXPECT_EQ(index.at(line->numbers[i]), line->rins[i]);
    }
    EXPECT_EQ(line->rins.back(), descendant);
    int entries = 0;
    for (const auto& entry : index) entries += entry.second == rin;
    collapsed += entries > 1;
  }
  EXPECT_GT(collapsed, 10);  // ancestors reached along several lines
}

TEST(DescentLineTest, ReachesFiftyThreeGenerationsAndNoFurther) {
  PafBuilder db;
  // RIN 1 the descendant, RIN k + 1 the father of RIN k: 60 generations.
  for (int i = 1; i <= 60; ++i) db.person("Line", "G" + std::to_string(i));
  for (int i = 1; i < 60; ++i) db.parents(i, db.marriage(i + 1, 0));
  std::unique_ptr<Source> source = sourceOf(db);
  const std::optional<DescentLine> longest = commands::findDescentLine(*source, 53, 1);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->rins.size(), 53u);
  EXPECT_EQ(longest->numbers.front(), 4503599627370496.0);  // 2^52
  EXPECT_FALSE(commands::findDescentLine(*source, 54, 1));
  EXPECT_FALSE(commands::findDescentLine(*source, 1, 2));  // a child is no ancestor
  EXPECT_FALSE(commands::findDescentLine(*source, 1, 1));
  const std::optional<DescentLine> one = commands::findDescentLine(*source, 2, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->numbers, (std::vector<double>{2, 1}));
}

TEST(DescentLineTest, APersonWhoIsHisOwnAncestorEndsWithinTheGenerations) {
  // Damaged links: 1 and 2 are each other's father.
  PafBuilder db;
  db.person("Loop", "A");
  db.person("Loop", "B");
  db.parents(1, db.marriage(2, 0));
  db.parents(2, db.marriage(1, 0));
  std::unique_ptr<Source> source = sourceOf(db);
  const std::optional<DescentLine> line = commands::findDescentLine(*source, 1, 1);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rins.size(), 53u);  // generation 53 holds RIN 1 again
  EXPECT_EQ(commands::findDescentLine(*source, 2, 1)->rins.size(), 52u);
}

TEST(DescentLineTest, ALineThroughGivenPeopleTakesTheirNumbers) {
  PafBuilder db;
  const int child = db.person("Kin", "Child");
  const int father = db.person("Kin", "Father");
  const int mother = db.person("Kin", "Mother", "", 'F');
  const int grandmother = db.person("Kin", "Grandmother", "", 'F');
  db.parents(child, db.marriage(father, mother));
  db.parents(mother, db.marriage(0, grandmother));
  std::unique_ptr<Source> source = sourceOf(db);
  const auto line = commands::descentLineThrough(*source, {grandmother, mother, child});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->numbers, (std::vector<double>{7, 3, 1}));
  EXPECT_FALSE(commands::descentLineThrough(*source, {grandmother, father, child}));
  EXPECT_FALSE(commands::descentLineThrough(*source, {child}));
}

}  // namespace
}  // namespace korvel::test
