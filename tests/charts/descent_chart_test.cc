// The descent-line chart through the whole program: the two lookups, the
// line search, the walk with its spouses, the report file and the printer
// against hand-written expected bytes, and the ending when there is no line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_fixtures.h"
#include "charts/descent.h"
#include "console/ending.h"
#include "lookup/screen_script.h"
#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

const std::string kCrLf = "\r\n";
const std::string kReset = std::string("\x12\x1bl\0", 4);
const std::string kCredit = "     Produced by KORVEL, charts from PAF 2 data";

std::string blanks(int n) { return std::string(n, ' '); }

// The family of the four-generation files:
//    1 John William Smith   married (MRIN 1) to  2 Mary Jones
//    3 Robert Smith         married (MRIN 2) to  4 Elizabeth Ann Brown,  parents of 1
//    5 William Smith        married (MRIN 3) to  6 Sarah Green,          parents of 3
//    7 Thomas Smith         married (MRIN 4) to  8 Ann White,            parents of 5
//    9 Patrick O'Brien      married (MRIN 5) to 10 Margaret Kelly,       parents of 4
// Built to four generations from RIN 1, the index is
//   (1,1) (2,3) (3,4) (4,5) (5,6) (6,9) (7,10) (8,7) (9,8).
void buildSmithFamily(PafBuilder& db) {
  db.person("Smith", "John", "William", 'M')
      .born(date(1890, 1, 12), {"Dover", "", "Kent"})
      .died(date(1950, 3, 0, Qualifier::kAbout), {"Canterbury", "Kent"});
  db.person("Jones", "Mary", "", 'F').born(date(1892), {"", "Kent", "England"});
  db.person("Smith", "Robert", "", 'M').born(date(1860, 5, 3), {"K\x94ln"}).died(date(1920));
  db.person("Brown", "Elizabeth", "Ann", 'F').born(date(1865, 0, 0, Qualifier::kBefore));
  db.person("Smith", "William", "", 'M');
  db.person("Green", "Sarah", "", 'F');
  db.person("Smith", "Thomas", "", 'M').born(date(1790, 12, 31, Qualifier::kAbout, 1), {"Dover"});
  db.person("White", "Ann", "", 'F');
  db.person("O'Brien", "Patrick", "", 'M');
  db.person("Kelly", "Margaret", "", 'F').born(date(1842));
  db.marriage(1, 2).on(date(1912, 6, 3)).at({"Leeds", "Yorkshire"});
  db.parents(1, db.marriage(3, 4).on(date(1885)).at({"", "Kent", ""}));
  db.parents(3, db.marriage(5, 6).at({"", "", "England"}));
  db.parents(5, db.marriage(7, 8));
  db.parents(4, db.marriage(9, 10));
}

// Eleven generations of fathers: man k (RIN 2k - 1, "Hall", born 1990 - 30k
// at York) married (MRIN k, 25 years later at Leeds) to woman k (RIN 2k,
// "Ross"); couple k + 1 are the parents of man k.
void buildHallLine(PafBuilder& db) {
  const char* const men[] = {"Adam", "Ben",  "Carl", "Dan",  "Earl", "Fred",
                             "Gus",  "Hugh", "Ivan", "Jack", "Karl"};
  const char* const women[] = {"Amy", "Bea",  "Cat", "Dot", "Eve", "Fay",
                               "Gem", "Hope", "Ida", "Joy", "Kay"};
  for (int k = 1; k <= 11; ++k) {
    const int year = 1990 - 30 * k;
    const int man = db.person("Hall", men[k - 1], "", 'M').born(date(year), {"York"});
    const int woman = db.person("Ross", women[k - 1], "", 'F');
    db.marriage(man, woman).on(date(year + 25)).at({"Leeds"});
    if (k > 1) db.parents(2 * k - 3, k);
  }
}

// A program run driven answer by answer: each answer is typed when the
// program waits.  The screen is tall enough that no chart scrolls.
struct ChartRun {
  TempDir dir;
  Harness h{200};
  int status = 0;
  std::vector<Snapshot> screens;

