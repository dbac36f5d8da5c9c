// A command's SOURCE (a PAF directory or a GEDCOM file, read into memory)
// and its PERSON (RIN, GEDCOM id or name).
#include "commands/source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "commands/person.h"
#include "console/files.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

using commands::ResolvedPerson;
using commands::Source;
using commands::SourceError;

class SourceTest : public ::testing::Test {
 protected:
  SourceTest() {
    const int john = db.person("Smith", "John", "William", 'M').born(date(1890, 1, 12));  // 1
    const int mary = db.person("Jones", "Mary", "", 'F');                                // 2
    const int ann = db.person("Smith", "Ann", "", 'F');                                  // 3
    db.person("Smith", "John", "Henry", 'M');                                            // 4
    db.parents(ann, db.marriage(john, mary));
  }
  std::unique_ptr<Source> openDir(NameCase nameCase = NameCase::kLower) {
    db.write(dir.path(), nameCase);
    std::istringstream none;
    return Source::open(dir.path(), none);
  }
  TempDir dir;
  PafBuilder db;
};

TEST_F(SourceTest, ADirectoryIsReadWholeAndLeftAsItWas) {
  for (NameCase nameCase : {NameCase::kLower, NameCase::kUpper}) {
    std::unique_ptr<Source> s = openDir(nameCase);
    EXPECT_FALSE(s->isGedcom());
    EXPECT_EQ(s->lastRin(), 4);
    EXPECT_EQ(s->father(3), 1);
    EXPECT_EQ(s->mother(3), 2);
    EXPECT_EQ(s->father(1), 0);
    EXPECT_EQ(s->individual(2).sex(), 'F');
    EXPECT_EQ(s->pieceText(s->individual(2).surnamePiece()), "Jones");
    const PersonFields f = s->fields(1);
    EXPECT_EQ(f.surnameText + f.givenText1 + f.givenText2, "SMITH, John William");
    EXPECT_EQ(f.birthDateText, " 12 Jan 1890");
    // Records past the end read as zeros.
    EXPECT_EQ(s->individual(400).parentsMarriage(), 0);
    EXPECT_EQ(s->marriage(-3).husbandRin(), 0);
    EXPECT_EQ(s->gedcomId(1), "");
    EXPECT_FALSE(dir.exists("korvel.idx"));
  }
}

TEST_F(SourceTest, LastRinIsTheHeadersWithinTheRecordsThereAre) {
  db.highestRin(900);
  EXPECT_EQ(openDir()->lastRin(), 4);
  db.highestRin(2);
  EXPECT_EQ(openDir()->lastRin(), 2);
  // A damaged header (0, or no number at all) gives the last record, as the
  // dialogue's base RIN question takes it: its chart is still made.
  db.highestRin(0);
  EXPECT_EQ(openDir()->lastRin(), 4);
}

// The source holds each file once: the chart code's channels read the very
// bytes the direct reads do, and those are the file's bytes exactly, a last
// record cut short included (read with zeros for its missing bytes).
TEST_F(SourceTest, EachFileIsHeldOnceAsItIsOnDisk) {
  const struct {
    const char* what;
    size_t extra;  // bytes of a fifth record left at the end of INDIV2.DAT
  } cases[] = {{"whole records", 0}, {"a last record cut short", 11}};
  db.highestRin(9);
  for (const auto& c : cases) {
    db.write(dir.path());
    const std::string path = Files::resolve(dir.file("INDIV2.DAT"));
    std::string bytes = dir.read(std::filesystem::path(path).filename().string());
    ASSERT_EQ(bytes.size(), 5u * kIndividualRecordLength) << c.what;  // the header and 4 people
    bytes += std::string(c.extra, '\x7f');
    dir.write(std::filesystem::path(path).filename().string(), bytes);
    std::istringstream none;
    std::unique_ptr<Source> s = Source::open(dir.path(), none);

    Program& p = s->program();
    const MemoryVolume::Bytes* held = p.files.volume()->find(p.individualsName);
    ASSERT_NE(held, nullptr) << c.what;
    EXPECT_EQ(*held, bytes) << c.what;
    EXPECT_EQ(reinterpret_cast<const char*>(s->individual(2).bytes()),
              held->data() + 2 * kIndividualRecordLength)
        << c.what << ": the same bytes, not a copy";
    EXPECT_EQ(s->lastRin(), c.extra > 0 ? 5 : 4) << c.what;  // a record cut short counts
    const uint8_t* cut = s->individual(5).bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut), kIndividualRecordLength),
              std::string(c.extra, '\x7f') + std::string(kIndividualRecordLength - c.extra, '\0'))
        << c.what;
    // The chart code reads the cut record as a channel reads it: the same.
    p.files.openRandom(kIndividualsChannel, p.individualsName, kIndividualRecordLength,
                       Access::ReadOnly);
    EXPECT_EQ(std::memcmp(p.files.readRecord(kIndividualsChannel, 6), cut,
                          kIndividualRecordLength),
              0)
        << c.what;
    p.files.close(kIndividualsChannel);
  }
}

