// Start-up, the data path and the Re-enter/Quit choice, run through the real
// main flow on the in-memory console.
#include <gtest/gtest.h>

#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "flow/main_flow.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// Finds the first row whose text contains `text`; 0 when none does.
int rowWith(const Harness& h, std::string_view text) {
  for (int r = 1; r <= h.screen.rows(); ++r) {
    if (h.row(r).find(text) != std::string::npos) return r;
  }
  return 0;
}

TEST(StartupTest, TitleAndPathPrompt) {
  Harness h;
  EXPECT_EQ(h.run(), kExitEndOfInput);
  EXPECT_EQ(h.row(1), std::string(34, ' ') + "KORVEL.EXE");
  EXPECT_EQ(h.row(2).find_first_not_of(' '), 27u);
  EXPECT_EQ(h.row(2).size() - 27, 24u);
  EXPECT_EQ(h.row(3).find_first_not_of(' '), 17u);
  EXPECT_EQ(h.row(4), "");
  EXPECT_EQ(h.row(5), "");
  EXPECT_EQ(h.row(6), "");
  EXPECT_EQ(h.row(7), std::string(14, ' ') + "Enter drive:\\path of PAF data files ?");
  // "Enter " normal, "drive:\path" bright, " of " normal, "PAF" bright.
  EXPECT_EQ(h.colour(7, 15), kNormal);
  EXPECT_EQ(h.colour(7, 21), kBright);
  EXPECT_EQ(h.colour(7, 31), kBright);
  EXPECT_EQ(h.colour(7, 32), kNormal);
  EXPECT_EQ(h.colour(7, 36), kBright);
  EXPECT_EQ(h.colour(7, 39), kNormal);
  // The cursor waits behind the two blanks at the end of the prompt.
  EXPECT_EQ(h.screen.row(), 7);
  EXPECT_EQ(h.screen.column(), 15 + 39);
}

TEST(StartupTest, MissingIndividualsFileGivesNoticeAndLeavesNoFile) {
  TempDir dir;
  Harness h;
  h.line(dir.path()).key("q");  // Quit leads to the restart dialogue
  EXPECT_EQ(h.run(), kExitEndOfInput);
  const int notice = rowWith(h, "PAF data not found in ");
  ASSERT_GT(notice, 0) << h.screenText();
  EXPECT_EQ(h.row(notice), std::string(14, ' ') + "PAF data not found in " + dir.path());
  EXPECT_EQ(h.colour(notice, 15), kBright);  // "PAF "
  EXPECT_EQ(h.colour(notice, 19), kNormal);
  EXPECT_EQ(h.colour(notice, 37), kBright);  // the path
  EXPECT_EQ(h.row(notice - 1), "");
  EXPECT_EQ(h.row(notice + 1), "");
  EXPECT_EQ(h.row(notice + 2), std::string(14, ' ') + "Press <R>e-enter or <Q>uit");
  EXPECT_EQ(h.colour(notice + 2, 22), kBright);
  EXPECT_EQ(h.colour(notice + 2, 36), kBright);
  EXPECT_FALSE(dir.exists("indiv2.dat"));
  EXPECT_GT(rowWith(h, "Do you wish :"), 0) << h.screenText();
}

TEST(StartupTest, ExistenceTestCreatesAndDeletesNothing) {
  // A missing INDIV2.DAT and an empty one are both "not found"; the test
  // leaves the directory as it was (an empty file stays, nothing appears).
  for (const bool emptyFile : {false, true}) {
    TempDir dir;
    if (emptyFile) dir.write("INDIV2.DAT", "");
    dir.write("NAME2.DAT", "x");
    const std::vector<std::string> names = filesIn(dir.path());
    Harness h;
    h.line(dir.path());
    h.run();
    EXPECT_GT(rowWith(h, "PAF data not found in"), 0) << emptyFile;
    EXPECT_EQ(filesIn(dir.path()), names) << emptyFile;
  }
}