  void run(const PafBuilder& db, std::vector<std::string> answers) {
    db.write(dir.path());
    ScreenScript script(h, std::move(answers));
    status = h.run();
    screens = script.snapshots;
  }
  // Answers up to the chart menu: the data path, base RIN 1 and the number
  // of generations for a new index.
  std::vector<std::string> buildIndex(int generations) const {
    return {dir.path() + "\r", "\r", std::to_string(generations) + "\r"};
  }
  // Answers up to the chart menu with an index written by the test.
  std::vector<std::string> useIndex(const std::vector<std::pair<double, float>>& entries) const {
    dir.write("korvel.idx", indexFileBytes(entries));
    return {dir.path() + "\r", "e"};
  }
  std::string report() const { return dir.read("DESCDAT.TXT"); }
  const Snapshot& last() const { return screens.back(); }
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// D at the menu, the ancestor and the descendant chosen by RIN.
std::vector<std::string> choose(int ancestor, int descendant) {
  return {"d", std::to_string(ancestor) + "\r", "y", std::to_string(descendant) + "\r", "y"};
}

const std::vector<std::string> kQuitAndKeep = {"q", "k"};

// The report's name lines and relationship sentence, one per row, to check
// the course of a walk without restating every detail line.
std::string nameLines(const std::string& report) {
  std::istringstream in(report);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("> ") != std::string::npos || line.find("Spouse:") != std::string::npos ||
        line.find(" is the ") != std::string::npos) {
      out += line + "\n";
    }
  }
  return out;
}

// The printer's copy of a chart whose report file is `file`: the title
// block in place of the file's title and blank line, then the same lines,
// the form feed and the reset.
std::string printerCopyOf(const std::string& file) {
  const size_t titleEnd = file.find(kCrLf);
  const std::string title = file.substr(0, titleEnd);
  const std::string rest = file.substr(file.find(kCrLf, titleEnd + 2) + 2);
  return kCrLf + kCrLf + kCrLf + title + kCrLf + kCrLf + rest + "\x0c" + kCrLf + kReset;
}

