// Report destinations: the two destination dialogues, the title block of
// the descent-line chart, the routing of report lines, and the report
// closing.
#include "charts/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/chart_fixtures.h"
#include "console/ending.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

const std::string kCrLf = "\r\n";
const std::string kCredit = "     Produced by KORVEL, charts from PAF 2 data";

TEST(AhnentafelDestinationTest, PromptAndKeys) {
  struct Case {
    std::string key;
    bool diskOn;
    bool printerOn;
  } cases[] = {
      {"p", false, true},
      {"P", false, true},
      {"d", true, false},
      {"D", true, false},
      {"b", true, true},
      {"B", true, true},
      {"n", false, false},
      {"N", false, false},
      // Any other key is taken as well and means neither.
      {"x", false, false},
      {" ", false, false},
      {"\r", false, false},
      {"\x1b[A", false, false},  // Up arrow: one extended key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + visible(c.key));
    Harness h;
    h.key(c.key);
    h.key("z");  // must stay for the next dialogue
    EXPECT_EQ(h.runPart([](Program& p) {
      // Settings left from an earlier chart do not carry over.
      p.destination = {true, true};
      p.console.write("old screen");
      chooseAhnentafelDestination(p);
    }),
              -1);
    EXPECT_EQ(h.program.destination.diskOn, c.diskOn);
    EXPECT_EQ(h.program.destination.printerOn, c.printerOn);
    EXPECT_EQ(h.row(1), "");
    EXPECT_EQ(h.row(2), "");
    EXPECT_EQ(h.row(3), "         Output to <P>rinter, <D>isk file, <B>oth, or <N>either ?");
    EXPECT_EQ(h.row(4), "");
    EXPECT_EQ(h.screen.row(), 4);
    EXPECT_EQ(h.printer.bytes, "");
    EXPECT_TRUE(h.keys.next().isChar('z'));  // the next key is still waiting
  }
  Harness h;
  h.key("p");
  h.runPart(chooseAhnentafelDestination);
  for (int column : {21, 32, 45, 56}) EXPECT_EQ(h.colour(3, column), kBright) << column;
  for (int column : {20, 22, 31, 33, 44, 46, 55, 57}) {
    EXPECT_EQ(h.colour(3, column), kNormal) << column;
  }
}

TEST(CentreTitleTest, LeadingBlanks) {
  struct Case {
    size_t length;
    size_t blanks;
  } cases[] = {{0, 38}, {1, 38}, {2, 37}, {10, 33}, {11, 33}, {75, 1},
               {76, 0}, {77, 0}, {78, 0}, {79, 0},  {255, 0}};
  for (const Case& c : cases) {
    const std::string title(c.length, 'T');
    EXPECT_EQ(centreTitle(title), std::string(c.blanks, ' ') + title) << "length " << c.length;
  }
}

// Runs the descent destination dialogue with `keys` typed; the screen is
// captured when the dialogue first waits for a key that has not been typed
// (the printer-ready question), and `readyKey` is typed then.
struct DescentRun {
  int status = 0;
  std::string screenAtWait;
  // Foreground colours at the wait, [row - 1][column - 1] of rows 1 to 8.
  std::vector<std::vector<int>> coloursAtWait;
  bool waited = false;
};

DescentRun runDescentDialogue(Harness& h, const TempDir& dir, std::string_view keys) {
  DescentRun run;
  h.key(keys);
  h.input.onStarved = [&] {
    if (run.waited) return;
    run.waited = true;
    run.screenAtWait = h.screenText();
    for (int r = 1; r <= 8; ++r) {
      run.coloursAtWait.emplace_back();
      for (int c = 1; c <= Screen::kColumns; ++c)
        run.coloursAtWait.back().push_back(h.colour(r, c));
    }
    h.key("z");
  };
  run.status = h.runPart([&](Program& p) {
    useDataPath(p, dir);
    p.destination = {true, true};
    p.printerLineCount = 40;
    chooseDescentDestination(p);
  });
  return run;
}

