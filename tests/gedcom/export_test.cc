// The GEDCOM export of a PAF 2 database: the records, the texts, the dates
// and places, the family links, and what damaged data gives.
#include "gedcom/export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

using gedcom::ExportResult;
using gedcom::PafFiles;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds the database in memory and hands over its images in the order individuals, marriages,
// names. PafFiles is filled by position, so the order here must follow its fields;
// EmptyAndShortFiles fills it in the same order.
PafFiles filesOf(const PafBuilder& db) {
  const PafDatabase built = db.build();
  return {built.individuals, built.marriages, built.names};
}

// Works on bytes in memory, with no directory involved. The database is built anew on each call,
// so a change made to `db` afterwards shows up only in a later call.
ExportResult exportOf(const PafBuilder& db) { return gedcom::exportGedcom(filesOf(db)); }

// getline drops the "\n" and gives no extra empty line for a text that ends in one. A "\r" would
// stay at the end of its line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of record `xref` ("@I1@"), without its "0" line.
std::vector<std::string> recordLines(const std::string& gedcom, const std::string& xref) {
  // An xref that is not in the file gives an empty list, so a comparison with expected lines fails
  // rather than crashes.
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : linesOf(gedcom)) {
    if (line[0] == '0') {
      // Decided afresh at every level-0 line, so a record ends where the next begins. The closing
      // "@" of the xref keeps "@I1@" from matching "@I10@".
      inside = line.starts_with("0 " + xref + " ");
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The xrefs of the level-0 records of a type ("INDI").
std::vector<std::string> recordsOfType(const std::string& gedcom, const std::string& type) {
  std::vector<std::string> xrefs;
  for (const std::string& line : linesOf(gedcom)) {
    // HEAD and TRLR have no xref and fail the first test. The "@ " before the type makes it match
    // the whole tag, not just the end of a longer one.
    if (line.starts_with("0 @") && line.ends_with("@ " + type)) {
      // Cuts off "0 " in front and the blank and type behind. "0 @I1@ INDI" has 11 characters: 11
      // - 3 - 4 leaves 4, which is "@I1@".
      xrefs.push_back(line.substr(2, line.size() - 3 - type.size()));
    }
  }
  return xrefs;
}

// One string lets a test search all warnings at once and print them when it fails. No warnings
// give "".
std::string joined(const std::vector<std::string>& warnings) {
  std::string all;
  for (const std::string& w : warnings) all += w + "\n";
  return all;
}

// What every file must be, damaged input or not: lines "LEVEL TAG ..." with
// levels that rise by one at most, every pointer to a record that exists,
// and the links of families seen from both sides: FAMS of a person exactly
// where the family names the person as HUSB or WIFE, FAMC exactly where it
// names the person as CHIL.
void expectWellFormed(const std::string& gedcom) {
  std::set<std::string> defined;
  // Both sets hold (person, family and role), so they can be compared directly. "1 FAMS @F1@" in
  // @I1@ and "1 HUSB @I1@" in @F1@ both become ("@I1@", "@F1@ spouse"). Multisets keep duplicates:
  // a link written twice on one side and once on the other is an error.
  std::multiset<std::pair<std::string, std::string>> fromPeople, fromFamilies;
  // Checked after the loop, because pointers may run ahead of their records: the header names
  // @U1@, and individuals name families that follow them.
  std::vector<std::string> pointers;
  std::string current;
  int level = 0;
  const std::vector<std::string> lines = linesOf(gedcom);
  // front() and back() below need at least one line. A failed ASSERT leaves this helper but not
  // the test that called it.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "0 HEAD");
  EXPECT_EQ(lines.back(), "0 TRLR");
  // The export ends its lines with LF alone.
  EXPECT_EQ(gedcom.find('\r'), std::string::npos);
  for (const std::string& line : lines) {
    // Three characters are the shortest line possible, such as "1 X"; line[0] and substr(2) below
    // rely on it.
    ASSERT_GE(line.size(), 3u) << line;
    // The level is read from one digit and the rest from index 2, which holds for levels 0 to 9.
    const int l = line[0] - '0';
    // A level may fall by any amount but rise by one at most: after level 2, levels 0 to 3 pass.
    // `level` starts at 0 for the first line.
    EXPECT_TRUE(l >= 0 && l <= level + 1) << line;
    level = l;
    std::istringstream words(line.substr(2));
    std::string first, second;
    // On a level-0 line `first` is the xref, or the tag when there is none. On the others `first`
    // is the tag and `second` the first word of the value, empty when there is no value.
    words >> first >> second;
    if (l == 0) {
      // HEAD and TRLR leave `current` empty, so the lines under HEAD do not count as part of the
      // record before them.
      current = first.starts_with("@") ? first : "";
      if (!current.empty()) {
        // insert() gives false in `second` when the xref is already there, which means two records
        // share it.
        EXPECT_TRUE(defined.insert(current).second) << "twice: " << line;
      }
      continue;
    }
    // A value that begins with "@@" is text with a doubled at sign, as in the NamePieces test, and
    // not a pointer.
    if (second.starts_with("@") && second.ends_with("@") && !second.starts_with("@@")) {
      pointers.push_back(second);
      if (first == "FAMS") fromPeople.insert({current, second + " spouse"});
      if (first == "FAMC") fromPeople.insert({current, second + " child"});
      if (first == "HUSB" || first == "WIFE") fromFamilies.insert({second, current + " spouse"});
      if (first == "CHIL") fromFamilies.insert({second, current + " child"});
    }
  }
  for (const std::string& p : pointers) EXPECT_TRUE(defined.count(p)) << "no record " << p;
  // Fails when a link is missing, extra or repeated on either side, or has the wrong role.
  EXPECT_EQ(fromPeople, fromFamilies);
}

// Compares the complete text, so the order of the records and of the lines in them is fixed too.
// John, Mary and Ann get RINs 1 to 3 in the order they are added. The family's CHIL line comes
// from Ann's link to her parents' marriage. Day 0 leaves the day out ("ABT MAR 1950"), and an
// empty place piece in front of a filled one keeps its comma.
TEST(GedcomExportTest, SmallFamilyWhole) {
  PafBuilder db;
  const int john = db.person("Smith", "John", "William", 'M')
                       .born(date(1890, 1, 12), {"Dover", "", "Kent"})
                       .died(date(1950, 3, 0, Qualifier::kAbout), {"Leeds"});
  const int mary = db.person("Jones", "Mary", "", 'F').born(date(1892, 0, 0, Qualifier::kAfter));
  const int m = db.marriage(john, mary).on(date(1912, 6, 5)).at({"", "Kent", "England"});
  db.parents(db.person("Smith", "Ann", "", 'F'), m);
  const ExportResult r = exportOf(db);
  EXPECT_EQ(r.gedcom,
            "0 HEAD\n"
            "1 SOUR KORVEL\n"
            "2 VERS 1.0\n"
            "2 NAME KORVEL\n"
            "1 SUBM @U1@\n"
            "1 GEDC\n"
            "2 VERS 5.5.1\n"
            "2 FORM LINEAGE-LINKED\n"
            "1 CHAR UTF-8\n"
            "1 NOTE This file holds only the fields that KORVEL reads from a PAF 2 database:\n"
            "2 CONT names, sex, birth, death, parents and marriages.\n"
            "2 CONT It is not a full copy of the PAF 2 database.\n"
            "0 @U1@ SUBM\n"
            "1 NAME Unknown\n"
            "0 @I1@ INDI\n"
            "1 NAME John William /Smith/\n"
            "1 SEX M\n"
            "1 BIRT\n"
            "2 DATE 12 JAN 1890\n"
            "2 PLAC Dover, , Kent\n"
            "1 DEAT\n"
            "2 DATE ABT MAR 1950\n"
            "2 PLAC Leeds\n"
            "1 FAMS @F1@\n"
            "0 @I2@ INDI\n"
            "1 NAME Mary /Jones/\n"
            "1 SEX F\n"
            "1 BIRT\n"
            "2 DATE AFT 1892\n"
            "1 FAMS @F1@\n"
            "0 @I3@ INDI\n"
            "1 NAME Ann /Smith/\n"
            "1 SEX F\n"
            "1 FAMC @F1@\n"
            "0 @F1@ FAM\n"
            "1 HUSB @I1@\n"
            "1 WIFE @I2@\n"
            "1 CHIL @I3@\n"
            "1 MARR\n"
            "2 DATE 5 JUN 1912\n"
            "2 PLAC , Kent, England\n"
            "0 TRLR\n");
  EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
  EXPECT_EQ(r.individuals, 3);
  EXPECT_EQ(r.families, 1);
}

// The DATE of a birth stored as `when`, "" when there is none.
struct DateCase {
  DateBytes stored;
  std::string gedcom;
  // True when the stored date does not fit a GEDCOM date as it is, so that part of it is dropped
  // or it is written as a phrase in parentheses.
  bool warned;
};

TEST(GedcomExportTest, Dates) {
  // The last argument of date() is the distance to the second year. 1699 with 1 gives 1700,
  // written "/00". Distances 5 and 2 do not fit the two-digit form and give a phrase in
  // parentheses with both years in full. A month above 12, or a day without a month, leaves the
  // year alone; a qualifier such as ABT stays.
  const DateCase cases[] = {
      {date(1890, 1, 12), "12 JAN 1890", false},
      {rawDate(0x76, 0x20, 0xB1, 0x00), "ABT 12 JAN 1890", false},
      {rawDate(0x76, 0xD6, 0x7F, 0x00), "AFT 31 DEC 1901", false},
      {rawDate(0x76, 0x20, 0x00, 0x00), "BEF 1890", false},
      {date(1890, 2), "FEB 1890", false},
      {date(1900, 2, 31), "31 FEB 1900", false},  // as stored; not checked
      {date(1890, 11, 0, Qualifier::kAfter), "AFT NOV 1890", false},
      // Dual years: the second year's last two digits, also across a century.
      {rawDate(0x6D, 0x61, 0x82, 0x01), "MAR 1750/51", false},
      {date(1699, 2, 3, Qualifier::kBefore, 1), "BEF 3 FEB 1699/00", false},
      // Years that the charts leave blank are exported as stored.
      {rawDate(0x7C, 0x80, 0x86, 0x00), "1 JAN 1992", false},
      {date(2024, 12, 25), "25 DEC 2024", false},
      {date(4095), "4095", false},
      {date(1), "1", false},
      // No year: no date, whatever else is set.
      {kNoDate, "", false},
      {rawDate(0x00, 0x00, 0x86, 0x00), "", false},
      // What GEDCOM dates cannot hold.
      {date(1800, 13, 2), "1800", true},
      {date(1800, 31, 0, Qualifier::kAbout), "ABT 1800", true},
      {date(1890, 0, 7), "1890", true},
      {date(1750, 0, 0, Qualifier::kAbout, 5), "(Abt 1750/1755)", true},
      {date(1750, 3, 12, Qualifier::kNone, 2), "(12 Mar 1750/1752)", true},
  };
  PafBuilder db;
  // RINs are given in the order of adding, from 1, so case i is record i + 1. The loop below
  // counts `rin` along with the cases and relies on this.
  for (const DateCase& c : cases) db.person("Smith", "John").born(c.stored);
  const ExportResult r = exportOf(db);
  int rin = 1;
  for (const DateCase& c : cases) {
    const std::vector<std::string> lines = recordLines(r.gedcom, "@I" + std::to_string(rin) + "@");
    std::string found;
    for (const std::string& line : lines) {
      // "2 DATE " has 7 characters. The birth is the sole event stored for these people, so no
      // other DATE can be taken for it.
      if (line.starts_with("2 DATE ")) found = line.substr(7);
    }
    EXPECT_EQ(found, c.gedcom) << "RIN " << rin;
    // Without date or place there is no BIRT at all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 BIRT"), c.gedcom.empty() ? 0 : 1);
    // The colon after the number keeps RIN 1 from matching a warning about RIN 16. Warnings are
    // checked both ways: a date that fits must not produce one.
    const std::string prefix = "INDIV2.DAT RIN " + std::to_string(rin) + ": the birth date";
    EXPECT_EQ(joined(r.warnings).find(prefix + ":") != std::string::npos, c.warned)
        << "RIN " << rin << "\n"
        << joined(r.warnings);
    ++rin;
  }
}

TEST(GedcomExportTest, NamePieces) {
  struct Case {
    std::string surname, given1, given2;
    std::string name;  // the NAME value, "" for no NAME line
  };
  // Given names without a surname keep the empty slashes ("John //"), while three empty pieces
  // give no NAME line at all. A piece of 17 blanks counts as empty. The `s` suffix on "Smith\0"
  // keeps the zero byte in the string; a plain literal converted to std::string would end before
  // it.
  const Case cases[] = {
      {"Smith", "John", "William", "John William /Smith/"},
      {"Smith", "", "William", "William /Smith/"},
      {"Smith", "", "", "/Smith/"},
      {"", "John", "", "John //"},
      {"", "", "", ""},
      // Letters above 127 are text, also at the end; code page 437 to UTF-8.
      {"M\x81ller", "Andr\x82", "J\x81rgen", "André Jürgen /Müller/"},
      {"Ortega", "Jos\x82", "", "José /Ortega/"},
      // Filler at either end: blanks, zeros, code 255.
      {"Smith\0"s, " John", "Ann\xFF", "John Ann /Smith/"},
      {std::string(17, ' '), "John", "", "John //"},
      // A piece that begins with a digit is a name like any other.
      {"Smith", "2nd", "3 Oaks", "2nd 3 Oaks /Smith/"},
      // Stored "UNKNOWN" is kept as stored; "@" is doubled.
      {"UNKNOWN", "Jo@n", "", "Jo@@n /UNKNOWN/"},
  };
  PafBuilder db;
  // Every record gets a sex, so the case without any name is still a person and not an unused
  // record.
  for (const Case& c : cases) db.person(c.surname, c.given1, c.given2, 'M');
  const ExportResult r = exportOf(db);
  int rin = 1;
  for (const Case& c : cases) {
    const std::vector<std::string> lines = recordLines(r.gedcom, "@I" + std::to_string(rin) + "@");
    std::string found;
    for (const std::string& line : lines) {
      // "1 NAME " has 7 characters. `found` stays empty when there is no NAME line, which is what
      // the case without names expects.
      if (line.starts_with("1 NAME ")) found = line.substr(7);
    }
    EXPECT_EQ(found, c.name) << "RIN " << rin;
    ++rin;
  }
  EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
}

TEST(GedcomExportTest, SeparatorsWithinPieces) {
  // "/" in a name piece and "," in a place piece would move the pieces
  // after them in every reader.
  PafBuilder db;
  // RIN 1 has a separator in both a name and a place. RIN 3 below has them the other way round, a
  // comma in the surname and a slash in the place, where they separate nothing.
  db.person("Brown", "Anne/Marie", "", 'F').born(kNoDate, {"Washington, DC", "", "USA"});
  db.person("Smith/Jones", "", "", 'M');
  db.person("O,Neil", "Pat", "", 'M').died(kNoDate, {"Dover", "a/b"});
  const ExportResult r = exportOf(db);
  // In NAME the slash becomes U+2044 and in PLAC the comma becomes U+201A, so a reader still
  // splits the pieces in the right places. GIVN and SURN have no separators inside and carry the
  // name with its own slash.
  EXPECT_THAT(
      recordLines(r.gedcom, "@I1@"),
      ElementsAre("1 NAME Anne\xE2\x81\x84Marie /Brown/", "2 GIVN Anne/Marie", "2 SURN Brown",
                  "1 SEX F", "1 BIRT", "2 PLAC Washington\xE2\x80\x9A DC, , USA"));
  // Without given names there is no GIVN line, only SURN.
  EXPECT_THAT(recordLines(r.gedcom, "@I2@"),
              ElementsAre("1 NAME /Smith\xE2\x81\x84Jones/", "2 SURN Smith/Jones", "1 SEX M"));
  // Where GEDCOM has no separator of its own, the piece stays as it is.
  EXPECT_THAT(recordLines(r.gedcom, "@I3@"),
              ElementsAre("1 NAME Pat /O,Neil/", "1 SEX M", "1 DEAT", "2 PLAC Dover, a/b"));
  // ElementsAre wants exactly these three warnings in this order, so RIN 3 must give none. The
  // name is quoted with its original slash, not the replacement.
  EXPECT_THAT(r.warnings,
              ElementsAre(HasSubstr("INDIV2.DAT RIN 1: the name \"Anne/Marie /Brown/\""),
                          HasSubstr("INDIV2.DAT RIN 1: the birth place has a piece that holds"),
                          HasSubstr("INDIV2.DAT RIN 2: the name \"/Smith/Jones/\"")));
}

TEST(GedcomExportTest, PlacesKeepThePositionOfTheirPieces) {
  // Empty pieces at the end are dropped with their commas. Those in front of a filled piece stay,
  // so that "France" as the third piece is still third: ", , France".
  const std::pair<Place, std::string> cases[] = {
      {{"Canterbury", "Kent", "England"}, "Canterbury, Kent, England"},
      {{"Dover", "", "Kent"}, "Dover, , Kent"},
      {{"", "Kent", "England"}, ", Kent, England"},
      {{"", "", "France"}, ", , France"},
      {{"Leeds", "", ""}, "Leeds"},
      {{"Leeds", "Yorkshire", ""}, "Leeds, Yorkshire"},
      {{"", "", ""}, ""},
      {{"Z\x81rich"}, "Zürich"},
  };
  PafBuilder db;
  // No death date is stored, so whether a DEAT appears depends on the place alone.
  for (const auto& [where, text] : cases) db.person("Smith", "John").died(kNoDate, where);
  const ExportResult r = exportOf(db);
  int rin = 1;
  for (const auto& [where, text] : cases) {
    const std::vector<std::string> lines = recordLines(r.gedcom, "@I" + std::to_string(rin) + "@");
    // A place with three empty pieces must leave out DEAT altogether, not write an empty PLAC. The
    // SEX line comes from the sex that person() stores when none is passed.
    const std::vector<std::string> expected =
        text.empty() ? std::vector<std::string>{"1 NAME John /Smith/", "1 SEX M"}
                     : std::vector<std::string>{"1 NAME John /Smith/", "1 SEX M", "1 DEAT",
                                                "2 PLAC " + text};
    EXPECT_EQ(lines, expected) << "RIN " << rin;
    ++rin;
  }
}

TEST(GedcomExportTest, SexAndUnusedRecords) {
  PafBuilder db;
  db.person("Smith", "John", "", 'M');           // 1
  db.person("", "", "", '\0');                   // 2: nothing set: unused
  db.person("", "", "", ' ');                    // 3: a blank sex alone: unused
  db.person("", "", "", '\0').byteAt(50, 0x41);  // 4: only bytes that are not read
  db.person("", "", "", 'F');                    // 5: the sex alone is a person
  db.person("Smith", "Pat", "", 'X');            // 6
  db.person("", "", "", '\0').born(date(1900));  // 7
  // RIN 8: zero in both marriage links means no marriage, so the record stays unused.
  db.person("", "", "", '\0').ownMarriage(0).int16At(IndividualRecord::kParentsMarriage, 0);
  const ExportResult r = exportOf(db);
  // Unused records leave gaps in the numbers. The xref is always the RIN, so RIN 5 is @I5@
  // although it is the second person written.
  EXPECT_THAT(recordsOfType(r.gedcom, "INDI"), ElementsAre("@I1@", "@I5@", "@I6@", "@I7@"));
  EXPECT_THAT(recordLines(r.gedcom, "@I5@"), ElementsAre("1 SEX F"));
  // A stored 'X' and, for RIN 7 below, a zero byte both give SEX U.
  EXPECT_THAT(recordLines(r.gedcom, "@I6@"), ElementsAre("1 NAME Pat /Smith/", "1 SEX U"));
  EXPECT_THAT(recordLines(r.gedcom, "@I7@"), ElementsAre("1 SEX U", "1 BIRT", "2 DATE 1900"));
  EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
}

TEST(GedcomExportTest, FamiliesFromBothSides) {
  PafBuilder db;
  const int john = db.person("Smith", "John", "", 'M');  // 1
  const int mary = db.person("Jones", "Mary", "", 'F');  // 2
  const int kate = db.person("Brown", "Kate", "", 'F');  // 3
  const int first = db.marriage(john, mary);             // 1: own marriage of both
  const int second = db.marriage(john, kate);            // 2: John's second, Kate's own
  const int unknownFather = db.marriage(0, kate);        // 3
  // Children added out of order of their marriages, and a marriage with no
  // spouses at all whose only record is its children.
  const int orphans = db.marriage(0, 0);                          // 4
  db.parents(db.person("Smith", "Tom", "", 'M'), second);         // 4
  db.parents(db.person("Smith", "Ann", "", 'F'), first);          // 5
  db.parents(db.person("Smith", "Bob", "", 'M'), second);         // 6
  db.parents(db.person("Brown", "Joe", "", 'M'), unknownFather);  // 7
  db.parents(db.person("Grey", "Sue", "", 'F'), orphans);         // 8
  db.marriage(0, 0);                                              // 5: nothing at all
  // Mary's second marriage (MRIN 6) is her own: it comes first.
  const int peter = db.person("White", "Peter", "", 'M');  // 9
  // The new marriage gets MRIN 6. Setting it as Mary's own moves MRIN 1 behind it in her FAMS
  // lines; MRIN 1 is still found, because its record names her as wife.
  db.individual(mary).ownMarriage(db.marriage(peter, mary));
  const ExportResult r = exportOf(db);
  EXPECT_THAT(recordLines(r.gedcom, "@I2@"),
              ElementsAre("1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F6@", "1 FAMS @F1@"));
  EXPECT_THAT(recordLines(r.gedcom, "@I1@"),
              ElementsAre("1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@", "1 FAMS @F2@"));
  EXPECT_THAT(recordLines(r.gedcom, "@I3@"),
              ElementsAre("1 NAME Kate /Brown/", "1 SEX F", "1 FAMS @F2@", "1 FAMS @F3@"));
  // Children come in the order of their RINs, not of the marriages they were added for: Tom (4),
  // then Bob (6).
  EXPECT_THAT(recordLines(r.gedcom, "@F2@"),
              ElementsAre("1 HUSB @I1@", "1 WIFE @I3@", "1 CHIL @I4@", "1 CHIL @I6@"));
  EXPECT_THAT(recordLines(r.gedcom, "@F3@"), ElementsAre("1 WIFE @I3@", "1 CHIL @I7@"));
  EXPECT_THAT(recordLines(r.gedcom, "@F4@"), ElementsAre("1 CHIL @I8@"));
  // MRIN 5 has neither spouses nor children and is left out. MRIN 4 has no spouses either, but
  // Sue's link to it makes it a family.
  EXPECT_THAT(recordsOfType(r.gedcom, "FAM"), ElementsAre("@F1@", "@F2@", "@F3@", "@F4@", "@F6@"));
  EXPECT_THAT(recordLines(r.gedcom, "@I8@"),
              ElementsAre("1 NAME Sue /Grey/", "1 SEX F", "1 FAMC @F4@"));
  expectWellFormed(r.gedcom);
  EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
}

// RINs and MRINs from 32768 up are stored as negative 16-bit numbers; they
// are records like any other.
TEST(GedcomExportTest, HighNumbersAreReadUnsigned) {
  PafBuilder db;
  // Fills RINs 1 to 32767, so that the next person gets 32768, the first number that does not fit
  // a signed 16-bit field. Being unused, these records add nothing to the output.
  for (int i = 1; i < 32768; ++i) db.person("", "", "", '\0');  // unused
  const int husband = db.person("Smith", "John", "", 'M');      // 32768
  const int wife = db.person("Jones", "Mary", "", 'F');         // 32769
  // The same for marriages: 32767 empty ones put the real one at MRIN 32768.
  for (int i = 1; i < 32768; ++i) db.marriage(0, 0);
  const int m = db.marriage(husband, wife);           // 32768
  db.parents(db.person("Smith", "Ann", "", 'F'), m);  // 32770
  const ExportResult r = exportOf(db);
  // A signed reading would turn 32768 into -32768 and lose the husband, the wife and the child's
  // link to the family.
  EXPECT_THAT(recordsOfType(r.gedcom, "INDI"), ElementsAre("@I32768@", "@I32769@", "@I32770@"));
  EXPECT_THAT(recordLines(r.gedcom, "@F32768@"),
              ElementsAre("1 HUSB @I32768@", "1 WIFE @I32769@", "1 CHIL @I32770@"));
  EXPECT_THAT(recordLines(r.gedcom, "@I32770@"), ::testing::Contains("1 FAMC @F32768@"));
  expectWellFormed(r.gedcom);
  EXPECT_TRUE(r.warnings.empty()) << joined(r.warnings);
}

// Each kind of damage: the warning that names the record, and a file that
// is still whole and holds everything else.
TEST(GedcomExportTest, DamagedRecordsAreWarnedAboutAndPassedOver) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below must not capture anything. Each gets the
    // database with the family already in it.
    void (*damage)(PafBuilder& db);
    // A part of the warning that must appear; the damage may cause other warnings as well.
    const char* warning;
    const char* record;  // a record whose lines are checked
    std::vector<std::string> lines;
  };
  // The family that every case damages: John (1) and Mary (2), married
  // (MRIN 1), their son Tom (3) born in Dover, Kent; Kate (4) unmarried.
  const auto family = [](PafBuilder& db) {
    // The numbers follow from the order of these calls. The cases below use them as fixed values,
    // so a person or marriage added in between would shift them.
    const int john = db.person("Smith", "John", "", 'M');
    const int mary = db.person("Jones", "Mary", "", 'F');
    const int m = db.marriage(john, mary).on(date(1912));
    db.parents(db.person("Smith", "Tom", "", 'M').born(date(1913), {"Dover", "Kent"}), m);
    db.person("Brown", "Kate", "", 'F');
  };
  // A bad link is dropped and the rest of the record kept: a lost surname leaves "Kate //", a lost
  // first place piece leaves ", Kent". Links are read unsigned, so -1 is reported as 65535 and -3
  // as 65533. The cut file has 5 * 92 - 80 = 380 bytes, which is four whole records, the header
  // among them, and 12 bytes of Kate's. Her name and sex lie within those 12 and are still
  // exported.
  const Case cases[] = {
      {"husband past the end of INDIV2.DAT",
       [](PafBuilder& db) { db.marriageOf(1).int16At(MarriageRecord::kHusbandRin, 9); },
       "MARR2.DAT MRIN 1: the husband RIN 9 points past the end of INDIV2.DAT",
       "@F1@",
       {"1 WIFE @I2@", "1 CHIL @I3@", "1 MARR", "2 DATE 1912"}},
      {"wife an unused record",
       [](PafBuilder& db) {
         // RIN 5 exists, so this link is within the file and differs from the case before. The
         // added record is not exported, which keeps the count of individuals at 4.
         db.person("", "", "", '\0');  // 5
         db.marriageOf(1).int16At(MarriageRecord::kWifeRin, 5);
       },
       "MARR2.DAT MRIN 1: the wife RIN 5 is an unused record",
       "@F1@",
       {"1 HUSB @I1@", "1 CHIL @I3@", "1 MARR", "2 DATE 1912"}},
      {"the same individual as husband and wife",
       [](PafBuilder& db) { db.marriageOf(1).int16At(MarriageRecord::kWifeRin, 1); },
       "MARR2.DAT MRIN 1: the wife RIN 1 is the husband as well",
       "@F1@",
       {"1 HUSB @I1@", "1 CHIL @I3@", "1 MARR", "2 DATE 1912"}},
      {"parents' marriage past the end of MARR2.DAT",
       [](PafBuilder& db) { db.individual(3).parentsMarriage(7); },
       "INDIV2.DAT RIN 3: the parents' marriage MRIN 7 points past the end of MARR2.DAT",
       "@I3@",
       {"1 NAME Tom /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1913", "2 PLAC Dover, Kent"}},
      {"parents' marriage stored negative, past the end read unsigned",
       [](PafBuilder& db) { db.individual(3).parentsMarriage(-1); },
       "INDIV2.DAT RIN 3: the parents' marriage MRIN 65535 points past the end",
       "@F1@",
       {"1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 DATE 1912"}},
      {"own marriage past the end",
       [](PafBuilder& db) { db.individual(4).ownMarriage(3); },
       "INDIV2.DAT RIN 4: the own marriage MRIN 3 points past the end of MARR2.DAT",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
      {"own marriage that does not name the individual",
       [](PafBuilder& db) { db.individual(4).ownMarriage(1); },
       "INDIV2.DAT RIN 4: the own marriage MRIN 1 does not name the individual",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
      {"surname link past the end of NAME2.DAT",
       [](PafBuilder& db) { db.individual(4).rawLink(IndividualRecord::kSurnamePiece, 500); },
       "INDIV2.DAT RIN 4: the surname link 500 points past the end of NAME2.DAT",
       "@I4@",
       {"1 NAME Kate //", "1 SEX F"}},
      {"place link past the end, stored negative",
       [](PafBuilder& db) { db.individual(3).rawLink(IndividualRecord::kBirthPlace1, -3); },
       "INDIV2.DAT RIN 3: the birth place link 65533 points past the end of NAME2.DAT",
       "@I3@",
       {"1 NAME Tom /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1913", "2 PLAC , Kent", "1 FAMC @F1@"}},
      {"name tree in a circle",
       [](PafBuilder& db) {
         const int kent = db.linkOf("Kent");
         // The second argument is the left link and the third the right one, as the warning of the
         // next case shows. Texts are reached through the links in the records and not through the
         // tree, so "Dover, Kent" still comes out whole.
         db.setLinks(kent, db.linkOf("Brown"), 1);  // right back to the root
       },
       "the tree runs in a circle",
       "@I3@",
       {"1 NAME Tom /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1913", "2 PLAC Dover, Kent",
        "1 FAMC @F1@"}},
      {"name tree link past the end",
       [](PafBuilder& db) { db.setLinks(db.linkOf("Kent"), 0, 400); },
       "the right link 400 points past the end of the file",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
      {"INDIV2.DAT cut in the last record",
       [](PafBuilder& db) { db.truncate(PafFile::kIndividuals, 5 * kIndividualRecordLength - 80); },
       "INDIV2.DAT: its last record, record 5, has only 12 of its 92 bytes",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
      {"header's highest RIN beyond the file",
       [](PafBuilder& db) { db.highestRin(9); },
       "INDIV2.DAT: the header gives the highest RIN as 9, but the file ends at RIN 4",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
      {"header's highest RIN beyond any number of records",
       [](PafBuilder& db) { db.setBytes(PafFile::kIndividuals, 1, 1, "7777777777"); },
       "INDIV2.DAT: the header gives the highest RIN as 7777777777, but the file ends at RIN 4",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
      {"individuals past the header's highest RIN",
       [](PafBuilder& db) { db.highestRin(2); },
       "INDIV2.DAT: 2 individuals have RINs above the header's highest RIN 2",
       "@I4@",
       {"1 NAME Kate /Brown/", "1 SEX F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new database for each case, so that no damage carries over to the next.
    PafBuilder db;
    family(db);
    // Must come after family(), since the lambdas change records that it adds.
    c.damage(db);
    const ExportResult r = exportOf(db);
    EXPECT_THAT(joined(r.warnings), HasSubstr(c.warning));
    EXPECT_EQ(recordLines(r.gedcom, c.record), c.lines);
    // Holds for every case: damage costs links or texts, but never one of the four people or the
    // family.
    EXPECT_EQ(recordsOfType(r.gedcom, "INDI").size(), 4u);
    EXPECT_EQ(recordsOfType(r.gedcom, "FAM").size(), 1u);
    // A dropped link has to vanish from both records. When the husband's RIN is bad, for example,
    // the family has no HUSB line and John must have no FAMS line.
    expectWellFormed(r.gedcom);
  }
}

// Files that hold nothing but headers, or less: still a whole file.
TEST(GedcomExportTest, EmptyAndShortFiles) {
  // The first case is one blank record, the header, with the other two files empty. In the second
  // all three files are shorter than one record. The third has two records each of individuals and
  // marriages, of which the first is the header.
  const PafFiles cases[] = {
      {std::string(kIndividualRecordLength, ' '), "", ""},
      {std::string(10, ' '), std::string(5, 'x'), std::string(3, 'y')},
      {std::string(kIndividualRecordLength, ' ') + std::string(kIndividualRecordLength, '\xFF'),
       std::string(kMarriageRecordLength * 2, '\xFF'), std::string(kNamePieceRecordLength, ' ')},
  };
  for (const PafFiles& files : cases) {
    const ExportResult r = gedcom::exportGedcom(files);
    expectWellFormed(r.gedcom);
  }
  // Every byte 0xFF: one individual, one marriage, all of whose links are
  // past the end.
  const ExportResult r = gedcom::exportGedcom(cases[2]);
  EXPECT_EQ(r.individuals, 1);
  EXPECT_EQ(r.families, 1);
  // Two bytes of 0xFF read as an unsigned number give 65535.
  EXPECT_THAT(joined(r.warnings), HasSubstr("MARR2.DAT MRIN 1: the husband RIN 65535 points past"));
}

// --- the files of a directory ----------------------------------------------------

TEST(GedcomExportFilesTest, WritesTheFileOrNothing) {
  TempDir dir;
  PafBuilder db;
  db.person("Smith", "John");
  // The files are written with upper-case names, and the export has to find them by directory
  // alone.
  db.write(dir.path(), NameCase::kUpper);
  const std::string out = dir.path() + "out.ged";
  std::ostringstream standardOutput, messages;

  EXPECT_EQ(gedcom::runExport({dir.path(), out}, standardOutput, messages), 0);
  // The file must hold the same bytes as the export in memory; nothing may go to standard output
  // or to the messages when a file is written without warnings.
  EXPECT_EQ(readFile(out), exportOf(db).gedcom);
  EXPECT_EQ(standardOutput.str(), "");
  EXPECT_EQ(messages.str(), "");

  // Without a trailing "/", to standard output.
  std::string noSlash = dir.path();
  // dir.path() ends in "/", which is why file names can be appended to it directly elsewhere.
  noSlash.pop_back();
  // An empty output name and "-" both mean standard output.
  for (const std::string& file : {""s, "-"s}) {
    std::ostringstream o, m;
    EXPECT_EQ(gedcom::runExport({noSlash, file}, o, m), 0);
    EXPECT_EQ(o.str(), exportOf(db).gedcom);
  }

  // No database: status 1, a message, no file.
  TempDir empty;
  // One directory that exists but holds no database, and one that does not exist.
  for (const std::string& where : {empty.path(), empty.path() + "missing/"}) {
    std::ostringstream o, m;
    // The output path lies in a directory that exists, so the file could have been created. That
    // it is absent shows that a failed export leaves nothing behind.
    EXPECT_EQ(gedcom::runExport({where, empty.path() + "out.ged"}, o, m), 1);
    EXPECT_THAT(m.str(), HasSubstr("korvel: "));
    EXPECT_EQ(o.str(), "");
    EXPECT_FALSE(std::filesystem::exists(empty.path() + "out.ged"));
  }
  // A file that cannot be written: status 1.
  std::ostringstream o, m;
  // Here the database is good and the output directory is missing; the message must name the path
  // that failed.
  EXPECT_EQ(gedcom::runExport({dir.path(), empty.path() + "no/such/dir.ged"}, o, m), 1);
  EXPECT_THAT(m.str(), HasSubstr("no/such/dir.ged"));
}

TEST(GedcomExportFilesTest, MissingMarriagesAndNamesAreWarnings) {
  TempDir dir;
  PafBuilder db;
  // No marriage is ever added, so MRIN 1 points past the end whether the marriages file is missing
  // or not.
  db.person("Smith", "John").parentsMarriage(1);
  db.write(dir.path());
  // write() without a NameCase gives lower-case names, so these are the files it made. remove()
  // reports no error for a name that does not exist.
  std::filesystem::remove(dir.path() + "marr2.dat");
  std::filesystem::remove(dir.path() + "name2.dat");
  std::ostringstream o, m;
  // Status 0: the individuals are enough for an export, and the two other files count as empty
  // when missing.
  EXPECT_EQ(gedcom::runExport({dir.path(), "-"}, o, m), 0);
  EXPECT_THAT(m.str(), HasSubstr("korvel: warning: MARR2.DAT is missing"));
  EXPECT_THAT(m.str(), HasSubstr("korvel: warning: NAME2.DAT is missing"));
  EXPECT_THAT(m.str(), HasSubstr("INDIV2.DAT RIN 1: the parents' marriage MRIN 1 points past"));
  // Without NAME2.DAT the name links lead nowhere, so the whole NAME line is gone, and the person
  // is still exported with the sex.
  EXPECT_THAT(recordLines(o.str(), "@I1@"), ElementsAre("1 SEX M"));
  // The files are not created by the export.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "marr2.dat"));
}

TEST(GedcomExportFilesTest, ManyWarningsAreCut) {
  TempDir dir;
  PafBuilder db;
  // Each person links to a marriage that does not exist and so gives one warning, 300 in all.
  for (int i = 0; i < 300; ++i) db.person().parentsMarriage(5);
  db.write(dir.path());
  std::ostringstream o, m;
  EXPECT_EQ(gedcom::runExport({dir.path(), "-"}, o, m), 0);
  const std::vector<std::string> lines = linesOf(m.str());
  // 100 warnings are shown and one closing line counts the others: 300 - 100 = 200.
  EXPECT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines.back(), "korvel: warning: 200 more warnings not shown");
  // The cut affects the messages alone; all 300 people are in the output.
  EXPECT_EQ(recordsOfType(o.str(), "INDI").size(), 300u);
}

}  // namespace
}  // namespace korvel::test
