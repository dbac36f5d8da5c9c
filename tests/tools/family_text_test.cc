// The family text that the database maker reads: dates, places, names in
// code page 437, the links between persons and marriages, and the errors.
#include "support/family_text.h"

#include <gtest/gtest.h>

#include "paf/records.h"

namespace korvel::test {
namespace {

// Record `rin` starts at kIndividualRecordLength * rin, not rin - 1, so the file has a slot 0
// ahead of RIN 1. Nothing is checked against the file's size: `rin` must be a record that the file
// holds.
IndividualRecord individual(const std::string& file, int rin) {
  return IndividualRecord(reinterpret_cast<const uint8_t*>(file.data()) +
                          static_cast<size_t>(kIndividualRecordLength * rin));
}

// Same layout as for individuals: MRIN 1 is the second slot of the marriages file.
MarriageRecord marriage(const std::string& file, int mrin) {
  return MarriageRecord(reinterpret_cast<const uint8_t*>(file.data()) +
                        static_cast<size_t>(kMarriageRecordLength * mrin));
}

// Copies the four raw bytes of a date field into a DateBytes, so that it can be compared with what
// date() builds.
DateBytes dateAt(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

TEST(FamilyTextTest, DateForms) {
  // The last argument of date() is the distance from the first year to the second. A shortened
  // second year is the next later one with those final digits: 1699/00 means 1700, so 1, and
  // 1799/5 means 1805, so 6.
  struct Case {
    const char* text;
    DateBytes expected;
  } cases[] = {
      {"12 Jan 1890", date(1890, 1, 12)},
      {"Abt 12 Jan 1890", date(1890, 1, 12, Qualifier::kAbout)},
      {"aft 31 dec 1901", date(1901, 12, 31, Qualifier::kAfter)},
      {"Bef 1890", date(1890, 0, 0, Qualifier::kBefore)},
      {"Mar 1750/51", date(1750, 3, 0, Qualifier::kNone, 1)},
      {"Mar 1750/1751", date(1750, 3, 0, Qualifier::kNone, 1)},
      {"Feb 1699/00", date(1699, 2, 0, Qualifier::kNone, 1)},
      {"1799/5", date(1799, 0, 0, Qualifier::kNone, 6)},
      {"Jun 1855", date(1855, 6)},
      {"  1991 ", date(1991)},
      {"-", kNoDate},
      {"", kNoDate},
  };
  for (const Case& c : cases) {
    const auto parsed = parseFamilyDate(c.text);
    // Must be an ASSERT: the next line dereferences the optional, which is not allowed when it is
    // empty.
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
  // A bad text gives an empty optional, unlike "-" and "", which parse to kNoDate. Among the dual
  // years, 1890/1890 has a second year that is not later and 1750/2100 one that is 350 years on.
  for (const char* bad : {"12 1890", "Abt", "32 Jan 1890", "Jan", "1890/1890", "1750/2100", "0",
                          "Circa 1890", "12 Foo 1890", "1 2 Jan 1890", "18x0"}) {
    EXPECT_FALSE(parseFamilyDate(bad).has_value()) << bad;
  }
}

TEST(FamilyTextTest, PersonsMarriagesAndChildrenInAnyOrder) {
  // The marriage and the children come before the persons they name; RINs
  // follow the order of the person lines, MRINs that of the marriages.
  const PafBuilder db = buildFamily(
      "# a comment\n"
      "marriage john + mary\r\n"
      "  married Abt 1912 in Leeds, , England\n"
      "  children ann\n"
      "marriage - + mary\n"
      "  children bob\n"
      "\n"
      "person ann F Smith / Ann\n"
      "person john M Smith / John / William\n"
      "  born 12 Jan 1890 in , Kent, England\n"
      "  died Mar 1950/51\n"
      "person mary F Jones / Mary\n"
      "person bob M\n"
      "  born in Dover\n");
  const PafDatabase files = db.build();
  // The records below are read at fixed offsets up to RIN 4 and MRIN 2, so wrong counts have to
  // end the test here.
  ASSERT_EQ(db.individualCount(), 4);
  ASSERT_EQ(db.marriageCount(), 2);

  // The person lines come in the order ann, john, mary, bob, which gives RINs 1 to 4 although the
  // marriages name john and mary first.
  const IndividualRecord ann = individual(files.individuals, 1);
  const IndividualRecord john = individual(files.individuals, 2);
  const IndividualRecord mary = individual(files.individuals, 3);
  const IndividualRecord bob = individual(files.individuals, 4);
  EXPECT_EQ(ann.parentsMarriage(), 1);
  EXPECT_EQ(bob.parentsMarriage(), 2);
  EXPECT_EQ(john.parentsMarriage(), 0);
  EXPECT_EQ(john.ownMarriage(), 1);
  EXPECT_EQ(mary.ownMarriage(), 1);  // her first marriage, not the second
  EXPECT_EQ(ann.ownMarriage(), 0);
  EXPECT_EQ(marriage(files.marriages, 1).husbandRin(), 2);
  EXPECT_EQ(marriage(files.marriages, 1).wifeRin(), 3);
  // A "-" in place of a spouse is stored as RIN 0.
  EXPECT_EQ(marriage(files.marriages, 2).husbandRin(), 0);
  EXPECT_EQ(marriage(files.marriages, 2).wifeRin(), 3);

  EXPECT_EQ(john.sex(), 'M');
  EXPECT_EQ(ann.sex(), 'F');
  // Name and place fields hold links to texts, not the texts, so they are compared with the
  // builder's link for the same word; 0 is an empty piece.
  EXPECT_EQ(john.surnamePiece(), db.linkOf("Smith"));
  EXPECT_EQ(ann.surnamePiece(), db.linkOf("Smith"));
  EXPECT_EQ(john.givenPiece1(), db.linkOf("John"));
  EXPECT_EQ(john.givenPiece2(), db.linkOf("William"));
  EXPECT_EQ(ann.givenPiece2(), 0);
  EXPECT_EQ(bob.surnamePiece(), 0);
  EXPECT_EQ(bob.givenPiece1(), 0);

  EXPECT_EQ(dateAt(john.birthDate()), date(1890, 1, 12));
  EXPECT_EQ(dateAt(john.deathDate()), date(1950, 3, 0, Qualifier::kNone, 1));
  // An empty piece keeps its position: ", Kent, England" leaves piece 1 at 0 and puts Kent in
  // piece 2.
  EXPECT_EQ(john.birthPlace(1), 0);
  EXPECT_EQ(john.birthPlace(2), db.linkOf("Kent"));
  EXPECT_EQ(john.birthPlace(3), db.linkOf("England"));
  EXPECT_EQ(john.deathPlace(1), 0);
  // "born in Dover" has a place but no date, and the date field then holds kNoDate.
  EXPECT_EQ(dateAt(bob.birthDate()), kNoDate);
  EXPECT_EQ(bob.birthPlace(1), db.linkOf("Dover"));
  EXPECT_EQ(bob.birthPlace(2), 0);

  const MarriageRecord m = marriage(files.marriages, 1);
  EXPECT_EQ(dateAt(m.marriageDate()), date(1912, 0, 0, Qualifier::kAbout));
  EXPECT_EQ(m.marriagePlace(1), db.linkOf("Leeds"));
  EXPECT_EQ(m.marriagePlace(2), 0);
  EXPECT_EQ(m.marriagePlace(3), db.linkOf("England"));
}

TEST(FamilyTextTest, TextsAreStoredInCodePage437) {
  const PafBuilder db = buildFamily(
      "person a M Müller / Jürgen / Iñigo\n"
      "  born 1850 in Göteborg, Évreux, España\n");
  // The last name is split into two literals because a hex escape takes in every hex digit after
  // it: the final "a" would become part of \xA4.
  for (const char* cp437 : {"M\x81ller", "J\x81rgen", "I\xA4igo", "G\x94teborg", "\x90vreux",
                            "Espa\xA4"
                            "a"}) {
    EXPECT_GT(db.linkOf(cp437), 0) << cp437;
  }
  // Seventeen characters fit, whatever their UTF-8 length.
  EXPECT_NO_THROW(buildFamily("person a M ééééééééééééééééé\n"));
}

TEST(FamilyTextTest, ErrorsNameTheirLine) {
  struct Case {
    const char* text;
    // Counted from 1, blank lines included. An error about a link is expected at the line that
    // makes the link, such as the marriage naming an unknown person.
    int line;
    const char* says;
  } cases[] = {
      {"person a M A\nborn sometime\n", 2, "not a date"},
      {"person a M A\nperson a F B\n", 2, "twice"},
      {"\n\nborn 1890\n", 3, "without a person"},
      {"person a M A\n  born 1890\n  born 1891\n", 3, "twice"},
      {"person a MF A\n", 1, "one character"},
      {"person a\n", 1, "key and a sex"},
      {"marriage a b\n", 1, "HUSBAND + WIFE"},
      {"person a M A\nmarriage a + b\n", 2, "no person \"b\""},
      {"person a M A\nmarriage - + -\n  children a x\n", 3, "no person \"x\""},
      {"person a M A\nmarriage - + -\n  children a\nmarriage - + -\n  children a\n", 5,
       "already has parents (line 3)"},
      {"person a M Smithsonian-Whitfield\n", 1, "longer than 17"},
      {"person a M A / B / C / D\n", 1, "two given names"},
      {"person a M Łukasz\n", 1, "code page 437"},
      {"person a M A\n  born 1890 in\n", 2, "no place"},
      {"person a M A\n  born 1890 in a, b, c, d\n", 2, "three pieces"},
      {"person a M A\nmarried 1900\n", 2, "without a marriage"},
      {"people a M A\n", 1, "unknown statement"},
  };
  for (const Case& c : cases) {
    try {
      buildFamily(c.text);
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const FamilyTextError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace korvel::test
