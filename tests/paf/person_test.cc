// The display texts of one person.
#include "paf/person.h"

#include <gtest/gtest.h>

#include <string>

#include "console/ending.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

const std::string kNoSurname = "________";

class PersonFieldsTest : public ::testing::Test {
 protected:
  void open() {
    db.write(dir.path());
    openPafFiles(h.files, dir.path());
  }
  PersonFields read(int rin) {
    PersonFields fields;
    readPersonFields(h.program, fields, rin);
    return fields;
  }
  TempDir dir;
  Harness h;
  PafBuilder db;
};

TEST_F(PersonFieldsTest, Surnames) {
  const std::pair<std::string, std::string> cases[] = {
      {"", kNoSurname},                    // link 0: the header gives no piece
      {std::string(17, ' '), kNoSurname},  // trimmed to one blank
      {" ", kNoSurname},
      {"UNKNOWN", kNoSurname},
      {"UNKNOWN SMITH", kNoSurname},
      {" UNKNOWN", kNoSurname},
      {" UNKNOWNS", kNoSurname},
      {"Unknown", "UNKNOWN"},  // tested before folding
      {"UNKNOW", "UNKNOW"},
      {"  UNKNOWN", "  UNKNOWN"},
      {"XUNKNOWN", "XUNKNOWN"},
      {"mcdonald", "MCDONALD"},
      {"O'Brien", "O'BRIEN"},
      {"d{e}", "D{E}"},  // only letters change
      {"M\x81ller", "M\x9ALLER"},  // code page 437 capitals: MÜLLER
      {"N\xA3\xA4" "ez", "N\xA3\xA5" "EZ"},  // NúÑEZ: ú has no capital there
      {"Dupr\x82", "DUPR\x90"},  // the last letter stays
      {"\x86" "berg", "\x8F" "BERG"},
      {"Smith\0"s, "SMITH"},
      {"2nd", kNoSurname},  // reads as a number: no piece
      {"-", "-"},
  };
  for (const auto& [stored, shown] : cases) db.person(stored, "John");
  open();
  int rin = 1;
  for (const auto& [stored, shown] : cases) {
    EXPECT_EQ(read(rin++).surnameText, shown) << "\"" << stored << "\"";
  }
}

TEST_F(PersonFieldsTest, GivenNames) {
  struct Case {
    std::string given1, given2;
    std::string text1, text2;
  };
  const Case cases[] = {
      {"John", "William", ", John", " William"},
      {"", "William", "", ", William"},
      {"John", "", ", John", ""},
      {"", "", "", ""},
      {" ", "Ann", ",  ", " Ann"},  // a single blank counts as a piece
      {"", " ", "", ",  "},
      {"John", " ", ", John", "  "},
      {"1st", "Ann", "", ", Ann"},    // a piece that reads as a number does not
      {"jOHN", "x", ", jOHN", " x"},  // given names keep their case
  };
  for (const Case& c : cases) db.person("Smith", c.given1, c.given2);
  open();
  int rin = 1;
  for (const Case& c : cases) {
    const PersonFields f = read(rin++);
    EXPECT_EQ(f.givenText1, c.text1) << "\"" << c.given1 << "\" \"" << c.given2 << "\"";
    EXPECT_EQ(f.givenText2, c.text2) << "\"" << c.given1 << "\" \"" << c.given2 << "\"";
  }
}

TEST_F(PersonFieldsTest, Places) {
  struct Case {
    Place place;
    std::string text;
  };
  const Case cases[] = {
      {{"Dover", "", "Kent"}, "Dover, Kent"},
      {{"", "Kent", "England"}, ", Kent, England"},
      {{"Dover", "Kent", "England"}, "Dover, Kent, England"},
      {{"", "", "England"}, ", England"},
      {{"Dover", "", ""}, "Dover"},
      {{"", "", ""}, ""},
      {{" ", " ", ""}, " ,  "},
      {{"3 Oaks", "Kent", ""}, ", Kent"},
  };
  // Birth and death places come from their own fields.
  for (const Case& c : cases)
    db.person("Smith").born(kNoDate, c.place).died(kNoDate, {"Elsewhere"});
  for (const Case& c : cases)
    db.person("Jones").born(kNoDate, {"Elsewhere"}).died(kNoDate, c.place);
  open();
  const int count = static_cast<int>(std::size(cases));
  for (int i = 0; i < count; ++i) {
    const Place& p = cases[i].place;
    const std::string input = "{\"" + p.piece1 + "\", \"" + p.piece2 + "\", \"" + p.piece3 + "\"}";
    const PersonFields born = read(1 + i);
    EXPECT_EQ(born.birthPlaceText, cases[i].text) << input;
    EXPECT_EQ(born.deathPlaceText, "Elsewhere") << input;
    const PersonFields died = read(1 + count + i);
    EXPECT_EQ(died.deathPlaceText, cases[i].text) << input;
    EXPECT_EQ(died.birthPlaceText, "Elsewhere") << input;
  }
}

