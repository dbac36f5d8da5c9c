// The Ahnentafel chart: its report file, printer and screen copies for a
// small family, paging, printer faults, the base person's spouse, and
// damaged indexes.
#include "charts/ahnentafel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "charts/chart_fixtures.h"
#include "charts/report.h"
#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "run/steps.h"
#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

const std::string kCrLf = "\r\n";
const std::string kHeading = std::string(28, ' ') + "AHNENTAFEL CHART";
const std::string kEnd = std::string(35, '+') + " THE END " + std::string(35, '+');
const std::string kSetup = "\x1b:\x1bl\x0a\x1bQZ";
const std::string kReset = std::string("\x12\x1bl\0", 4);

std::string banner(int generation) {
  std::string field = " " + std::to_string(generation);
  field.resize(5, ' ');
  return std::string(29, '+') + " Generation " + field + std::string(32, '+');
}

// The family of the expected files:
//   1 John William Smith (M), married to 2 Mary Ann Jones
//   parents of 1: 3 Robert Smith and 4 Elizabeth Brown
//   parents of 3: no father, mother 5 (no data at all)
//   parents of 4: father 6 Patrick O'Brien, no mother
void buildFamily(PafBuilder& db) {
  const int john = db.person("Smith", "John", "William", 'M')
                       .born(date(1890, 1, 12), {"Dover", "", "Kent"})
                       .died(date(1950, 3, 0, Qualifier::kAbout), {"Leeds"});
  const int mary = db.person("Jones", "Mary", "Ann", 'F')
                       .born(date(1892), {"", "Kent", "England"})
                       .died(kNoDate, {"Paris"});
  const int robert =
      db.person("Smith", "Robert", "", 'M').born(date(1860, 5, 3), {"K\x94ln"}).died(date(1920));
  const int elizabeth = db.person("Brown", "", "Elizabeth", 'F');
  const int nobody = db.person();
  const int patrick = db.person("O'Brien", "Patrick", "", 'M');
  db.marriage(john, mary);
  db.parents(john, db.marriage(robert, elizabeth));
  db.parents(robert, db.marriage(0, nobody));
  db.parents(elizabeth, db.marriage(patrick, 0));
}

// Runs the program: builds the index of three generations from RIN 1 and
// presses A at the menu; `keys` answer from the destination dialogue on.
int runFamilyChart(Harness& h, const TempDir& dir, std::string_view keys) {
  PafBuilder db;
  buildFamily(db);
  db.write(dir.path());
  h.line(dir.path()).line("").line("3").key("a").key(keys);
  return h.run();
}