TEST(DescentDestinationTest, BothAnnouncesTheFileAndWritesBothTitleBlocks) {
  TempDir dir;
  Harness h;
  // "x" is not a choice and is passed over.
  const DescentRun run = runDescentDialogue(h, dir,
                                            "xb"
                                            "Family Line\r");
  EXPECT_EQ(run.status, -1);
  ASSERT_TRUE(run.waited);
  const std::string prompt = "      Send output to <D>isk file, <P>rinter, <Both, or <N>either ?";
  EXPECT_EQ(run.screenAtWait, "\n" + prompt + "\n" + std::string(14, ' ') + "Disk File will be " +
                                  dir.path() + "DESCDAT.TXT\n\n\n" + std::string(14, ' ') +
                                  "Enter Title of Chart : Family Line\n\n" + std::string(14, ' ') +
                                  "Press any key when printer is ready");
  EXPECT_TRUE(h.program.destination.diskOn);
  EXPECT_TRUE(h.program.destination.printerOn);
  const std::string title = std::string(33, ' ') + "Family Line";
  EXPECT_EQ(h.printer.bytes, kCrLf + kCrLf + kCrLf + title + kCrLf + kCrLf);
  EXPECT_EQ(h.program.printerLineCount, 5);
  EXPECT_EQ(h.screenText(), "");  // cleared for the chart
  // The file stays open for the chart; the title block is in it once the
  // channel is closed.
  h.files.close(kReportChannel);
  EXPECT_EQ(dir.read("DESCDAT.TXT"), title + kCrLf + " " + kCrLf);
}

TEST(DescentDestinationTest, FileAnnouncementColours) {
  TempDir dir;
  Harness h;
  const DescentRun run = runDescentDialogue(h, dir, "B\r");
  EXPECT_EQ(run.status, -1);
  ASSERT_TRUE(run.waited);
  auto colour = [&](int r, int c) { return run.coloursAtWait[r - 1][c - 1]; };
  // Keys highlighted in the prompt (row 2), the file name bright (row 3),
  // the title prompt (row 6) normal again.
  for (int column : {23, 36, 47, 57}) EXPECT_EQ(colour(2, column), kBright) << column;
  for (int column : {22, 24, 48}) EXPECT_EQ(colour(2, column), kNormal) << column;
  EXPECT_EQ(colour(3, 32), kNormal);
  EXPECT_EQ(colour(3, 33), kBright);
  EXPECT_EQ(colour(6, 15), kNormal);
  EXPECT_EQ(h.screen.foreground(), kNormal);
}

TEST(DescentDestinationTest, DiskOnlyWithAnEmptyTitleNeverWaitsForThePrinter) {
  TempDir dir;
  Harness h;
  const DescentRun run = runDescentDialogue(h, dir, "d\r");
  EXPECT_EQ(run.status, -1);
  EXPECT_FALSE(run.waited);
  EXPECT_TRUE(h.program.destination.diskOn);
  EXPECT_FALSE(h.program.destination.printerOn);
  EXPECT_EQ(h.printer.bytes, "");
  EXPECT_EQ(h.program.printerLineCount, 40);
  h.files.close(kReportChannel);
  EXPECT_EQ(dir.read("DESCDAT.TXT"), std::string(38, ' ') + kCrLf + " " + kCrLf);
}

TEST(DescentDestinationTest, PrinterOnlyAsksForTheTitleWithoutAFile) {
  TempDir dir;
  Harness h;
  const DescentRun run = runDescentDialogue(h, dir,
                                            "p"
                                            "Line, with comma\r");
  EXPECT_EQ(run.status, -1);
  ASSERT_TRUE(run.waited);
  EXPECT_EQ(run.screenAtWait,
            "\n      Send output to <D>isk file, <P>rinter, <Both, or <N>either ?\n\n" +
                std::string(14, ' ') + "Enter Title of Chart : Line, with comma\n\n" +
                std::string(14, ' ') + "Press any key when printer is ready");
  EXPECT_FALSE(dir.exists("DESCDAT.TXT"));
  EXPECT_FALSE(h.files.isOpen(kReportChannel));
  EXPECT_EQ(h.printer.bytes,
            kCrLf + kCrLf + kCrLf + std::string(30, ' ') + "Line, with comma" + kCrLf + kCrLf);
}

