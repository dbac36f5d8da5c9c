// The chart menu, the restart dialogue, Keep/Erase and the failure handler,
// through the real main flow.
#include <gtest/gtest.h>

#include "console/ending.h"
#include "flow/main_flow.h"
#include "run/steps.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// A database just large enough to be accepted: individual 1 with nothing
// but its sex (the base person of the index), and an empty record.
void writeMinimalDatabase(const TempDir& dir) {
  // Record n starts at byte 92 * n and record 0 is the header, so three records (276 bytes) hold
  // the header, RIN 1 at byte 92 and an empty RIN 2. The sex byte is at offset 10 of a record,
  // here byte 102.
  std::string individuals(92 * 3, '\0');
  individuals[92 + 10] = 'M';
  // Only this file is written: the runs below go without marriage and name files.
  dir.write("INDIV2.DAT", individuals);
}

// Joins the three files into one string, so that a single comparison before and after a run shows
// a change in any of them.
std::string bytesOf(const TempDir& dir) {
  return dir.read("INDIV2.DAT") + "|" + dir.read("MARR2.DAT") + "|" + dir.read("NAME2.DAT");
}

TEST(MenuTest, QuitAtTheMenuKeepsTheIndex) {
  TempDir dir;
  writeMinimalDatabase(dir);
  Harness h;
  // The x is not a choice of the menu; it must be passed over, leaving the q to end the run.
  h.line(dir.path()).line("").line("1").key("x").key("q");
  EXPECT_EQ(h.run(), kExitNormal);
  EXPECT_EQ(h.row(1), std::string(14, ' ') + "<D>escendant chart or <A>hnentafel or <Q>uit ?");
  // Columns count from 1: after 14 blanks the "<" is in column 15 and the D in 16; the A of
  // Ahnentafel comes out in 38.
  EXPECT_EQ(h.colour(1, 16), kBright);
  EXPECT_EQ(h.colour(1, 38), kBright);
  EXPECT_EQ(h.colour(1, 53), kNormal);  // the Q of Quit is not highlighted
  EXPECT_EQ(h.row(2), "");
  EXPECT_TRUE(dir.exists("korvel.idx"));
}

// The empty line after D answers the RIN question, which leads on to the search by name.
TEST(MenuTest, QuitOnTheLookupScreenEndsTheProgramAndKeepsTheIndex) {
  TempDir dir;
  writeMinimalDatabase(dir);
  Harness h;
  // Index of RIN 1, D, a surname that is not there, Quit at search again.
  h.line(dir.path()).line("").line("1").key("d").line("").line("nobody").line("").key("q");
  EXPECT_EQ(h.run(), kExitNormal);
  // No restart dialogue and no Keep/Erase question follow.
  EXPECT_EQ(h.screenText().find("Do you wish"), std::string::npos) << h.screenText();
  EXPECT_EQ(h.row(14), std::string(19, ' ') + "Press <S>earch again or <Q>uit.");
  // Leaving from the lookup screen must close the data files too, although the run skips the later
  // dialogues.
  for (int channel = 1; channel <= 5; ++channel) EXPECT_FALSE(h.files.isOpen(channel));
  EXPECT_TRUE(dir.exists("korvel.idx"));
}

TEST(MenuTest, RestartDialogueShowsItsChoicesAgainForAnUnlistedKey) {
  TempDir dir;
  Harness h;
  // The directory holds no database, so the first q answers the not-found notice and leads to the
  // restart dialogue, where x is the unlisted key.
  h.line(dir.path()).key("q").key("x");
  h.run();
  const std::string text = h.screenText();
  const std::string choices =
      "    <N>ew Data Base    <S>ame Data Base  or   <Q>uit";
  // Only the line of choices comes a second time, not the rule or the heading above it.
  const std::string dialogue = std::string(78, '-') + "\n\n\nDo you wish :\n\n" + choices +
                               "\n\n\n" + choices;
  EXPECT_NE(text.find(dialogue), std::string::npos) << text;
}

TEST(MenuTest, NewDataBaseShowsThePathPromptOnAClearedScreen) {
  TempDir dir;
  Harness h;
  h.line(dir.path()).key("q").key("n");
  // The script has no path to give the second time, so the run stops at the prompt with its screen
  // still in place to be read.
  EXPECT_EQ(h.run(), kExitEndOfInput);
  EXPECT_EQ(h.row(1), "");
  EXPECT_EQ(h.row(3), "");
  EXPECT_EQ(h.row(4), std::string(14, ' ') + "Enter drive:\\path of PAF data files ?");
}

TEST(MenuTest, SameDataBaseTestsTheFileAgain) {
  TempDir dir;
  writeMinimalDatabase(dir);
  Harness h;
  // Build an index, show the Ahnentafel chart on the screen only; the
  // restart dialogue follows.
  h.line(dir.path()).line("").line("1").key("a").key("n");
  // Called when the typed keys are used up, which is at the restart dialogue. The flag lets it add
  // keys once; at the next call it adds none, and the run can end.
  h.input.onStarved = [&] {
    static bool once = false;
    if (once) return;
    once = true;
    // At the restart dialogue: remove the data, then Same Data Base.
    std::remove(dir.file("INDIV2.DAT").c_str());
    h.key("s");
  };
  h.run();
  const std::string text = h.screenText();
  EXPECT_NE(text.find("PAF data not found in " + dir.path()), std::string::npos) << text;
}

