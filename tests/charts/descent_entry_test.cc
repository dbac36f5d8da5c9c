// The descent-line chart's entry layout and its relationship sentence, one
// entry or sentence at a time: screen rows and the bytes that the printer
// gets.
#include "charts/descent_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "charts/chart_fixtures.h"
#include "charts/relationship.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

std::string blanks(int n) { return std::string(n, ' '); }

// Dates are passed with a leading blank, as in " 1892", because the expected rows show nothing
// else between the label's colon and the date. Omitted texts stay empty, so a test names just the
// fields it needs.
PersonFields person(std::string given1, std::string given2, std::string surname,
                    std::string born = "", std::string bornAt = "", std::string died = "",
                    std::string diedAt = "") {
  PersonFields f;
  f.givenText1 = std::move(given1);
  f.givenText2 = std::move(given2);
  f.surnameText = std::move(surname);
  f.birthDateText = std::move(born);
  f.birthPlaceText = std::move(bornAt);
  f.deathDateText = std::move(died);
  f.deathPlaceText = std::move(diedAt);
  return f;
}

// GoogleTest builds a new fixture for each test, so the screen rows, printer bytes and line count
// start afresh. Within one test they accumulate over successive print calls.
class DescentEntryTest : public ::testing::Test {
 protected:
  DescentEntryTest() { h.program.destination.printerOn = true; }
  // Leaving out the marriage suits a line person, who gets no Marr line. A spouse printed without
  // it still gets the label, with nothing after it.
  void print(const PersonFields& fields, const DescentEntry& entry,
             const MarriageTexts& marriage = {}) {
    h.runPart([&](Program& p) { printDescentEntry(p, fields, entry, marriage); });
  }
  Harness h;
};

TEST_F(DescentEntryTest, LinePersonInBothForms) {
  // A start other than zero shows that the entry adds its lines to the running count instead of
  // setting it.
  h.program.printerLineCount = 5;
  print(person("John", "William", "SMITH", " 12 Jan 1890", "Dover, Kent", " 3 Mar 1950",
               "Canterbury, Kent"),
        DescentEntry{123, false, 1, 8});
  // Rows and columns count from 1. On the screen the entry's blank row comes above the name, while
  // on the printer the blank line comes after the details.
  EXPECT_EQ(h.row(1), "");
  EXPECT_EQ(h.row(2), " 1 > John William SMITH  (123)");
  // Column 4 holds the ">" and column 6 the first letter of the name. Column 30 is the closing
  // parenthesis, so the highlight runs from the name to the end of the number.
  EXPECT_EQ(h.colour(2, 4), kNormal);
  EXPECT_EQ(h.colour(2, 6), kBright);
  EXPECT_EQ(h.colour(2, 30), kBright);
  // The last entry value, 8, matches the column where the labels start, after 7 blanks. The place
  // starts in column 38: 7 blanks, 17 characters of label and date, then 13 blanks make 37.
  EXPECT_EQ(h.row(3), blanks(7) + "Born: 12 Jan 1890" + blanks(13) + "Dover, Kent");
  EXPECT_EQ(h.colour(3, 8), kNormal);
  EXPECT_EQ(h.row(4), blanks(7) + "Died: 3 Mar 1950" + blanks(14) + "Canterbury, Kent");
  EXPECT_EQ(h.row(5), "");
  // On paper label and date are padded to 38 characters before the place: 13 blanks of indent, 17
  // of text and 8 of padding.
  const std::string expected =
      "     1> John William SMITH  (123)\r\n"
      "             Born: 12 Jan 1890        Dover, Kent\r\n"
      "             Died: 3 Mar 1950         Canterbury, Kent\r\n"
      "\r\n";
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes);
  // Four lines are added to the 5: name, birth, death and the closing blank line.
  EXPECT_EQ(h.program.printerLineCount, 9);
}

