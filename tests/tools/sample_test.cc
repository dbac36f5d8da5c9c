// The sample database in sample/: the committed files are what the family
// text makes of sample/family.txt, and the family has what it promises to
// show (generations, pedigree collapse, a missing parent, accented names,
// every form of date and of place).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "index/ancestor_index.h"
#include "paf/records.h"
#include "support/family_text.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// Each test builds the family afresh from family.txt, so none depends on another or on the
// committed database. The first compares the built bytes with the committed files, the second runs
// the program on a temporary copy and decodes the index it writes, and the third decodes the raw
// records in memory. The directory comes from __FILE__ by dropping the file name, tools and tests,
// so the source tree must still be reachable at that path when the tests run.
const std::string kSampleDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "sample")
        .string() +
    "/";

PafBuilder sampleFamily() { return buildFamily(readFile(kSampleDir + "family.txt")); }

TEST(SampleTest, CommittedFilesAreWhatTheDescriptionMakes) {
  const PafDatabase made = sampleFamily().build();
  const std::pair<const char*, const std::string*> files[] = {
      {"INDIV2.DAT", &made.individuals},
      {"MARR2.DAT", &made.marriages},
      {"NAME2.DAT", &made.names},
  };
  for (const auto& [name, bytes] : files) {
    EXPECT_TRUE(std::filesystem::exists(kSampleDir + name)) << name;
    // Compared with == inside EXPECT_TRUE so that a mismatch prints the message below, not two
    // binary files.
    EXPECT_TRUE(readFile(kSampleDir + name) == *bytes)
        << name << " differs from sample/family.txt; regenerate it with make sample";
  }
}

TEST(SampleTest, IndexShowsGenerationsCollapseAndAMissingParent) {
  TempDir dir;
  sampleFamily().write(dir.path(), NameCase::kUpper);
  Harness h;
  // Answers the prompts in order: the directory, an empty line, 53 generations, then Q to leave.
  h.line(dir.path()).line("").line("53").key("Q");
  ASSERT_EQ(h.run(), 0) << h.screenText();
  const std::string index = dir.read("korvel.idx");
  // Whole entries only, or the last decode below would read past the end.
  ASSERT_EQ(index.size() % kIndexEntryLength, 0u);

  // Ahnentafel numbers stay below 2^53 for 53 generations, so a double holds them exactly and is
  // sound as a key.
  std::map<double, float> byNumber;
  std::map<float, int> timesEntered;
  for (size_t i = 0; i < index.size(); i += kIndexEntryLength) {
    const IndexEntry e = decodeIndexEntry(reinterpret_cast<const uint8_t*>(index.data() + i));
    byNumber[e.ahnentafelNumber] = e.rin;
    ++timesEntered[e.rin];
  }
  // Generation g starts at 2^(g-1), so a number of 32 or more lies in the sixth or later.
  EXPECT_GE(byNumber.rbegin()->first, 32) << "fewer than six generations";
  int collapsed = 0;
  // Adds one for each RIN found under several numbers, however many there are.
  for (const auto& [rin, times] : timesEntered) collapsed += times > 1;
  EXPECT_GE(collapsed, 2) << "no ancestor is reached along two lines";
  int missingFathers = 0;
  for (const auto& [number, rin] : byNumber) {
    // A mother is 2n + 1 and her husband 2n: number 13 gives child 6 and father 12.
    const double child = number / 2 - 0.5;
    if (number > 1 && static_cast<int64_t>(number) % 2 == 1 && !byNumber.count(number - 1) &&
        byNumber.count(child)) {
      ++missingFathers;
    }
  }
  EXPECT_GE(missingFathers, 1) << "every indexed mother has a husband";
}

TEST(SampleTest, TextsUseEveryFormOfDateAndPlaceAndCodePage437) {
  const PafBuilder db = sampleFamily();
  const PafDatabase files = db.build();
  const auto* indiv = reinterpret_cast<const uint8_t*>(files.individuals.data());
  const auto* marr = reinterpret_cast<const uint8_t*>(files.marriages.data());

  std::set<std::string> dateForms;
  std::set<std::string> placeForms;
  // Unpacks 12 bits of year, 5 of month, 5 of day and 2 of qualifier: bytes 115, 162, 178 give
  // year 1850, month 5, day 12, qualifier 2.
  auto noteDate = [&](const uint8_t* d) {
    const int year = d[0] * 16 + d[1] / 16;
    const int month = (d[1] & 15) * 2 + (d[2] & 128) / 128;
    const int day = (d[2] & 124) / 4;
    const int qualifier = d[2] & 3;
    if (year == 0) {
      dateForms.insert("no date");
      return;
    }
    dateForms.insert(day ? "day month year" : month ? "month year" : "year only");
    if (qualifier != 2) dateForms.insert("qualifier " + std::to_string(qualifier));
    if (d[3] != 0) dateForms.insert("dual year");
  };
  // Takes three consecutive 16-bit links, zero meaning no piece. A place with only its first two
  // pieces adds nothing to the set.
  auto notePlace = [&](const uint8_t* links) {
    const bool p1 = decodeInt16(links) != 0;
    const bool p2 = decodeInt16(links + 2) != 0;
    const bool p3 = decodeInt16(links + 4) != 0;
    if (p1 && p2 && p3) placeForms.insert("three pieces");
    if (!p1 && (p2 || p3)) placeForms.insert("first piece missing");
    if (p1 && !p2 && p3) placeForms.insert("middle piece missing");
    if (p1 && !p2 && !p3) placeForms.insert("one piece");
    if (!p1 && !p2 && !p3) placeForms.insert("no place");
  };
  // Record n starts at n times the record length, so counting starts at 1 and passes over the slot
  // at offset 0.
  for (int rin = 1; rin <= db.individualCount(); ++rin) {
    const IndividualRecord r(indiv + kIndividualRecordLength * rin);
    noteDate(r.birthDate());
    noteDate(r.deathDate());
    notePlace(r.bytes() + IndividualRecord::kBirthPlace1);
    notePlace(r.bytes() + IndividualRecord::kDeathPlace1);
  }
  for (int mrin = 1; mrin <= db.marriageCount(); ++mrin) {
    const MarriageRecord m(marr + kMarriageRecordLength * mrin);
    noteDate(m.marriageDate());
  }
  // These are all the forms noteDate can insert, so equality demands that each occurs at least
  // once.
  EXPECT_EQ(dateForms,
            (std::set<std::string>{"no date", "day month year", "month year", "year only",
                                   "qualifier 0", "qualifier 1", "qualifier 3", "dual year"}));
  EXPECT_EQ(placeForms, (std::set<std::string>{"three pieces", "first piece missing",
                                               "middle piece missing", "one piece", "no place"}));
  EXPECT_GE(db.individualCount(), 30);
  // ü, é, ö and ñ as code page 437 bytes.
  for (char accent : {'\x81', '\x82', '\x94', '\xA4'}) {
    EXPECT_NE(files.names.find(accent), std::string::npos) << std::hex << (accent & 0xFF);
  }
  // 0xC3 is the lead byte of all four letters in UTF-8, so finding it would mean a name was stored
  // unconverted.
  EXPECT_EQ(files.names.find("\xC3"), std::string::npos) << "UTF-8 stored in NAME2.DAT";
}

}  // namespace
}  // namespace korvel::test