TEST(AhnentafelChartTest, FamilyToEachDestination) {
  const std::string disk = expectedFile("ahnentafel_family.txt");
  const std::string printed = expectedFile("ahnentafel_family.prn");
  ASSERT_FALSE(disk.empty());
  ASSERT_FALSE(printed.empty());
  struct Case {
    std::string key;
    bool toDisk;
    bool toPrinter;
  } cases[] = {{"d", true, false}, {"p", false, true}, {"B", true, true}, {"n", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("destination key " + c.key);
    TempDir dir;
    Harness h;
    // Quit and Keep at the restart dialogue.
    EXPECT_EQ(runFamilyChart(h, dir, c.key + "qk"), kExitNormal);
    EXPECT_EQ(dir.exists("AHNENTAF.TXT"), c.toDisk);
    if (c.toDisk) {
      const std::string file = dir.read("AHNENTAF.TXT");
      EXPECT_EQ(file, disk) << visible(file);
    }
    EXPECT_EQ(h.printer.bytes, c.toPrinter ? printed : "") << visible(h.printer.bytes);
  }
}

TEST(AhnentafelChartTest, ScreenShowsEveryReportLine) {
  TempDir dir;
  Harness h(60);
  // The input ends at the restart dialogue, so the chart stays on the screen.
  EXPECT_EQ(runFamilyChart(h, dir, "x"), kExitEndOfInput);
  EXPECT_FALSE(dir.exists("AHNENTAF.TXT"));
  EXPECT_EQ(h.printer.bytes, "");
  // The screen has no leading empty lines, the 78-character first banner,
  // and the death line right after its entry.
  const std::vector<std::string> rows = {
      kHeading,
      "",
      banner(1),
      " 1  SMITH, John William (1) b: 12 Jan 1890 Dover, Kent",
      "                     d: Abt  Mar 1950 Leeds",
      "    Spouse: JONES, Mary (2)  b: 1892 , Kent, England",
      "                     d: Paris",
      "",
      banner(2),
      " 2  SMITH, Robert (3) b: 3 May 1860 Köln",
      "                     d: 1920",
      " 3  BROWN, Elizabeth (4) b:",
      "",
      banner(3),
      " 5  ________ (5) b:",
      " 6  O'BRIEN, Patrick (6) b:",
      "",
      kEnd,
      "",
      "     Produced by KORVEL, charts from PAF 2 data",
      std::string(78, '-'),
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(h.row(static_cast<int>(r + 1)), rows[r]) << "row " << r + 1;
  }
  EXPECT_EQ(h.colour(4, 5), kNormal);
}

TEST(AhnentafelChartTest, SecondChartWithNeitherSendsNothing) {
  // A chart to both, then Same Data Base, the existing index, and a chart
  // to neither: the file and the printer hold the first chart only.
  TempDir dir;
  Harness h;
  EXPECT_EQ(runFamilyChart(h, dir,
                           "b"
                           "s"
                           "e"
                           "a"
                           "n"
                           "qk"),
            kExitNormal);
  EXPECT_EQ(dir.read("AHNENTAF.TXT"), expectedFile("ahnentafel_family.txt"));
  EXPECT_EQ(h.printer.bytes, expectedFile("ahnentafel_family.prn")) << visible(h.printer.bytes);
}

// The printer copy of a chart over an index of numbers 1 to 60, every one
// RIN 1, a person with a death line: two printed lines per entry.
std::string expectedPagedPrinterBytes() {
  std::string out = kSetup + kCrLf + kCrLf + kCrLf + kHeading + kCrLf + kCrLf + banner(1) + kCrLf;
  int generation = 1;
  for (int n = 1; n <= 60; ++n) {
    if (n == (1 << generation)) {
      ++generation;
      out += kCrLf + banner(generation) + kCrLf;
    }
    out += " " + std::to_string(n) + "  SMITH (1) b: " + kCrLf;
    out += "                     d: 1900 " + kCrLf;
    // Lines counted: 6 for the heading, 2 per entry, 1 per generation
    // change.  Page 1 is full after entry 24 (58 lines), page 2, which
    // starts at 3, after entry 51.
    if (n == 24 || n == 51) {
      out += "\x0c" + kCrLf + kCrLf + std::string(35, ' ') + "Page  " + (n == 24 ? "2" : "3") +
             " " + kCrLf + kCrLf;
    }
  }
  out += kCrLf + kEnd + kCrLf + kCrLf + "     Produced by KORVEL, charts from PAF 2 data" + kCrLf;
  out += "\x0c" + kCrLf + kReset;
  return out;
}

TEST(AhnentafelChartTest, PrinterPagesAfterMoreThan56Lines) {
  TempDir dir;
  PafBuilder db;
  db.person("Smith").died(date(1900));
  db.write(dir.path());
  std::vector<std::pair<double, float>> entries;
  for (int n = 1; n <= 60; ++n) entries.emplace_back(n, 1.0f);
  dir.write("korvel.idx", indexFileBytes(entries));
  Harness h;
  h.line(dir.path()).key("e").key("a").key("p").key("q").key("k");
  EXPECT_EQ(h.run(), kExitNormal);
  const std::string expected = expectedPagedPrinterBytes();
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes) << "\nexpected:\n"
                                       << visible(expected);
}

TEST(AhnentafelChartTest, BaseWithAMarriageButNoSpouseHasNoPageCheck) {
  // 28 entries of number 1 (a damaged index) print 62 lines; none of them
  // ends with a page check, so the first page ends after number 2.
  TempDir dir;
  PafBuilder db;
  db.person("Base").died(date(1900));
  db.person("Two");
  db.marriage(1, 0);
  db.write(dir.path());
  std::vector<std::pair<double, float>> entries(28, {1, 1.0f});
  entries.emplace_back(2, 2.0f);
  dir.write("korvel.idx", indexFileBytes(entries));
  Harness h;
  h.key("p");
  EXPECT_EQ(h.runPart([&](Program& p) {
    useDataPath(p, dir);
    runAhnentafelChart(p);
  }),
            -1);
  const std::string& printed = h.printer.bytes;
  const std::string two = " 2  TWO (2) b: " + kCrLf;
  ASSERT_NE(printed.find(two), std::string::npos) << visible(printed);
  EXPECT_EQ(printed.find("\x0c"), printed.find(two) + two.size()) << visible(printed);
  EXPECT_NE(printed.find("Page  2 "), std::string::npos) << visible(printed);
}