TEST(MenuTest, SameDataBaseAsksAboutTheExistingIndex) {
  TempDir dir;
  writeMinimalDatabase(dir);
  Harness h;
  // S goes back without asking for the path, E answers the question about the index, and q leaves
  // at the menu.
  h.line(dir.path()).line("").line("1").key("a").key("n").key("S").key("E").key("q");
  EXPECT_EQ(h.run(), kExitNormal);
  EXPECT_NE(h.output.bytes_.find("There is an existing index file for "), std::string::npos);
}

TEST(MenuTest, KeepAndErase) {
  struct Case {
    std::string key;
    bool indexStays;
  } cases[] = {{"k", true}, {"K", true}, {"e", false}, {"E", false}};
  for (const Case& c : cases) {
    TempDir dir;
    writeMinimalDatabase(dir);
    const std::string before = bytesOf(dir);
    Harness h;
    // The first q leaves the restart dialogue; x is no answer to the Keep/Erase question, which
    // must wait for the key of the case.
    h.line(dir.path()).line("").line("1").key("a").key("n").key("q").key("x").key(c.key);
    EXPECT_EQ(h.run(), kExitNormal) << c.key;
    EXPECT_EQ(dir.exists("korvel.idx"), c.indexStays) << c.key;
    // Erase may remove the index only, never a PAF file.
    EXPECT_EQ(bytesOf(dir), before);
    const std::string text = h.screenText();
    EXPECT_NE(text.find("\n              Do you want to <K>eep or <E>rase your Index file ?"),
              std::string::npos)
        << text;
  }
}

TEST(MenuTest, EraseOfAMissingIndexSaysNothing) {
  TempDir dir;
  writeMinimalDatabase(dir);
  Harness h;
  h.line(dir.path()).line("").line("1").key("a").key("n");
  h.input.onStarved = [&] {
    static bool once = false;
    if (once) return;
    once = true;
    std::remove(dir.file("korvel.idx").c_str());
    // The index is already gone when e asks for its removal; the wish is fulfilled, so no failure
    // is reported.
    h.key("qe");
  };
  EXPECT_EQ(h.run(), kExitNormal);
  EXPECT_FALSE(dir.exists("korvel.idx"));
  EXPECT_EQ(h.screenText().find("Error"), std::string::npos);
}

TEST(MenuTest, EraseWithoutAnIndexNameGivesTheGeneralFailure) {
  TempDir dir;
  Harness h;
  // Without a database the run never gets as far as naming an index. The two q answer the notice
  // and the restart dialogue, e then fails, and a answers the failure handler.
  h.line(dir.path()).key("q").key("q").key("e").key("a");
  EXPECT_EQ(h.run(), kExitAborted);
  const std::string text = h.screenText();
  EXPECT_NE(text.find(" 6870\nUnknown Error Encountered.  Program Terminating.\n"
                      "No such file or directory\n\nEnter <A>bort, or <R>etry"),
            std::string::npos)
      << text;
}

TEST(FailureTest, DeviceFaultRetryGoesOnAndAbortEnds) {
  Harness h;
  h.key("r");
  const int status = h.runPart([](Program& p) {
    p.step(21000);
    p.printer.write("one");
    p.printer.write("two");
  });
  // A part that runs to its end gives -1; one ended by the failure handler gives the exit status.
  // The r stays unread here, as no write fails.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(h.printer.bytes, "onetwo");

  Harness f;
  f.printer.failNextWrites(1);
  f.key("x").key("R");
  f.runPart([](Program& p) {
    p.step(21000);
    p.printer.write("lost");
    p.printer.write("next");
  });
  // Retry goes on after the failed write and does not repeat it, so "lost" never reaches the
  // printer.
  EXPECT_EQ(f.printer.bytes, "next");
  // The message stands once: the unlisted x neither repeats it nor leaves a mark.
  EXPECT_EQ(f.screenText(),
            " 21000\nDevice I/O error.  Printer not on line or out of paper.\n\n"
            "Enter <A>bort, or <R>etry");
  // Row 4 is the prompt line: "Enter <" fills columns 1 to 7, so the A is in 8 and the R in 20.
  EXPECT_EQ(f.colour(4, 8), kBright);
  EXPECT_EQ(f.colour(4, 20), kBright);
  EXPECT_EQ(f.program.stepNumber, 21000);

  Harness a;
  a.printer.failNextWrites(1);
  a.key("a");
  EXPECT_EQ(a.runPart([](Program& p) { p.printer.write("lost"); }), kExitAborted);
}

}  // namespace
}  // namespace korvel::test
