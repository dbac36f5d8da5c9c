// The entries a command's Ahnentafel chart lists, made one by one: the same,
// entry for entry, as the index that the dialogue's build writes.
#include "commands/ancestor_entries.h"

#include <gtest/gtest.h>

#include "commands/source.h"
#include "index/ancestor_index.h"
#include "support/paf_builder.h"
#include "support/synthetic_db.h"

namespace korvel::test {
namespace {

using commands::AncestorEntries;
using commands::Source;

// Checks that AncestorEntries, which hands out chart entries one at a time, gives the same number
// and RIN pairs in the same order as the index file written by buildAncestorIndex. Each test turns
// a PafBuilder into a Source held in memory, then runs both ways for the same base person and
// generation count. The index is read back into a vector, the generator is drained into another,
// and the two are compared.
std::unique_ptr<Source> sourceOf(const PafBuilder& db) {
  PafDatabase files = db.build();
  return Source::fromBytes(files.individuals, files.marriages, files.names);
}

// Builds the index through the source's own program and reads it back by record number, which
// starts at 1. The entry count is the file length divided by the entry length. Closing the
// channels at the end matters because the tests build again on the same source for the next
// generation count.
std::vector<std::pair<double, float>> built(Source& source, int base, int generations) {
  Program& p = source.program();
  buildAncestorIndex(p, static_cast<float>(base), generations);
  p.files.openRandom(kIndexChannel, p.indexName, kIndexEntryLength, Access::ReadOnly);
  const int64_t n = p.files.length(kIndexChannel) / kIndexEntryLength;
  std::vector<std::pair<double, float>> entries;
  entries.reserve(static_cast<size_t>(n));
  for (int64_t i = 1; i <= n; ++i) {
    const IndexEntry e = readIndexEntry(p, static_cast<double>(i));
    entries.emplace_back(e.ahnentafelNumber, e.rin);
  }
  p.files.closeAll();
  return entries;
}

std::vector<std::pair<double, float>> made(const Source& source, int base, int generations) {
  const AncestorEntries::Parents parents = AncestorEntries::parentsOf(source);
  AncestorEntries entries(parents, static_cast<uint16_t>(base), generations);
  std::vector<std::pair<double, float>> out;
  for (IndexEntry e; entries.next(e);) out.emplace_back(e.ahnentafelNumber, e.rin);
  return out;
}

TEST(AncestorEntriesTest, TheIndexOfTheFullScaleDatabases) {
  const struct {
    SyntheticKind kind;
    int base;
    std::vector<int> generations;
  } cases[] = {
      {SyntheticKind::kPedigree, 1, {1, 2, 10, 20}},
      {SyntheticKind::kDeep, 1, {1, 30, 45}},
      {SyntheticKind::kDeep, 100, {53}},
      {SyntheticKind::kWide, 1, {16, 53}},
      {SyntheticKind::kWide, 3, {5}},
  };
  for (const auto& c : cases) {
    const SyntheticDatabase db = makeSyntheticDatabase(c.kind);
    std::unique_ptr<Source> source = sourceOf(db.builder);
    for (int g : c.generations) {
      SCOPED_TRACE(std::string(syntheticKindName(c.kind)) + " base " + std::to_string(c.base) +
                   ", " + std::to_string(g) + " generations");
      const auto want = built(*source, c.base, g);
      const auto got = made(*source, c.base, g);
      // The sizes must agree before the contents are compared; a difference in content then fails
      // without printing both long lists.
      ASSERT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want);
    }
  }
}

TEST(AncestorEntriesTest, GapsLinksPastTheEndAndTooManyGenerations) {
  PafBuilder db;
  const int child = db.person("Gap", "Child");                 // 1
  const int mother = db.person("Gap", "Mother", "", 'F');      // 2
  const int grandfather = db.person("Gap", "Grandfather");     // 3
  db.parents(child, db.marriage(0, mother));                   // no father: 3 without 2
  db.parents(mother, db.marriage(grandfather, 900));           // a wife past the end
  db.parents(grandfather, db.marriage(child, child));          // damaged: a circle
  std::unique_ptr<Source> source = sourceOf(db);
  for (int g : {0, 1, 2, 3, 4, 53, 100}) {
    SCOPED_TRACE(g);
    EXPECT_EQ(made(*source, child, g), built(*source, child, g));
  }
  // A father has twice the child's number and a mother one more. The child's mother is therefore
  // 3, and her parents are 6 and 7. Number 2 is simply absent, and 7 is listed with RIN 900
  // although no such person was added.
  EXPECT_EQ(made(*source, child, 3),
            (std::vector<std::pair<double, float>>{{1, 1}, {3, 2}, {6, 3}, {7, 900}}));
}

}  // namespace
}  // namespace korvel::test