TEST(AhnentafelChartTest, PrinterFaultRetryLosesOnlyTheFailedLine) {
  TempDir dir;
  Harness h(60);
  // Writes 1 to 3 are the set-up, 4 to 9 the heading; write 10 is the base
  // person's entry.
  h.printer.failAtWrite(10);
  // Both, then Retry; the input ends at the restart dialogue.
  EXPECT_EQ(runFamilyChart(h, dir, "br"), kExitEndOfInput);
  const std::string text = h.screenText();
  EXPECT_NE(text.find(" 1  SMITH, John William (1) b: 12 Jan 1890 Dover, Kent\n"
                      "                     d: Abt  Mar 1950 Leeds\n " +
                      std::to_string(step::kAhnenEntryPrint) +
                      "\nDevice I/O error.  Printer not on line or out of paper.\n\n"
                      "Enter <A>bort, or <R>etry\n"
                      "    Spouse: JONES, Mary (2)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Do you wish"), std::string::npos) << text;
  std::string expected = expectedFile("ahnentafel_family.prn");
  const std::string lost = " 1  SMITH, John William (1) b: 12 Jan 1890 Dover, Kent" + kCrLf;
  const size_t at = expected.find(lost);
  ASSERT_NE(at, std::string::npos);
  expected.erase(at, lost.size());
  EXPECT_EQ(h.printer.bytes, expected) << visible(h.printer.bytes);
  EXPECT_EQ(dir.read("AHNENTAF.TXT"), expectedFile("ahnentafel_family.txt"));
}

TEST(AhnentafelChartTest, PrinterFaultAbortEndsWithTheFilesClosed) {
  // The report cut off by Abort never takes the name: the older report
  // stays as it was, and no other file is left.
  TempDir dir;
  const std::string older = "An older report" + kCrLf;
  dir.write("AHNENTAF.TXT", older);
  Harness h;
  h.printer.failAtWrite(10);
  EXPECT_EQ(runFamilyChart(h, dir, "ba"), kExitAborted);
  for (int channel = 1; channel <= Files::kChannels; ++channel) {
    EXPECT_FALSE(h.files.isOpen(channel)) << "channel " << channel;
  }
  EXPECT_EQ(dir.read("AHNENTAF.TXT"), older);
  for (const std::string& name : filesIn(dir.path())) {
    EXPECT_EQ(name.find("AHNENTAF.TXT-"), std::string::npos) << name;
  }
  const std::string printed = expectedFile("ahnentafel_family.prn");
  EXPECT_EQ(h.printer.bytes, printed.substr(0, printed.find(" 1  SMITH")));
  EXPECT_EQ(h.screenText().find("Do you wish"), std::string::npos);
}