TEST(StartupTest, MissingDirectoryGivesPathReportWithStep162) {
  TempDir dir;
  const std::string missing = dir.path() + "nowhere";
  Harness h;
  h.line(missing).key("r").line(missing);
  h.run();
  const int number = rowWith(h, " 162");
  ASSERT_GT(number, 0) << h.screenText();
  EXPECT_EQ(h.row(number), " 162");
  EXPECT_EQ(h.row(number + 1), "");
  EXPECT_EQ(h.row(number + 2), std::string(14, ' ') + "Path " + missing + "/ not found");
  EXPECT_EQ(h.colour(number + 2, 20), kBright);
  EXPECT_EQ(h.colour(number + 2, 19), kNormal);
  EXPECT_EQ(h.row(number + 3), "");
  EXPECT_EQ(h.row(number + 4), std::string(14, ' ') + "Press <R>e-enter or <Q>uit");
  // R asks for the path again below, without clearing the screen.
  EXPECT_EQ(h.row(number + 5).substr(0, 20), std::string(14, ' ') + "Enter ");
  EXPECT_EQ(h.row(1), std::string(34, ' ') + "KORVEL.EXE");
}

TEST(StartupTest, PathGetsSlashUnlessItEndsInOne) {
  struct Case {
    std::string typed;
    std::string path;
  } cases[] = {{"", "/"}, {"abc", "abc/"}, {"abc/", "abc/"}, {"C:", "C:/"}};
  for (const Case& c : cases) {
    Harness h;
    h.line(c.typed);
    h.runPart([](Program& p) { pathPrompt(p); });
    EXPECT_EQ(h.program.dataPath, c.path) << "typed '" << c.typed << "'";
    EXPECT_EQ(h.program.individualsName, c.path + "indiv2.dat");
  }
}

TEST(StartupTest, FileNamesMatchIgnoringCase) {
  TempDir dir;
  dir.write("INDIV2.DAT", std::string(92 * 2, '\0'));
  Harness h;
  h.line(dir.path());
  h.runPart([](Program& p) {
    pathPrompt(p);
    EXPECT_EQ(existenceTest(p), FlowStep::IndexStep);
  });
  EXPECT_TRUE(dir.exists("INDIV2.DAT"));
  EXPECT_FALSE(dir.exists("indiv2.dat"));
}

TEST(StartupTest, NoticeForASmallTerminal) {
  struct Case {
    int columns, rows;
    std::string notice;
  };
  const Case cases[] = {
      {80, 25, ""},
      {132, 50, ""},
      {79, 25, "Terminal is 79 x 25; KORVEL needs 80 x 25. Press any key."},
      {80, 24, "Terminal is 80 x 24; KORVEL needs 80 x 25. Press any key."},
      {60, 20, "Terminal is 60 x 20; KORVEL needs 80 x 25. Press any key."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smallTerminalNotice(c.columns, c.rows), c.notice) << c.columns << " x " << c.rows;
  }
}

TEST(StartupTest, TheNoticeWaitsForAKeyBeforeTheTitle) {
  TempDir dir;
  Harness h;
  h.program.startupNotice = smallTerminalNotice(60, 20);
  int waits = 0;
  std::string atTheKey;
  h.input.onStarved = [&] {
    ++waits;
    if (waits == 1) {
      // The first wait: the notice alone on the screen, before the title.
      atTheKey = h.screenText();
      h.key("x");  // any key goes on, and is not typed into the path
    } else if (waits == 2) {
      h.line(dir.path());
    }
  };
  // The input ends at the Re-enter choice.
  EXPECT_EQ(h.run(), kExitEndOfInput);
  EXPECT_EQ(atTheKey, h.program.startupNotice);
  EXPECT_EQ(h.row(1), std::string(34, ' ') + "KORVEL.EXE");
  EXPECT_EQ(rowWith(h, "Terminal is"), 0);
  EXPECT_EQ(h.program.dataPath, dir.path());
  EXPECT_GT(rowWith(h, "PAF data not found in "), 0) << h.screenText();
}

}  // namespace
}  // namespace korvel::test
