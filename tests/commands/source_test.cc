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

// A GEDCOM source's display texts are the file's own letters; the PAF image
// that the text charts read keeps its code page 437 texts.
TEST(GedcomSourceTest, DisplayTextsAreTheFilesOwn) {
  std::istringstream in(
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME Γεώργιος Νίκος /Παπαδόπουλος/\n1 BIRT\n2 DATE 3 MAR 1950\n"
      "2 PLAC Θεσσαλονίκη, Μακεδονία, Ελλάδα\n"
      "1 DEAT\n2 PLAC , Łódź, Polska\n"
      "0 @I2@ INDI\n1 NAME Ольга /Иванова/\n"
      "0 @I3@ INDI\n1 NAME 秀英 /王/\n"
      "0 @I4@ INDI\n1 NAME Jan /Unknown/\n"
      "0 @I5@ INDI\n1 NAME Jan /UNKNOWN/\n1 BIRT\n2 PLAC 2nd Street, Kraków\n"
      "0 @I6@ INDI\n1 NAME /Núñez/\n"
      "0 TRLR\n");
  std::unique_ptr<Source> s = Source::open("-", in);
  ASSERT_TRUE(s->hasOriginalTexts());
  const PersonFields greek = s->displayFields(1);
  EXPECT_EQ(greek.surnameText, "ΠΑΠΑΔΟΠΟΥΛΟΣ");
  EXPECT_EQ(greek.givenText1, ", Γεώργιος");
  EXPECT_EQ(greek.givenText2, " Νίκος");
  EXPECT_EQ(greek.birthDateText, s->fields(1).birthDateText);
  EXPECT_EQ(greek.birthPlaceText, "Θεσσαλονίκη, Μακεδονία, Ελλάδα");
  // Pieces where the charts have them: the first missing, the others with
  // their ", ".
  EXPECT_EQ(greek.deathPlaceText, ", Łódź, Polska");
  EXPECT_EQ(s->fields(1).deathPlaceText, ", L\xA2" "dz, Polska");
  EXPECT_EQ(s->displayFields(2).surnameText + s->displayFields(2).givenText1, "ИВАНОВА, Ольга");
  EXPECT_EQ(s->displayFields(3).surnameText + s->displayFields(3).givenText1, "王, 秀英");
  EXPECT_EQ(s->fields(3).surnameText, "?");
  // "Unknown" is a name, "UNKNOWN" none; a piece that reads as a number is
  // none to the charts, here too.
  EXPECT_EQ(s->displayFields(4).surnameText, "UNKNOWN");
  EXPECT_EQ(s->displayFields(5).surnameText, "________");
  EXPECT_EQ(s->displayFields(5).birthPlaceText, ", Kraków");
  EXPECT_EQ(s->displayFields(6).surnameText, "NÚÑEZ");
  EXPECT_EQ(s->displayFields(6).givenText1, "");
  EXPECT_EQ(s->originalPieceText(s->individual(3).surnamePiece()), "王");
}

TEST_F(SourceTest, DisplayTextsOfAPafDirectoryAreItsOwnInUtf8) {
  db.person("N\xA3\xA4" "ez", "Jos\x82", "", 'M').born(kNoDate, {"M\x81nchen", "", ""});  // 5
  std::unique_ptr<Source> s = openDir();
  EXPECT_FALSE(s->hasOriginalTexts());
  EXPECT_EQ(s->originalPieceText(s->individual(5).surnamePiece()), "");
  const PersonFields f = s->displayFields(5);
  // Code page 437 has no capital ú: the display has it.
  EXPECT_EQ(s->fields(5).surnameText, "N\xA3\xA5" "EZ");
  EXPECT_EQ(f.surnameText, "NÚÑEZ");
  EXPECT_EQ(f.givenText1, ", José");
  EXPECT_EQ(f.birthPlaceText, "München");
  EXPECT_EQ(s->displayFields(1).surnameText + s->displayFields(1).givenText1 +
                s->displayFields(1).givenText2,
            "SMITH, John William");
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