TEST(DescentDestinationTest, NeitherAsksNoTitle) {
  TempDir dir;
  Harness h;
  h.key("xn");
  h.key("z");  // left for the chart
  EXPECT_EQ(h.runPart([&](Program& p) {
    useDataPath(p, dir);
    p.destination = {true, true};
    chooseDescentDestination(p);
  }),
            -1);
  EXPECT_FALSE(h.program.destination.diskOn);
  EXPECT_FALSE(h.program.destination.printerOn);
  EXPECT_EQ(h.screenText(), "");
  EXPECT_EQ(h.output.bytes_.find("Title"), std::string::npos);
  EXPECT_FALSE(dir.exists("DESCDAT.TXT"));
  EXPECT_EQ(h.printer.bytes, "");
  EXPECT_TRUE(h.keys.next().isChar('z'));  // the next key is still waiting
}

TEST(ReportLineTest, RoutingAndAPrinterFault) {
  struct Case {
    bool diskOn;
    bool printerOn;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("disk ") + (c.diskOn ? "on" : "off") + ", printer " +
                 (c.printerOn ? "on" : "off"));
    TempDir dir;
    Harness h;
    h.printer.failAtWrite(2);
    h.key("r");  // Retry after the fault
    EXPECT_EQ(h.runPart([&](Program& p) {
      useDataPath(p, dir);
      p.destination = {c.diskOn, c.printerOn};
      openReportFile(p, "report.txt");
      writeReportLine(p, "one");
      writeReportLine(p, "two");
      writeReportLine(p, "");
      writeReportLine(p, "four");
      p.files.close(kReportChannel);
    }),
              -1);
    EXPECT_EQ(dir.read("report.txt"), c.diskOn ? "one\r\ntwo\r\n\r\nfour\r\n" : "");
    // The second write failed: exactly the line "two" is lost.
    EXPECT_EQ(h.printer.bytes, c.printerOn ? "one\r\n\r\nfour\r\n" : "");
    EXPECT_EQ(h.screenText().find("Device I/O error") != std::string::npos, c.printerOn);
  }
}

TEST(FinishReportTest, ClosingPerDestination) {
  struct Case {
    bool diskOn;
    bool printerOn;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("disk ") + (c.diskOn ? "on" : "off") + ", printer " +
                 (c.printerOn ? "on" : "off"));
    TempDir dir;
    dir.write("indiv2.dat", std::string(92, '\0'));
    Harness h;
    EXPECT_EQ(h.runPart([&](Program& p) {
      useDataPath(p, dir);
      p.destination = {c.diskOn, c.printerOn};
      for (int channel = 1; channel <= 4; ++channel) {
        p.files.openRandom(channel, p.individualsName, 92, Access::ReadOnly);
      }
      openReportFile(p, "report.txt");
      p.console.writeLine("last line");
      finishReport(p);
    }),
              -1);
    for (int channel = 1; channel <= Files::kChannels; ++channel) {
      EXPECT_FALSE(h.files.isOpen(channel)) << "channel " << channel;
    }
    EXPECT_EQ(h.screenText(), "last line\n\n" + kCredit);
    EXPECT_EQ(dir.read("report.txt"), c.diskOn ? "\r\n" + kCredit + "\r\n" : "");
    // Form feed, then 10 characters per inch and the left margin back to 0.
    const std::string printed =
        "\r\n" + kCredit + "\r\n" + "\x0c\r\n" + "\x12" + std::string("\x1bl\0", 3);
    EXPECT_EQ(h.printer.bytes, c.printerOn ? printed : "") << visible(h.printer.bytes);
  }
}

TEST(ReportEncodingSettingTest, OnlyUtf8SwitchesTheFiles) {
  const struct {
    const char* setting;
    bool utf8;
  } cases[] = {
      {nullptr, false}, {"", false},     {"cp437", false}, {"latin1", false}, {"utf-16", false},
      {"utf-8", true},  {"UTF-8", true}, {"utf8", true},   {"Utf8", true},    {"utf-8 ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reportFilesInUtf8(c.setting), c.utf8) << (c.setting ? c.setting : "(not set)");
  }
}

TEST(PrinterSetupTest, SetUpBytes) {
  Harness h;
  h.runPart([](Program& p) {
    p.destination.printerOn = true;
    sendPrinterSetup(p);
  });
  // ESC ":" (12 cpi), ESC "l" 10 (left margin), ESC "Q" 90 (right margin).
  EXPECT_EQ(h.printer.bytes, std::string("\x1b\x3a\x1b\x6c\x0a\x1b\x51\x5a"));
  EXPECT_EQ(h.printer.writes(), 3);
}

}  // namespace
}  // namespace korvel::test