TEST_F(DescentEntryTest, SpouseWithMarriageLine) {
  MarriageTexts marriage;
  marriage.dateText = " 3 Jun 1912";
  marriage.placePieces[0] = "Leeds";
  // The middle piece stays empty, so the join must not leave a doubled comma.
  marriage.placePieces[2] = "Yorkshire";
  print(person("Mary", "", "JONES", " 1892"), DescentEntry{124, true, 1, 8}, marriage);
  // The empty second given name still keeps its separator, hence two blanks before the surname.
  // The printer line has one more blank after "Spouse:" than the screen.
  EXPECT_EQ(h.row(2), blanks(5) + "Spouse: Mary  JONES  (124)");
  // Column 14 is the first letter of the spouse's name, which is not highlighted as a line
  // person's is.
  EXPECT_EQ(h.colour(2, 14), kNormal);
  EXPECT_EQ(h.row(3), blanks(7) + "Born: 1892");
  EXPECT_EQ(h.row(4), blanks(7) + "Died:");
  EXPECT_EQ(h.row(5), blanks(7) + "Marr: 3 Jun 1912" + blanks(14) + "Leeds, Yorkshire");
  // The padding to 38 is sent even when no place follows, so these lines end in blanks that the
  // comparison must include.
  const std::string expected =
      "           Spouse:  Mary  JONES  (124)\r\n"
      "             Born: 1892               \r\n"
      "             Died:                    \r\n"
      "             Marr: 3 Jun 1912         Leeds, Yorkshire\r\n"
      "\r\n";
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes);
  EXPECT_EQ(h.program.printerLineCount, 5);
}

TEST_F(DescentEntryTest, GenerationTenMovesTheDetailsOneColumnIn) {
  // With both given names empty, their two separators remain, giving three blanks between ">" and
  // the surname.
  print(person("", "", "SMITH", " 1790"), DescentEntry{7, false, 10, 9});
  EXPECT_EQ(h.row(2), " 10 >   SMITH  (7)");
  EXPECT_EQ(h.row(3), blanks(8) + "Born: 1790");
  print(person("Ann", "", "________"), DescentEntry{8, true, 10, 9});
  // The second entry continues below the first: rows 2 to 4 hold the first, row 5 is blank and row
  // 6 takes the spouse.
  EXPECT_EQ(h.row(6), blanks(6) + "Spouse: Ann  ________  (8)");
  EXPECT_EQ(h.row(7), blanks(8) + "Born:");
  const std::string expected =
      "     10>   SMITH  (7)\r\n"
      "              Born: 1790              \r\n"
      "              Died:                   \r\n"
      "\r\n"
      "            Spouse:  Ann  ________  (8)\r\n"
      "              Born:                   \r\n"
      "              Died:                   \r\n"
      "              Marr:                   \r\n"
      "\r\n";
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes);
}

TEST_F(DescentEntryTest, LongDatesKeepABlankBeforeThePlace) {
  // Label and date of 40 and of exactly 38 characters: the place follows
  // after one blank.  One of 37 is padded to 38 as usual.
  print(person("A", "", "B", " Abt  31 Dec 1790/1791", "York", " Abt  Dec 1790/1791", "Hull"),
        DescentEntry{1, false, 1, 8});
  // The deeper indent of generation 10 adds one character, turning the 37 of the death line into
  // exactly 38. Without the extra blank, the place would then touch the date.
  print(person("A", "", "B", " Abt  31 Dec 1790/1791", "York", " Abt  Dec 1790/1791", "Hull"),
        DescentEntry{1, false, 10, 9});
  const std::string expected =
      "     1> A  B  (1)\r\n"
      "             Born: Abt  31 Dec 1790/1791 York\r\n"
      "             Died: Abt  Dec 1790/1791 Hull\r\n"
      "\r\n"
      "     10> A  B  (1)\r\n"
      "              Born: Abt  31 Dec 1790/1791 York\r\n"
      "              Died: Abt  Dec 1790/1791 Hull\r\n"
      "\r\n";
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes);
  // On the screen the place column is never reached by label and date.
  EXPECT_EQ(h.row(3), blanks(7) + "Born: Abt  31 Dec 1790/1791   York");
}