TEST(AhnentafelChartTest, PrinterSeesOneReportWithItsCommands) {
  // Where the chart's report begins and ends for the printer (a print job),
  // and which bytes are printer commands (dropped by a text printer).
  const std::vector<std::string> job = {"begin KORVEL Ahnentafel chart", "bytes", "release"};
  struct Case {
    std::string keys;
    int failAt;  // a printer write that fails (0: none)
    int status;
    std::vector<std::string> events;
    std::string commands;
  } cases[] = {
      {"pqk", 0, kExitNormal, job, kSetup + kReset},
      {"bqk", 0, kExitNormal, job, kSetup + kReset},
      {"dqk", 0, kExitNormal, {}, ""},
      {"nqk", 0, kExitNormal, {}, ""},
      // Abort in the middle of the chart: the job is abandoned, not printed.
      {"pa", 10, kExitAborted, {"begin KORVEL Ahnentafel chart", "bytes", "abandon"}, kSetup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys " + c.keys);
    TempDir dir;
    Harness h;
    if (c.failAt > 0) h.printer.failAtWrite(c.failAt);
    EXPECT_EQ(runFamilyChart(h, dir, c.keys), c.status);
    EXPECT_EQ(h.printer.events, c.events);
    EXPECT_EQ(h.printer.commands, c.commands) << visible(h.printer.commands);
  }
}

TEST(AhnentafelChartTest, ReportFileInUtf8WhenSetThePrinterStillCodePage437) {
  TempDir dir;
  Harness h;
  h.program.reportFilesUtf8 = true;
  EXPECT_EQ(runFamilyChart(h, dir, "bqk"), kExitNormal);
  std::string utf8 = expectedFile("ahnentafel_family.txt");
  const size_t at = utf8.find("K\x94ln");
  ASSERT_NE(at, std::string::npos);
  utf8.replace(at, 4, "K\xc3\xb6ln");
  EXPECT_EQ(dir.read("AHNENTAF.TXT"), utf8);
  EXPECT_EQ(h.printer.bytes, expectedFile("ahnentafel_family.prn")) << visible(h.printer.bytes);
}

// One chart to the disk of the index `entries`, run on its own; returns the
// report file.
std::string chartFile(const PafBuilder& db, const std::vector<std::pair<double, float>>& entries,
                      std::string_view indexTail = {}) {
  TempDir dir;
  db.write(dir.path());
  dir.write("korvel.idx", indexFileBytes(entries) + std::string(indexTail));
  Harness h;
  h.key("d");
  const int status = h.runPart([&](Program& p) {
    useDataPath(p, dir);
    runAhnentafelChart(p);
  });
  EXPECT_EQ(status, -1) << h.screenText();
  for (int channel = 1; channel <= Files::kChannels; ++channel) {
    EXPECT_FALSE(h.files.isOpen(channel)) << "channel " << channel;
  }
  return dir.read("AHNENTAF.TXT");
}

// The report file's lines between the first banner and the end banner.
std::string fileBody(const std::string& file) {
  const std::string firstBanner =
      std::string(29, '+') + " Generation  1" + std::string(32, '+') + kCrLf;
  const size_t from = file.find(firstBanner);
  const size_t to = file.find(kCrLf + kEnd);
  if (from == std::string::npos || to == std::string::npos) return "(not a chart) " + file;
  return file.substr(from + firstBanner.size(), to - from - firstBanner.size());
}

TEST(AhnentafelChartTest, BaseSpouse) {
  // How the spouse is chosen from the base person's own marriage.
  struct Case {
    const char* what;
    char sex;
    int husband;
    int wife;
    std::string spouseLines;  // what follows the base person's entry
  } cases[] = {
      {"man: the wife", 'M', 1, 2, "    Spouse: WIFE, Ann (2)  b: " + kCrLf},
      {"woman: the husband", 'F', 3, 1, "    Spouse: HUSBAND, Tom (3)  b: " + kCrLf},
      // The partner who is not the base person, whatever its sex byte says.
      {"woman stored with sex M: her husband", 'M', 3, 1,
       "    Spouse: HUSBAND, Tom (3)  b: " + kCrLf},
      {"man stored with sex F: his wife", 'F', 1, 2, "    Spouse: WIFE, Ann (2)  b: " + kCrLf},
      {"neither M nor F: the other partner", '?', 1, 2, "    Spouse: WIFE, Ann (2)  b: " + kCrLf},
      // Only a marriage that names the base person as neither partner goes
      // by the sex byte.
      {"neither M nor F: the husband", '?', 3, 2, "    Spouse: HUSBAND, Tom (3)  b: " + kCrLf},
      {"man in a marriage of others: the wife", 'M', 3, 2,
       "    Spouse: WIFE, Ann (2)  b: " + kCrLf},
      {"man whose marriage has no wife", 'M', 1, 0, ""},
      {"a RIN stored as 40000 reads as 40000", 'M', 1, 40000,
       "    Spouse: ________ (40000)  b: " + kCrLf},
      {"a husband stored as 40000 reads as 40000", 'F', 40000, 1,
       "    Spouse: ________ (40000)  b: " + kCrLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PafBuilder db;
    db.person("Base", "", "", c.sex);
    db.person("Wife", "Ann", "Second", 'F');
    db.person("Husband", "Tom", "", 'M');
    db.marriage(c.husband, c.wife);
    db.individual(1).ownMarriage(1);
    const std::string file = chartFile(db, {{1, 1.0f}});
    EXPECT_EQ(fileBody(file), " 1  BASE (1) b: " + kCrLf + c.spouseLines) << visible(file);
  }
}

TEST(AhnentafelChartTest, BaseOwnMarriageFrom32768UpGivesItsSpouse) {
  // The base person's own marriage is MRIN 40000, read unsigned, and the
  // spouse's name and birth place are pieces from link 32768 up.
  PafBuilder db;
  db.person("Base", "", "", 'M');
  while (db.nameRecordCount() < 32800) db.piece("P" + std::to_string(db.nameRecordCount()));
  db.person("Wife", "Ann", "", 'F').born(date(1900), {"Whitby"});
  while (db.marriageCount() < 39999) db.marriage(0, 0);
  const int mrin = db.marriage(1, 2).mrin();
  ASSERT_EQ(mrin, 40000);
  db.individual(1).ownMarriage(mrin);
  const std::string file = chartFile(db, {{1, 1.0f}});
  EXPECT_EQ(fileBody(file),
            " 1  BASE (1) b: " + kCrLf + "    Spouse: WIFE, Ann (2)  b: 1900 Whitby" + kCrLf)
      << visible(file);
}

TEST(AhnentafelChartTest, BaseWithoutMarriageHasNoSpouseLine) {
  PafBuilder db;
  db.person("Base");
  db.person("Wife", "Ann", "", 'F');
  db.marriage(1, 2);
  db.individual(1).ownMarriage(0);
  EXPECT_EQ(
      fileBody(chartFile(db, {{1, 1.0f}, {2, 2.0f}})),
      " 1  BASE (1) b: " + kCrLf + kCrLf + banner(2) + kCrLf + " 2  WIFE, Ann (2) b: " + kCrLf);
}

TEST(AhnentafelChartTest, PeopleWhoComeBackAreShownTheSameEachTime) {
  // A pedigree with collapse names the same people again and again; each
  // time they are shown as the first time, and never as someone else: a RIN
  // 2048 further on, one with a fraction next to the whole one, the base
  // person without the spouse line when met again, the spouse as an
  // ancestor of her own.
  PafBuilder db;
  db.person("Base", "Tom", "", 'M').died(date(1950, 3, 3), {"Dover"});
  db.person("Wife", "Ann", "Second", 'F').born(date(1892, 0, 0, Qualifier::kAbout));
  db.person("Third", "Eve", "", 'F');
  db.marriage(1, 2);
  db.individual(1).ownMarriage(1);
  for (int rin = 4; rin <= 2048; ++rin) db.person("Filler");
  ASSERT_EQ(db.person("Far").born(date(1700, 5, 6), {"Leeds", "", "York"}).rin(), 2049);
  const std::string base =
      " BASE, Tom (1) b: " + kCrLf + "                     d: 3 Mar 1950 Dover" + kCrLf;
  const std::string wife = " WIFE, Ann Second (2) b: Abt  1892 " + kCrLf;
  const std::string far = " FAR (2049) b: 6 May 1700 Leeds, York" + kCrLf;
  const std::string change2 = kCrLf + banner(2) + kCrLf;
  const std::string change3 = kCrLf + banner(3) + kCrLf;
  struct Case {
    const char* what;
    std::vector<std::pair<double, float>> entries;
    std::string body;
  } cases[] = {
      {"RINs that share a place in the chart's store, taking turns",
       {{2, 1.0f}, {3, 2049.0f}, {4, 1.0f}, {5, 2049.0f}, {6, 1.0f}, {7, 2049.0f}},
       change2 + " 2 " + base + " 3 " + far + change3 + " 4 " + base + " 5 " + far + " 6 " + base +
           " 7 " + far},
      {"a RIN with a fraction is not the whole RIN",
       {{2, 3.0f}, {3, 2.75f}, {4, 3.0f}, {5, 2.75f}},
       change2 + " 2  THIRD, Eve (3) b: " + kCrLf + " 3  THIRD, Eve (2.75) b: " + kCrLf + change3 +
           " 4  THIRD, Eve (3) b: " + kCrLf + " 5  THIRD, Eve (2.75) b: " + kCrLf},
      {"the base person met again has no spouse line; the spouse as an ancestor",
       {{1, 1.0f}, {2, 2.0f}, {3, 1.0f}, {4, 2.0f}},
       " 1 " + base + "    Spouse: WIFE, Ann (2)  b: Abt  1892 " + kCrLf + change2 + " 2 " + wife +
           " 3 " + base + change3 + " 4 " + wife},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = chartFile(db, c.entries);
    EXPECT_EQ(fileBody(file), c.body) << visible(file);
  }
}

TEST(AhnentafelChartTest, DamagedIndexes) {
  PafBuilder db;
  db.person("Alpha");
  db.person("Beta");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double p53 = 9007199254740992.0;  // 2^53
  const std::string a = " 1  ALPHA (1) b: " + kCrLf;
  auto beta = [](const std::string& number) { return " " + number + "  BETA (2) b: " + kCrLf; };
  auto change = [](int generation) { return kCrLf + banner(generation) + kCrLf; };

  std::vector<std::pair<double, float>> deep = {{1, 1.0f}};
  for (int i = 0; i < 60; ++i) deep.emplace_back(p53 - 1, 2.0f);
  std::string deepBody = a;
  for (int g = 2; g <= 53; ++g) deepBody += change(g);
  for (int i = 0; i < 60 - 51; ++i) deepBody += beta("9007199254740991");

  struct Case {
    const char* what;
    std::vector<std::pair<double, float>> entries;
    std::string tail;
    std::string body;
  } cases[] = {
      {"empty index: heading, first banner, end", {}, "", ""},
      {"a partial record at the end is not read",
       {{1, 1.0f}, {2, 2.0f}},
       "\x01\x02\x03\x04\x05",
       a + change(2) + beta("2")},
      {"numbers that are no number or 2^53 and more are passed over",
       {{1, 1.0f}, {nan, 2.0f}, {p53, 2.0f}, {std::ldexp(1.0, 60), 2.0f}, {inf, 2.0f}, {3, 2.0f}},
       "",
       a + change(2) + beta("3")},
      {"numbers out of order: at most one generation change per entry",
       {{1, 1.0f}, {9, 2.0f}, {2, 2.0f}, {5, 2.0f}},
       "",
       a + change(2) + beta("2") + change(3) + beta("5")},
      {"a number far ahead moves one generation and is not written",
       {{1, 1.0f}, {std::ldexp(1.0, 52), 2.0f}},
       "",
       a + change(2)},
      {"the generation stops at 53 and numbers are written in full", deep, "", deepBody},
      {"zero, negative and fractional numbers",
       {{0, 1.0f}, {-3, 2.0f}, {1.5, 2.0f}},
       "",
       " 0  ALPHA (1) b: " + kCrLf + beta("-3") + beta("1.5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = chartFile(db, c.entries, c.tail);
    EXPECT_EQ(fileBody(file), c.body) << visible(file);
    EXPECT_TRUE(file.ends_with(kCrLf + kEnd + kCrLf + kCrLf +
                               "     Produced by KORVEL, charts from PAF 2 data" + kCrLf))
        << visible(file);
  }
}

TEST(AhnentafelChartTest, RinWithoutRecordEndsInTheGeneralFailure) {
  TempDir dir;
  PafBuilder db;
  db.person("Alpha");
  db.write(dir.path());
  dir.write("korvel.idx", indexFileBytes({{1, -5.0f}}));
  Harness h;
  h.key("n").key("a");
  const int status = h.runPart([&](Program& p) {
    useDataPath(p, dir);
    runAhnentafelChart(p);
  });
  EXPECT_EQ(status, kExitAborted);
  const std::string text = h.screenText();
  EXPECT_NE(text.find(" " + std::to_string(step::kAhnenEntry) +
                      "\nUnknown Error Encountered.  Program Terminating."),
            std::string::npos)
      << text;
}

TEST(AhnentafelChartTest, AFailedReadIsReadAgainWhenThePersonComesBack) {
  // Where a failure lets the chart go on, the person is shown from the
  // zeros read in place of the record; the next entry of that RIN reads
  // again and meets the failure again, rather than showing the zeros as if
  // they were the person.
  struct GoingOn : FaultReporter {
    std::vector<int> codes;
    void fault(int code) override { codes.push_back(code); }
  } reporter;
  TempDir dir;
  PafBuilder db;
  db.person("Alpha");
  db.write(dir.path());
  dir.write("korvel.idx", indexFileBytes({{1, 1.0f}, {2, -5.0f}, {3, -5.0f}, {4, 1.0f}}));
  Harness h;
  Files files(reporter);
  Program p(h.console, files, h.printer);
  useDataPath(p, dir);
  h.key("d");
  runAhnentafelChart(p);
  EXPECT_EQ(reporter.codes, (std::vector<int>{kBadRecordNumber, kBadRecordNumber}));
  EXPECT_EQ(fileBody(dir.read("AHNENTAF.TXT")),
            " 1  ALPHA (1) b: " + kCrLf + kCrLf + banner(2) + kCrLf +
                " 2  ________ (-5) b: " + kCrLf + " 3  ________ (-5) b: " + kCrLf + kCrLf +
                banner(3) + kCrLf + " 4  ALPHA (1) b: " + kCrLf);
}

}  // namespace
}  // namespace korvel::test