TEST_F(PersonFieldsTest, WholePersonAndCurrentRecord) {
  db.person("Smith", "John", "William", 'M')
      .born(date(1890, 1, 12), {"Dover", "", "Kent"})
      .died(date(1950, 3, 0, Qualifier::kAbout), {"", "Kent", "England"});
  const int mary = db.person("Jones", "Mary", "", 'F').rin();
  db.marriage(1, mary);
  db.person("Brown", "", "", 'F').born(date(0, 1, 1), {"Leeds"});  // year 0: no date
  db.person();                                                        // nothing at all
  open();

  PersonFields f;
  const IndividualRecord record = readPersonFields(h.program, f, 1);
  EXPECT_EQ(f.surnameText, "SMITH");
  EXPECT_EQ(f.givenText1, ", John");
  EXPECT_EQ(f.givenText2, " William");
  EXPECT_EQ(f.birthDateText, " 12 Jan 1890");
  EXPECT_EQ(f.birthPlaceText, "Dover, Kent");
  EXPECT_EQ(f.deathDateText, " Abt  Mar 1950");
  EXPECT_EQ(f.deathPlaceText, ", Kent, England");
  // The record stays current, so sex and marriage can be read after it.
  EXPECT_EQ(record.sex(), 'M');
  EXPECT_EQ(record.ownMarriage(), 1);

  // Every member is overwritten, also by empty texts.
  readPersonFields(h.program, f, 3);
  EXPECT_EQ(f.surnameText, "BROWN");
  EXPECT_EQ(f.givenText1, "");
  EXPECT_EQ(f.givenText2, "");
  EXPECT_EQ(f.birthDateText, "");
  EXPECT_EQ(f.birthPlaceText, "Leeds");
  EXPECT_EQ(f.deathDateText, "");
  EXPECT_EQ(f.deathPlaceText, "");

  readPersonFields(h.program, f, 4);
  EXPECT_EQ(f.surnameText, kNoSurname);
  EXPECT_EQ(f.birthPlaceText, "");

  // fillPersonFields works on a record the caller has read.
  fillPersonFields(h.program, f, readIndividual(h.program, mary));
  EXPECT_EQ(f.surnameText, "JONES");
  EXPECT_EQ(f.givenText1, ", Mary");
  EXPECT_EQ(h.screenText(), "");
}

// Links that designate no record, or records past the end, give empty
// pieces and never end the run.
TEST_F(PersonFieldsTest, DamagedLinks) {
  db.person("Smith", "John", "William")
      .born(date(1890), {"Dover", "Kent", "England"})
      .rawLink(IndividualRecord::kSurnamePiece, -1)     // 65535, beyond the end
      .rawLink(IndividualRecord::kGivenPiece1, 40000)  // beyond the end
      .rawLink(IndividualRecord::kGivenPiece2, 32767)  // beyond the end
      .rawLink(IndividualRecord::kBirthPlace1 + 2, -32768);  // 32768
  open();
  const PersonFields f = read(1);
  EXPECT_EQ(f.surnameText, kNoSurname);
  EXPECT_EQ(f.givenText1, "");
  EXPECT_EQ(f.givenText2, "");  // a record of zeros is no piece
  EXPECT_EQ(f.birthPlaceText, "Dover, England");
  EXPECT_EQ(h.screenText(), "");
}

// A failure inside the reader is reported with the number of the step it
// arose in: the individual's read, or the read of a piece.
TEST(PersonFieldsFailureTest, ReportsTheFailedStep) {
  struct Case {
    const char* what;
    double rin;
    bool namesOpen;
    int step;
  };
  const Case cases[] = {
      {"record number below 1", -5, true, 5800},
      {"names file not open", 1, false, 5920},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafBuilder db;
    db.person("Smith", "John");
    db.write(dir.path());
    Harness h;
    h.files.openRandom(kIndividualsChannel, dir.file("indiv2.dat"), kIndividualRecordLength,
                       Access::ReadOnly);
    if (c.namesOpen) {
      h.files.openRandom(kNamesChannel, dir.file("name2.dat"), kNamePieceRecordLength,
                         Access::ReadOnly);
    }
    h.key("a");  // Abort at the failure prompt
    PersonFields f;
    EXPECT_EQ(h.runPart([&](Program& p) { readPersonFields(p, f, c.rin); }), kExitAborted)
        << c.what;
    EXPECT_EQ(h.row(1), " " + std::to_string(c.step)) << c.what << "\n" << h.screenText();
    EXPECT_EQ(h.row(2), "Unknown Error Encountered.  Program Terminating.") << c.what;
  }
}

}  // namespace
}  // namespace korvel::test