// The third piece is added only when an earlier one has given some text. Emptiness is what counts,
// so a piece holding a single blank is kept as it is.
TEST(MarriagePlaceTest, PiecesJoined) {
  struct Case {
    std::string first, second, third, place;
  } cases[] = {
      {"Dover", "Kent", "England", "Dover, Kent, England"},
      {"", "Kent", "", "Kent"},
      {"", "", "England", ""},  // a third piece alone is not shown
      {"Dover", "", "England", "Dover, England"},
      {"", "Kent", "England", "Kent, England"},
      {"Dover", "Kent", "", "Dover, Kent"},
      {" ", "", "", " "},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    MarriageTexts m;
    m.placePieces[0] = c.first;
    m.placePieces[1] = c.second;
    m.placePieces[2] = c.third;
    EXPECT_EQ(marriagePlaceText(m), c.place)
        << "\"" << c.first << "\", \"" << c.second << "\", \"" << c.third << "\"";
  }
}

// The count includes both ends of the line, so 2 is a parent. From 5 on, the number shown is
// generations minus 3: 5 gives 2 and 13 gives 10. A sex byte other than 'M' or 'F' gives an empty
// text.
TEST(RelationshipTest, RelationWords) {
  struct Case {
    int generations;
    char sex;
    std::string words;
  } cases[] = {
      {2, 'M', "father of "},
      {2, 'F', "mother of "},
      {3, 'M', "grandfather of "},
      {3, 'F', "grandmother of "},
      {4, 'M', "greatgrandfather of "},
      {4, 'F', "greatgrandmother of "},
      {5, 'M', " 2 ggrandfather of "},
      {5, 'F', " 2 ggrandmother of "},
      {6, 'M', " 3 ggrandfather of "},
      {13, 'F', " 10 ggrandmother of "},
      {3, 'X', ""},
      {2, 'm', ""},  // the sex byte is compared exactly
      {4, '\0', ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relationText(c.generations, static_cast<uint8_t>(c.sex)), c.words)
        << c.generations << " generations, sex '" << c.sex << "'";
  }
}

TEST(RelationshipTest, SentenceOnScreenAndPrinter) {
  Harness h;
  h.program.destination.printerOn = true;
  h.program.printerLineCount = 30;
  h.runPart([](Program& p) {
    printRelationship(p, 2, 'M', "John William SMITH", "Ann  SMITH");
    printRelationship(p, 5, 'F', "Mary  JONES", "Ann  SMITH");
    printRelationship(p, 5, 'X', "John  SMITH", "Ann  SMITH");
  });
  EXPECT_EQ(h.row(1), "");
  // Each sentence has a blank row above it, so three sentences land on rows 2, 4 and 6.
  EXPECT_EQ(h.row(2), blanks(5) + "John William SMITH is the father of Ann  SMITH");
  // The double blank before the 2 arises because the relation text itself starts with a blank when
  // it carries a number.
  EXPECT_EQ(h.row(4), blanks(5) + "Mary  JONES is the  2 ggrandmother of Ann  SMITH");
  EXPECT_EQ(h.row(6), blanks(5) + "John  SMITH is the Ann  SMITH");
  // Here the blank line goes out before each sentence, unlike the descent entry, which ends with
  // one. The printer indent is 6 blanks against 5 on the screen.
  const std::string expected =
      "\r\n"
      "      John William SMITH is the father of Ann  SMITH\r\n"
      "\r\n"
      "      Mary  JONES is the  2 ggrandmother of Ann  SMITH\r\n"
      "\r\n"
      "      John  SMITH is the Ann  SMITH\r\n";
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes);
  // The sentence is not counted as lines of the page.
  EXPECT_EQ(h.program.printerLineCount, 30);
}

}  // namespace
}  // namespace korvel::test
