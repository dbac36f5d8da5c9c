// The made-up full-scale databases have the shapes the benchmarks rely on,
// checked through the real index build where the shape is a pedigree.
#include "support/synthetic_db.h"

#include <gtest/gtest.h>

#include <cmath>

#include "index/ancestor_index.h"
#include "paf/records.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// Builds the index of RIN 1 for `generations` generations and returns it.
std::string indexOf(const SyntheticDatabase& db, int generations) {
  TempDir dir;
  db.builder.write(dir.path(), NameCase::kUpper);
  Harness h;
  h.line(dir.path()).line("").line(std::to_string(generations)).key("Q");
  EXPECT_EQ(h.run(), 0) << h.screenText();
  return dir.read("korvel.idx");
}

IndexEntry entryAt(const std::string& index, size_t i) {
  return decodeIndexEntry(reinterpret_cast<const uint8_t*>(index.data()) + i * kIndexEntryLength);
}

TEST(SyntheticDbTest, WideReachesEveryRinUpTo65535) {
  const SyntheticDatabase db = makeSyntheticDatabase(SyntheticKind::kWide);
  EXPECT_EQ(db.builder.individualCount(), 65535);
  // Individual n has father 2n and mother 2n + 1, so in the index of RIN 1
  // every number is its own RIN, those from 32768 on stored as negative
  // 16-bit values in MARR2.DAT.
  const std::string index = indexOf(db, 20);
  ASSERT_EQ(index.size(), 65535u * kIndexEntryLength);
  EXPECT_EQ(static_cast<int64_t>(index.size() / kIndexEntryLength), db.entriesFor(20));
  for (size_t i = 0; i < 65535; ++i) {
    const IndexEntry e = entryAt(index, i);
    ASSERT_EQ(e.ahnentafelNumber, static_cast<double>(i + 1));
    ASSERT_EQ(e.rin, static_cast<float>(i + 1));
  }
}

TEST(SyntheticDbTest, DeepCollapsesIntoMillionsOfEntries) {
  const SyntheticDatabase db = makeSyntheticDatabase(SyntheticKind::kDeep);
  EXPECT_LT(db.builder.individualCount(), 1000);
  EXPECT_GE(db.entriesFor(53), 1'000'000);
  EXPECT_LE(db.entriesFor(53), 5'000'000);
  // The counts the generator plans are the ones the program builds.
  const std::string index = indexOf(db, 45);
  EXPECT_EQ(static_cast<int64_t>(index.size() / kIndexEntryLength), db.entriesFor(45));
  const IndexEntry last = entryAt(index, index.size() / kIndexEntryLength - 1);
  EXPECT_GE(last.ahnentafelNumber, std::ldexp(1.0, 44));
}

TEST(SyntheticDbTest, SurnameSharedByTensOfThousands) {
  const SyntheticDatabase db = makeSyntheticDatabase(SyntheticKind::kSurname);
  const std::string indiv = db.builder.bytes(PafFile::kIndividuals);
  const int surname = db.builder.linkOf(db.rareSurname);
  const int common = db.builder.linkOf(db.commonGiven);
  const int rare = db.builder.linkOf(db.rareGiven);
  int commons = 0;
  int rares = 0;
  for (int rin = 1; rin <= db.builder.individualCount(); ++rin) {
    const IndividualRecord r(reinterpret_cast<const uint8_t*>(indiv.data()) +
                             kIndividualRecordLength * rin);
    ASSERT_EQ(r.surnamePiece(), surname);
    commons += r.givenPiece1() == common;
    if (r.givenPiece1() == rare) {
      ++rares;
      EXPECT_EQ(rin, db.rareRin);
    }
  }
  EXPECT_EQ(commons, db.commonCount);
  EXPECT_GE(commons, 20000);
  EXPECT_EQ(rares, 1);
}

TEST(SyntheticDbTest, PedigreeHasNoGapFromFewIndividuals) {
  const SyntheticDatabase db = makeSyntheticDatabase(SyntheticKind::kPedigree);
  EXPECT_EQ(db.builder.individualCount(), 380);
  EXPECT_EQ(db.entriesFor(20), (int64_t{1} << 20) - 1);
  // Every number below 2^g is in the index, in order.
  const std::string index = indexOf(db, 14);
  ASSERT_EQ(index.size(), ((size_t{1} << 14) - 1) * kIndexEntryLength);
  for (size_t i = 0; i < index.size() / kIndexEntryLength; ++i) {
    ASSERT_EQ(entryAt(index, i).ahnentafelNumber, static_cast<double>(i + 1));
  }
  EXPECT_EQ(db.entriesPerGeneration.size(), 30u);
}

}  // namespace
}  // namespace korvel::test