TEST(SourceErrorTest, WhatCannotBeReadIsAnError) {
  TempDir empty;
  std::istringstream none;
  EXPECT_THROW(Source::open(empty.path(), none), SourceError);                  // no INDIV2.DAT
  EXPECT_THROW(Source::open(empty.file("nothing.ged"), none), SourceError);     // no such file
  empty.write("bad.ged", "this is not GEDCOM\n");
  EXPECT_THROW(Source::open(empty.file("bad.ged"), none), SourceError);
  std::istringstream garbage("0 HEAD\n");  // cut short: no TRLR
  EXPECT_THROW(Source::open("-", garbage), SourceError);
}

constexpr const char* kGedcom =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @P7@ INDI\n1 NAME Thomas Edward /Harrow/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @P3@ INDI\n1 NAME George /Harrow/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @X9@ INDI\n1 NAME Margarethe /Müller/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @P3@\n1 WIFE @X9@\n1 CHIL @P7@\n"
    "0 TRLR\n";

TEST(GedcomSourceTest, KeepsTheIdsOfItsIndividuals) {
  std::istringstream in(kGedcom);
  std::unique_ptr<Source> s = Source::open("-", in);
  EXPECT_TRUE(s->isGedcom());
  EXPECT_EQ(s->lastRin(), 3);
  // Ids that are not I<n> give RINs in the order of the file.
  EXPECT_EQ(s->gedcomId(1), "@P7@");
  EXPECT_EQ(s->gedcomId(3), "@X9@");
  EXPECT_EQ(s->rinOfGedcomId("@X9@"), 3);
  EXPECT_EQ(s->rinOfGedcomId("P3"), 2);
  EXPECT_EQ(s->rinOfGedcomId("@P4@"), std::nullopt);
  EXPECT_EQ(s->father(1), 2);
  EXPECT_EQ(s->mother(1), 3);
  const PersonFields f = s->fields(3);
  EXPECT_EQ(f.surnameText, "M\x9aLLER");
}

TEST_F(SourceTest, APersonIsARinAnIdOrANameOfOnePerson) {
  std::unique_ptr<Source> s = openDir();
  struct Case {
    const char* person;
    ResolvedPerson::Outcome outcome;
    int rin;
    const char* message;  // a piece of the message, "" for none
  };
  using O = ResolvedPerson::Outcome;
  const Case cases[] = {
      {"3", O::kFound, 3, ""},
      {"004", O::kFound, 4, ""},
      {"5", O::kNotFound, 0, "no RIN 5 in db (RINs 1 to 4)"},
      {"0", O::kNotFound, 0, "no RIN 0"},
      {"@I1@", O::kNotFound, 0, "is a PAF 2 database"},
      {"jones", O::kFound, 2, ""},
      {"ann smith", O::kFound, 3, ""},
      {"john smith", O::kAmbiguous, 0, "'john smith' is 2 people in db"},
      {"nobody", O::kNotFound, 0, "no one in db is 'nobody'"},
  };
  for (const Case& c : cases) {
    std::ostringstream messages;
    const ResolvedPerson r = commands::resolvePerson(*s, c.person, messages, "db");
    EXPECT_EQ(r.outcome, c.outcome) << c.person;
    EXPECT_EQ(r.rin, c.rin) << c.person;
    EXPECT_NE(messages.str().find(c.message), std::string::npos) << c.person << messages.str();
    EXPECT_EQ(commands::exitStatusOf(r), c.outcome == O::kFound ? 0 : c.outcome == O::kAmbiguous ? 2 : 1);
  }
}

TEST_F(SourceTest, AnAmbiguousNameListsEveryoneItGives) {
  std::unique_ptr<Source> s = openDir();
  std::ostringstream messages;
  commands::resolvePerson(*s, "smith john", messages, "db");
  const std::string text = messages.str();
  EXPECT_NE(text.find("1  SMITH, John William\n"), std::string::npos) << text;
  EXPECT_NE(text.find("4  SMITH, John Henry\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Ann"), std::string::npos) << text;
}

TEST(GedcomPersonTest, AGedcomIdNamesItsIndividual) {
  std::istringstream in(kGedcom);
  std::unique_ptr<Source> s = Source::open("-", in);
  std::ostringstream messages;
  EXPECT_EQ(commands::resolvePerson(*s, "@X9@", messages, "tree").rin, 3);
  EXPECT_EQ(commands::resolvePerson(*s, "@I1@", messages, "tree").outcome,
            ResolvedPerson::Outcome::kNotFound);
  EXPECT_NE(messages.str().find("no individual @I1@ in tree"), std::string::npos);
}

}  // namespace
}  // namespace korvel::test
