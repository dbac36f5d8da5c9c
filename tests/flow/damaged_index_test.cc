// A damaged KORVEL.IDX used as it stands (Existing): partial entries,
// numbers out of order, NaN, infinite and huge numbers, RINs that no record
// has.  Both charts must either give their report or end in the general
// failure report, never crash or hang, and never touch the PAF files or the
// index itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Outcome { kReport, kFailure };

struct Case {
  const char* what;
  std::string index;
  Outcome ahnentafel;
  // Lines the Ahnentafel report must hold (each with its line end).
  std::vector<std::string> lines = {};
};

const Case kCases[] = {
    {"not a whole number of entries",
     indexOf({{1, 5}, {2, 4}, {3, 3}}) + "xyz",
     Outcome::kReport,
     {" 3  SMITH, Ann (3) b: 1 Feb 1914 "}},
    {"part of one entry only", "\x01\x02\x03", Outcome::kReport},
    {"numbers out of order",
     indexOf({{1, 5}, {3, 3}, {2, 4}, {7, 2}, {6, 1}}),
     Outcome::kReport,
     {" 2  BROWN, Robert (4) b: ", " 6  SMITH, John William (1) b: 12 Jan 1890 Dover, Kent"}},
    {"NaN number",
     indexOf({{1, 5}, {kNaN, 4}, {3, 3}}),
     Outcome::kReport,
     {" 3  SMITH, Ann (3) b: 1 Feb 1914 "}},
    {"number 2^60", indexOf({{1, 5}, {std::ldexp(1.0, 60), 4}}), Outcome::kReport},
    {"infinite numbers", indexOf({{1, 5}, {kInf, 4}, {-kInf, 3}}), Outcome::kReport},
    {"numbers 0 and below", indexOf({{0, 5}, {-4, 4}, {-1e300, 3}}), Outcome::kReport},
    // A number that skips generations gets one generation change and is not
    // shown.
    {"largest sound number", indexOf({{1, 5}, {std::ldexp(1.0, 53) - 1, 4}}), Outcome::kReport},
    {"RIN 0 (the header record)", indexOf({{1, 0}}), Outcome::kReport},
    {"fractional RIN", indexOf({{1, 5}, {3, 2.5}}), Outcome::kReport},
    {"RIN past the end of INDIV2.DAT", indexOf({{1, 5}, {2, 60000}}), Outcome::kReport},
    {"RIN NaN", indexOf({{1, 5}, {2, kNaN}}), Outcome::kFailure},
    {"RIN negative", indexOf({{1, -5}}), Outcome::kFailure},
    {"RIN 1e30", indexOf({{1, 5}, {2, 1e30}}), Outcome::kFailure},
};

struct RunResult {
  int status;
  std::string screen;  // the last screen
  std::string output;  // everything sent to the terminal
};

RunResult runChart(const TempDir& dir, const std::string& chart) {
  Harness h;
  StepAnswers answers(h, chartAnswers(dir, chart));
  const int status = h.run();
  return {status, h.screenText(), h.output.bytes_};
}

TEST(DamagedIndexTest, AhnentafelChartGivesItsReportOrTheFailureReport) {
  for (const Case& c : kCases) {
    TempDir dir;
    familyDatabase().write(dir.path());
    dir.write("KORVEL.IDX", c.index);
    const PafSnapshot before(dir);
    const RunResult run = runChart(dir, "a");
    if (c.ahnentafel == Outcome::kReport) {
      EXPECT_EQ(run.status, kExitNormal) << c.what << "\n" << run.screen;
      const std::string report = dir.read("AHNENTAF.TXT");
      EXPECT_TRUE(contains(report, "+ THE END +")) << c.what;
      EXPECT_TRUE(contains(report, creditLineBytes())) << c.what;
      for (const std::string& line : c.lines) {
        EXPECT_TRUE(contains(report, "\r\n" + line + "\r\n")) << c.what << ": " << line << "\n"
                                                              << report;
      }
    } else {
      EXPECT_EQ(run.status, kExitAborted) << c.what << "\n" << run.screen;
      EXPECT_TRUE(contains(run.screen, kGeneralFailure)) << c.what << "\n" << run.screen;
    }
    EXPECT_EQ(dir.read("KORVEL.IDX"), c.index) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

TEST(DamagedIndexTest, DescentChartEndsWithALineAnEndPromptOrTheFailureReport) {
  for (const Case& c : kCases) {
    TempDir dir;
    familyDatabase().write(dir.path());
    dir.write("KORVEL.IDX", c.index);
    const PafSnapshot before(dir);
    const RunResult run = runChart(dir, "d");
    // Either way out is allowed here; what matters is that the run ends
    // through one of them.
    if (run.status == kExitAborted) {
      EXPECT_TRUE(contains(run.screen, kGeneralFailure)) << c.what << "\n" << run.screen;
    } else {
      EXPECT_EQ(run.status, kExitNormal) << c.what << "\n" << run.screen;
    }
    EXPECT_EQ(dir.read("KORVEL.IDX"), c.index) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

TEST(DamagedIndexTest, DescentWalkThroughAnIndexOutOfOrderRunsOut) {
  // The walk reads the index backward and relies on its order: here it
  // meets John (6) and his wife Mary (7), then looks for number 3 below
  // Mary's entry, where it does not stand.  The chart is cut short.
  TempDir dir;
  familyDatabase().write(dir.path());
  dir.write("KORVEL.IDX", indexOf({{6, 1}, {1, 5}, {7, 2}, {3, 3}, {2, 4}}));
  const RunResult run = runChart(dir, "d");
  EXPECT_EQ(run.status, kExitNormal) << run.screen;
  // The end prompt, as sent with its highlighted letters.
  EXPECT_TRUE(contains(run.output, ">e-enter or <")) << run.screen;
  const std::string report = dir.read("DESCDAT.TXT");
  EXPECT_TRUE(contains(report, "\r\n     1> John William SMITH  (1)\r\n")) << report;
  EXPECT_TRUE(contains(report, "\r\n           Spouse:  Mary  JONES  (2)\r\n")) << report;
  EXPECT_FALSE(contains(report, " is the ")) << report;
  EXPECT_FALSE(contains(report, creditLineBytes())) << report;
}

TEST(DamagedIndexTest, LinePersonWithAHugeNumberIsNotItsOwnSpouse) {
  // From 2^53 on a double has no room for the last bit: 2k + 1 reads back
  // as 2k, so the "other parent" of such an entry would be the entry
  // itself.  The number halves down to the descendant's all the same, so
  // the line is found; the person must not be shown as its own spouse.
  for (const double number : {std::ldexp(1.0, 53), std::ldexp(1.0, 60), 1e300}) {
    TempDir dir;
    familyDatabase().write(dir.path());
    dir.write("KORVEL.IDX", indexOf({{1, 5}, {number, 1}}));
    const RunResult run = runChart(dir, "d");
    EXPECT_EQ(run.status, kExitNormal) << number << "\n" << run.screen;
    const std::string report = dir.read("DESCDAT.TXT");
    EXPECT_TRUE(contains(report, "\r\n     1> John William SMITH  (1)\r\n")) << number << report;
    EXPECT_FALSE(contains(report, "Spouse:")) << number << "\n" << report;
  }
}

}  // namespace
}  // namespace korvel::test