TEST(DescentChartTest, FourGenerationsToDisk) {
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(7, 1) + std::vector<std::string>{"d", "Smith Line\r"} +
                kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  const std::string expected = expectedFile("descent_four_generations.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(r.report(), expected) << visible(r.report());
  EXPECT_EQ(r.h.printer.bytes, "");
}

TEST(DescentChartTest, FourGenerationsToPrinter) {
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(7, 1) + std::vector<std::string>{"p", "Smith Line\r", "x"} +
                kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  const std::string expected = printerCopyOf(expectedFile("descent_four_generations.txt"));
  EXPECT_EQ(r.h.printer.bytes, expected) << visible(r.h.printer.bytes);
  EXPECT_FALSE(r.dir.exists("DESCDAT.TXT"));
}

TEST(DescentChartTest, TwoGenerationsAndAFemaleAncestor) {
  struct Case {
    int ancestor;
    int descendant;
    std::string title;
    std::string file;
  } cases[] = {
      {3, 1, "Robert", "descent_two_generations.txt"},
      // The line ends at Elizabeth, whose husband's entry lies below hers.
      {10, 4, "", "descent_female_ancestor.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ChartRun r;
    PafBuilder db;
    buildSmithFamily(db);
    r.run(db, r.buildIndex(4) + choose(c.ancestor, c.descendant) +
                  std::vector<std::string>{"D", c.title + "\r"} + kQuitAndKeep);
    const std::string expected = expectedFile(c.file);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(r.report(), expected) << visible(r.report());
  }
}

TEST(DescentChartTest, ElevenGenerationsToBothWithAPageBreak) {
  ChartRun r;
  PafBuilder db;
  buildHallLine(db);
  r.run(db, r.buildIndex(12) + choose(21, 1) +
                std::vector<std::string>{"b", "The Hall Line\r", " "} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  const std::string file = expectedFile("descent_eleven_generations.txt");
  const std::string printed = expectedFile("descent_eleven_generations.prn");
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(r.report(), file) << visible(r.report());
  EXPECT_EQ(r.h.printer.bytes, printed) << visible(r.h.printer.bytes);
}

TEST(DescentChartTest, ScreensOfAChart) {
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(3, 1) +
                std::vector<std::string>{"x", "b", "Robert\r", "\x1b[A"} + kQuitAndKeep);
  // Waits: path, RIN, generations, menu, then the two lookups (4), the
  // destination (2: "x" is ignored), the title, the printer, restart, keep.
  ASSERT_EQ(r.screens.size(), 14u);
  const std::string dataPath = r.dir.path();

  // While the destination is asked, STANDBY stands over the question of the
  // descendant's candidate screen.
  const Snapshot& destination = r.screens[8];
  EXPECT_EQ(destination.row(4), blanks(9) + "RIN  1" + blanks(9) + "SMITH, John William");
  EXPECT_EQ(destination.row(10), blanks(24) + "***  STANDBY  ***");
  EXPECT_EQ(destination.row(11),
            blanks(6) + "Send output to <D>isk file, <P>rinter, <Both, or <N>either ?");
  EXPECT_EQ(r.screens[9].row(11), destination.row(11));  // "x" changed nothing

  const Snapshot& title = r.screens[10];
  EXPECT_EQ(title.row(12), blanks(14) + "Disk File will be " + dataPath + "DESCDAT.TXT");
  EXPECT_EQ(title.colour(12, 33), kBright);
  EXPECT_EQ(title.row(13), "");
  EXPECT_EQ(title.row(14), "");
  EXPECT_EQ(title.row(15), blanks(14) + "Enter Title of Chart :");
  EXPECT_EQ(r.screens[11].row(17), blanks(14) + "Press any key when printer is ready");

  // The chart on a cleared screen, with the restart dialogue below it.
  const Snapshot& end = r.screens[12];
  const std::vector<std::string> rows = {
      "",
      " 1 > Robert  SMITH  (3)",
      blanks(7) + "Born: 3 May 1860" + blanks(14) + "Köln",
      blanks(7) + "Died: 1920",
      "",
      blanks(5) + "Spouse: Elizabeth Ann BROWN  (4)",
      blanks(7) + "Born: Bef  1865",
      blanks(7) + "Died:",
      blanks(7) + "Marr: 1885" + blanks(20) + "Kent",
      "",
      " 2 > John William SMITH  (1)",
      blanks(7) + "Born: 12 Jan 1890" + blanks(13) + "Dover, Kent",
      blanks(7) + "Died: Abt  Mar 1950" + blanks(11) + "Canterbury, Kent",
      "",
      blanks(5) + "Spouse: Mary  JONES  (2)",
      blanks(7) + "Born: 1892" + blanks(20) + ", Kent, England",
      blanks(7) + "Died:",
      blanks(7) + "Marr: 3 Jun 1912" + blanks(14) + "Leeds, Yorkshire",
      "",
      blanks(5) + "Robert  SMITH is the father of John William SMITH",
      "",
      kCredit,
      std::string(78, '-'),
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(end.row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(end.colour(2, 4), kNormal);
  EXPECT_EQ(end.colour(2, 6), kBright);
  EXPECT_EQ(end.colour(3, 8), kNormal);
  EXPECT_EQ(end.colour(6, 6), kNormal);
  EXPECT_EQ(end.colour(11, 6), kBright);
}

TEST(DescentChartTest, NeitherShowsTheChartOnTheScreenOnly) {
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(3, 1) + std::vector<std::string>{"n"} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_FALSE(r.dir.exists("DESCDAT.TXT"));
  EXPECT_EQ(r.h.printer.bytes, "");
  // No title is asked: the chart starts on the cleared screen.
  EXPECT_EQ(r.screens[9].row(2), " 1 > Robert  SMITH  (3)");
}

// The failure message at row 11 (below STANDBY) and the end prompt two rows
// further down.
void expectNoLine(const Snapshot& s, int descendant, int ancestor) {
  const std::string d = std::to_string(descendant);
  const std::string a = std::to_string(ancestor);
  EXPECT_EQ(s.row(10), blanks(24) + "***  STANDBY  ***");
  EXPECT_EQ(s.row(11), blanks(4) + "Either RIN  " + d + "  and RIN  " + a +
                           " is not in the index descent line.");
  EXPECT_EQ(s.colour(11, 5), kNormal);
  EXPECT_EQ(s.colour(11, 17), kBright);  // the descendant's RIN
  EXPECT_EQ(s.colour(11, static_cast<int>(17 + d.size() + 2)), kNormal);
  EXPECT_EQ(s.colour(11, static_cast<int>(17 + d.size() + 11)), kBright);
  EXPECT_EQ(s.row(12), "");
  EXPECT_EQ(s.row(13), blanks(22) + "<R>e-enter or <Q>uit ?");
  EXPECT_EQ(s.colour(13, 23), kNormal);
  EXPECT_EQ(s.colour(13, 24), kBright);
  EXPECT_EQ(s.colour(13, 38), kBright);
  EXPECT_EQ(s.cursorRow, 13);
  EXPECT_EQ(s.cursorColumn, 46);
}

TEST(DescentChartTest, PairsWithNoLine) {
  struct Case {
    int ancestor;
    int descendant;
    const char* why;
  } cases[] = {
      {1, 3, "the base individual as ancestor"},    {3, 3, "ancestor and descendant the same"},
      {3, 2, "the descendant is not in the index"}, {2, 1, "the ancestor is not in the index"},
      {9, 3, "the ancestor is on another line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ChartRun r;
    PafBuilder db;
    buildSmithFamily(db);
    r.run(db, r.buildIndex(4) + choose(c.ancestor, c.descendant) +
                  std::vector<std::string>{"x", "q"} + kQuitAndKeep);
    EXPECT_EQ(r.status, kExitNormal);
    ASSERT_EQ(r.screens.size(), 12u);
    expectNoLine(r.screens[8], c.descendant, c.ancestor);
    EXPECT_EQ(r.screens[9].row(13), r.screens[8].row(13));  // "x" is ignored
    // Q: the restart dialogue follows.
    EXPECT_NE(r.screens[10].text().find("Do you wish :"), std::string::npos);
    EXPECT_FALSE(r.dir.exists("DESCDAT.TXT"));
    for (int channel = 1; channel <= Files::kChannels; ++channel) {
      EXPECT_FALSE(r.h.files.isOpen(channel));
    }
  }
}

TEST(DescentChartTest, ReenterAfterNoLineGoesBackToTheMenu) {
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(1, 3) + std::vector<std::string>{"r"} + choose(3, 1) +
                std::vector<std::string>{"n"} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(r.screens[9].row(1), blanks(14) + "<D>escendant chart or <A>hnentafel or <Q>uit ?");
  EXPECT_EQ(r.screens[15].row(2), " 1 > Robert  SMITH  (3)");
}

TEST(DescentChartTest, DescendantInTheIndexTwiceUsesItsFirstEntry) {
  // Robert (3) stands at 2 and, by pedigree collapse, at 6; Patrick (9) is
  // the father of number 6 only.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.useIndex({{1, 1}, {2, 3}, {3, 4}, {6, 3}, {12, 9}}) + choose(9, 3) +
                std::vector<std::string>{"q"} + kQuitAndKeep);
  ASSERT_EQ(r.screens.size(), 10u);
  expectNoLine(r.screens[7], 3, 9);
}

TEST(DescentChartTest, AncestorEntriesAreTriedFromTheEnd) {
  // William (5) at 4 and at 6: from the end, 6 halves to 3 and 1 and misses
  // Robert's 2; 4 meets it.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.useIndex({{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 5}}) + choose(5, 3) +
                std::vector<std::string>{"d", "\r"} + kQuitAndKeep);
  EXPECT_EQ(nameLines(r.report()),
            "     1> William  SMITH  (5)\n"
            "           Spouse:  Sarah  GREEN  (6)\n"
            "     2> Robert  SMITH  (3)\n"
            "           Spouse:  Elizabeth Ann BROWN  (4)\n"
            "      William  SMITH is the father of Robert  SMITH\n");
}

TEST(DescentChartTest, SpousesWhateverTheSexBytesAndSpouseLinksSay) {
  // The chart from Robert (3, number 2) down to John (1, the base).
  struct Case {
    const char* why;
    void (*change)(PafBuilder&);
    std::string lines;
  } cases[] = {
      {"a wife link stored as 40000 in the line's marriage",
       [](PafBuilder& db) { db.marriageOf(2).int16At(MarriageRecord::kWifeRin, 40000); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      // The spouse comes from the index; the sentence from the sex byte.
      {"a sex of neither M nor F", [](PafBuilder& db) { db.individual(3).sex('X'); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the John William SMITH\n"},
      {"a line person without a marriage of his own",
       [](PafBuilder& db) { db.individual(3).ownMarriage(0); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      {"the next person without the parents' marriage",
       [](PafBuilder& db) { db.individual(1).parentsMarriage(0); },
       "     1> Robert  SMITH  (3)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      {"the base individual's wife stored as 0",
       [](PafBuilder& db) { db.marriageOf(1).int16At(MarriageRecord::kWifeRin, 0); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      {"the base individual without a marriage",
       [](PafBuilder& db) { db.individual(1).ownMarriage(0); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      // Not himself: the partner of his marriage who is not the base.
      {"the base individual stored with sex F",
       [](PafBuilder& db) { db.individual(1).sex('F'); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      {"the base individual stored as the wife, with sex M",
       [](PafBuilder& db) {
         db.marriageOf(1).int16At(MarriageRecord::kHusbandRin, 2);
         db.marriageOf(1).int16At(MarriageRecord::kWifeRin, 1);
       },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
      // A marriage that names him as neither partner: the sex byte decides.
      {"the base individual's marriage naming others",
       [](PafBuilder& db) { db.marriageOf(1).int16At(MarriageRecord::kHusbandRin, 5); },
       "     1> Robert  SMITH  (3)\n"
       "           Spouse:  Elizabeth Ann BROWN  (4)\n"
       "     2> John William SMITH  (1)\n"
       "           Spouse:  Mary  JONES  (2)\n"
       "      Robert  SMITH is the father of John William SMITH\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ChartRun r;
    PafBuilder db;
    buildSmithFamily(db);
    c.change(db);
    r.run(db, r.useIndex({{1, 1}, {2, 3}, {3, 4}}) + choose(3, 1) +
                  std::vector<std::string>{"d", "\r"} + kQuitAndKeep);
    EXPECT_EQ(r.status, kExitNormal);
    EXPECT_EQ(nameLines(r.report()), c.lines);
  }
}

TEST(DescentChartTest, RemarriedLinePersonShowsTheMarriageTheLineRunsThrough) {
  // Robert's own marriage is a later one, to Clara; the line runs through
  // his marriage to Elizabeth (MRIN 2, 1885, Kent), the parents' marriage
  // of John.  The report is the one without the second marriage.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  const int clara = db.person("Wood", "Clara", "", 'F').born(date(1870));
  const int second = db.marriage(3, clara).on(date(1900, 7, 1)).at({"York"});
  db.individual(3).ownMarriage(second);
  r.run(db, r.buildIndex(4) + choose(3, 1) + std::vector<std::string>{"D", "Robert\r"} +
                kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(r.report(), expectedFile("descent_two_generations.txt")) << visible(r.report());
}

TEST(DescentChartTest, WifeStoredWithSexMHasHerHusbandAsSpouse) {
  // Elizabeth (4, number 3) stored with sex "M": her spouse is number 2,
  // Robert, and the line goes on to John; the sentence follows her sex byte.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  db.individual(4).sex('M');
  r.run(db, r.buildIndex(4) + choose(4, 1) + std::vector<std::string>{"d", "\r"} +
                kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(nameLines(r.report()),
            "     1> Elizabeth Ann BROWN  (4)\n"
            "           Spouse:  Robert  SMITH  (3)\n"
            "     2> John William SMITH  (1)\n"
            "           Spouse:  Mary  JONES  (2)\n"
            "      Elizabeth Ann BROWN is the father of John William SMITH\n");
  EXPECT_NE(r.report().find("             Marr: 1885               Kent\r\n"), std::string::npos)
      << visible(r.report());
}

TEST(DescentChartTest, LineSpouseWithoutAnEntryIsLeftOutAndTheWalkGoesOn) {
  // Robert's wife has no entry (number 3): no spouse line after his entry,
  // and the chart goes on to John and ends complete.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.useIndex({{1, 1}, {2, 3}}) + choose(3, 1) +
                std::vector<std::string>{"d", "Robert\r"} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  const std::string report = r.report();
  EXPECT_EQ(nameLines(report),
            "     1> Robert  SMITH  (3)\n"
            "     2> John William SMITH  (1)\n"
            "           Spouse:  Mary  JONES  (2)\n"
            "      Robert  SMITH is the father of John William SMITH\n");
  const std::string entry =
      "     1> Robert  SMITH  (3)\r\n"
      "             Born: 3 May 1860         K\x94ln\r\n"
      "             Died: 1920               \r\n"
      "\r\n"
      "     2> John William SMITH  (1)\r\n";
  EXPECT_NE(report.find(entry), std::string::npos) << visible(report);
  EXPECT_EQ(report.substr(report.size() - kCredit.size() - 2), kCredit + kCrLf);
}

TEST(DescentChartTest, BaseSpouseStoredFrom32768UpIsShown) {
  // In a database of more than 32,767 people the base individual's wife is
  // RIN 40000 (stored as a negative 16-bit number).
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  while (db.individualCount() < 39999) db.person();
  const int wife = db.person("Lind", "Karin", "", 'F').born(date(1893));
  ASSERT_EQ(wife, 40000);
  db.marriageOf(1).int16At(MarriageRecord::kWifeRin, wife);
  r.run(db, r.useIndex({{1, 1}, {2, 3}, {3, 4}}) + choose(3, 1) +
                std::vector<std::string>{"d", "\r"} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(nameLines(r.report()),
            "     1> Robert  SMITH  (3)\n"
            "           Spouse:  Elizabeth Ann BROWN  (4)\n"
            "     2> John William SMITH  (1)\n"
            "           Spouse:  Karin  LIND  (40000)\n"
            "      Robert  SMITH is the father of John William SMITH\n");
  EXPECT_NE(r.report().find("             Marr: 3 Jun 1912         Leeds, Yorkshire\r\n"),
            std::string::npos);
}

TEST(DescentChartTest, MarriagesAndPlacesFrom32768UpAreShown) {
  // In a database of more than 32,767 marriages and pieces, the two
  // marriages of the line are MRINs 40000 and 40001, and their places are
  // pieces from link 32768 up: read unsigned, all of them are shown.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  while (db.nameRecordCount() < 32800) db.piece("P" + std::to_string(db.nameRecordCount()));
  while (db.marriageCount() < 39999) db.marriage(0, 0);
  const int own = db.marriage(1, 2).on(date(1912, 6, 3)).at({"Harrogate", "Yorkshire"}).mrin();
  const int parents = db.marriage(3, 4).on(date(1885)).at({"Whitby"}).mrin();
  ASSERT_EQ(own, 40000);
  ASSERT_GT(db.linkOf("Whitby"), 32767);
  db.individual(1).ownMarriage(own).parentsMarriage(parents);
  db.individual(3).ownMarriage(parents);
  r.run(db, r.useIndex({{1, 1}, {2, 3}, {3, 4}}) + choose(3, 1) +
                std::vector<std::string>{"d", "\r"} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(nameLines(r.report()),
            "     1> Robert  SMITH  (3)\n"
            "           Spouse:  Elizabeth Ann BROWN  (4)\n"
            "     2> John William SMITH  (1)\n"
            "           Spouse:  Mary  JONES  (2)\n"
            "      Robert  SMITH is the father of John William SMITH\n");
  EXPECT_NE(r.report().find("Whitby\r\n"), std::string::npos) << visible(r.report());
  EXPECT_NE(r.report().find("             Marr: 3 Jun 1912         Harrogate, Yorkshire\r\n"),
            std::string::npos)
      << visible(r.report());
}

TEST(DescentChartTest, ReadOnePastTheEndNeitherFailsNorMatches) {
  // William (5) has no marriage, so the walk meets Robert (3) in the last
  // entry and resumes one entry beyond the end to look for his wife.  Eight
  // bytes of the number 3 after the last entry must not count as an entry.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  db.individual(5).ownMarriage(0);
  std::string index = indexFileBytes({{1, 1}, {3, 4}, {4, 5}, {2, 3}});
  index += indexFileBytes({{3, 0}}).substr(0, 8);
  r.dir.write("korvel.idx", index);
  r.run(db, std::vector<std::string>{r.dir.path() + "\r", "e"} + choose(5, 1) +
                std::vector<std::string>{"d", "\r"} + kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(nameLines(r.report()),
            "     1> William  SMITH  (5)\n"
            "     2> Robert  SMITH  (3)\n"
            "           Spouse:  Elizabeth Ann BROWN  (4)\n"
            "     3> John William SMITH  (1)\n"
            "           Spouse:  Mary  JONES  (2)\n"
            "      William  SMITH is the grandfather of John William SMITH\n");
}

TEST(DescentChartTest, WalkThatRunsOutEndsWithThePrompt) {
  // Robert stands at number 4 in an index without number 2: after his
  // entry (no number 5 either: no spouse) the walk finds no next person.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.useIndex({{1, 1}, {4, 3}}) + choose(3, 1) +
                std::vector<std::string>{"b", "Robert\r", " ", "r", "q"});
  EXPECT_EQ(r.status, kExitNormal);
  const std::string entry =
      "     1> Robert  SMITH  (3)\r\n"
      "             Born: 3 May 1860         K\x94ln\r\n"
      "             Died: 1920               \r\n"
      "\r\n";
  const std::string title = blanks(35) + "Robert\r\n";
  // No relationship, no credit line, no form feed or reset.
  EXPECT_EQ(r.report(), title + " \r\n" + entry) << visible(r.report());
  EXPECT_EQ(r.h.printer.bytes, "\r\n\r\n\r\n" + title + "\r\n" + entry)
      << visible(r.h.printer.bytes);
  ASSERT_EQ(r.screens.size(), 12u);
  const Snapshot& s = r.screens[10];
  EXPECT_EQ(s.row(4), blanks(7) + "Died: 1920");
  EXPECT_EQ(s.row(5), "");
  EXPECT_EQ(s.row(6), blanks(22) + "<R>e-enter or <Q>uit ?");
  // R: the chart menu.
  EXPECT_EQ(r.screens[11].row(1), blanks(14) + "<D>escendant chart or <A>hnentafel or <Q>uit ?");
}

TEST(DescentChartTest, PrinterSeesWhereEachReportBeginsAndEnds) {
  // A print job from the title block to the closing, also for a chart cut
  // short; only the reset is a printer command.
  const std::vector<std::string> job = {"begin KORVEL descent-line chart", "bytes", "release"};
  const std::string reset = std::string("\x12\x1bl\0", 4);
  struct Case {
    const char* what;
    std::vector<std::pair<double, float>> index;  // empty: build one of 4 generations
    std::vector<std::string> answers;
    std::vector<std::string> events;
    std::string commands;
  } cases[] = {
      {"complete", {}, choose(7, 1) + std::vector<std::string>{"p", "Smith Line\r", "x"} +
                           kQuitAndKeep, job, reset},
      // The child of Robert (number 4) has no entry: the walk runs out.
      {"cut short", {{1, 1}, {4, 3}},
       choose(3, 1) + std::vector<std::string>{"p", "Robert\r", " ", "r", "q"}, job, ""},
      {"to the disk", {}, choose(7, 1) + std::vector<std::string>{"d", "Smith Line\r"} +
                              kQuitAndKeep, {}, ""},
      {"two charts, the second to neither", {},
       choose(3, 1) + std::vector<std::string>{"b", "Robert\r", " ", "s", "e"} + choose(10, 4) +
           std::vector<std::string>{"n"} + kQuitAndKeep,
       job, reset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartRun r;
    PafBuilder db;
    buildSmithFamily(db);
    r.run(db, (c.index.empty() ? r.buildIndex(4) : r.useIndex(c.index)) + c.answers);
    EXPECT_EQ(r.status, kExitNormal);
    EXPECT_EQ(r.h.printer.events, c.events);
    EXPECT_EQ(r.h.printer.commands, c.commands) << visible(r.h.printer.commands);
  }
}

TEST(DescentChartTest, ReportFileInUtf8WhenSet) {
  ChartRun r;
  r.h.program.reportFilesUtf8 = true;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(7, 1) + std::vector<std::string>{"d", "Smith Line\r"} +
                kQuitAndKeep);
  std::string utf8 = expectedFile("descent_four_generations.txt");
  const size_t at = utf8.find("K\x94ln");
  ASSERT_NE(at, std::string::npos);
  utf8.replace(at, 4, "K\xc3\xb6ln");
  EXPECT_EQ(r.report(), utf8) << visible(r.report());
}

TEST(DescentChartTest, SecondChartInARunAsksAgainAndReusesNothing) {
  // The first chart goes to the disk and the printer, the second to neither.
  ChartRun r;
  PafBuilder db;
  buildSmithFamily(db);
  r.run(db, r.buildIndex(4) + choose(3, 1) + std::vector<std::string>{"b", "Robert\r", " "} +
                std::vector<std::string>{"s", "e"} + choose(10, 4) + std::vector<std::string>{"n"} +
                kQuitAndKeep);
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(r.report(), expectedFile("descent_two_generations.txt"));
  EXPECT_EQ(r.h.printer.bytes, printerCopyOf(expectedFile("descent_two_generations.txt")));
}

}  // namespace
}  // namespace korvel::test
