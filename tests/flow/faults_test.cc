// Faults of the machine under a running program: a full disk while the
// index or a report file is written, a data directory that goes away or
// becomes unreadable, a printer that fails and comes back, and a hang-up
// signal.  Each ends as the failure handler says, with the PAF files byte
// for byte as they were.
//
// The full disk is a file-size limit (RLIMIT_FSIZE with SIGXFSZ ignored),
// set and restored within one test; the tests run one per process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "run/steps.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

// Writes beyond `bytes` fail with EFBIG while it lives, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    getrlimit(RLIMIT_FSIZE, &oldLimit_);
    rlimit limit = oldLimit_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &oldLimit_);
    sigaction(SIGXFSZ, &oldAction_, nullptr);
  }

 private:
  struct sigaction oldAction_ {};
  rlimit oldLimit_{};
};

// A full pedigree of 11 generations (2047 individuals, each with dates and
// places), whose Ahnentafel report is far longer than the report file's
// buffer.
PafBuilder largePedigree() {
  PafBuilder db;
  for (int rin = 1; rin <= 2047; ++rin) {
    db.person("Smith", "John", "William", rin % 2 == 0 ? 'M' : 'F')
        .born(date(1890, 1, 12), {"Dover", "", "Kent"})
        .died(date(1950, 3, 3), {"Canterbury", "Kent"});
  }
  for (int rin = 1; rin <= 1023; ++rin) db.parents(rin, db.marriage(2 * rin, 2 * rin + 1));
  return db;
}

struct RunResult {
  int status;
  std::string screen;
  std::string output;
  std::string printer;
  int printerWrites;
};

RunResult run(std::map<int, std::deque<std::string>> answers,
              const std::function<void(Harness&, StepAnswers&)>& prepare = {}) {
  Harness h;
  StepAnswers script(h, std::move(answers));
  if (prepare) prepare(h, script);
  const int status = h.run();
  return {status, h.screenText(), h.output.bytes_, h.printer.bytes, h.printer.writes()};
}

TEST(FullDiskTest, IndexThatCannotBeWrittenLeavesNone) {
  // The build fails when its buffered entries are written out at the end;
  // the report names the system's cause.  Nothing of the new index is left,
  // and an index that was there before was deleted by Create.
  const std::string previous = indexOf({{1, 5}, {2, 4}, {3, 3}});
  for (const bool hadIndex : {false, true}) {
    TempDir dir;
    familyDatabase().write(dir.path());
    if (hadIndex) dir.write("korvel.idx", previous);
    const PafSnapshot before(dir);
    std::vector<std::string> names = filesIn(dir.path());
    names.erase(std::remove(names.begin(), names.end(), "korvel.idx"), names.end());
    std::map<int, std::deque<std::string>> answers = chartAnswers(dir, "a");
    answers[step::kIndexChoice] = {"c"};
    RunResult r;
    {
      FileSizeLimit limit(20);
      r = run(answers);
    }
    EXPECT_EQ(r.status, kExitAborted) << hadIndex;
    EXPECT_TRUE(contains(r.screen, " 1340\n" + generalFailure("File too large"))) << r.screen;
    EXPECT_EQ(filesIn(dir.path()), names) << hadIndex;
    EXPECT_FALSE(dir.exists("korvel.idx")) << hadIndex;
    EXPECT_EQ(PafSnapshot(dir), before);
  }
}

TEST(FullDiskTest, ReportFileFailsAtTheCloseOrInTheMiddle) {
  struct Case {
    const char* what;
    const char* chart;
    bool large;
    rlim_t limit;
    const char* failedStep;  // as the failure handler shows it
  } cases[] = {
      {"nothing can be written", "a", false, 0, " 22300\n"},
      {"the report is cut at its close", "a", false, 100, " 22300\n"},
      // The report file's buffer is written out in the middle of an entry.
      {"a long report is cut in the middle", "a", true, 10000, " 20850\n"},
      {"the descent-line report is cut at its close", "d", false, 100, " 22300\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    (c.large ? largePedigree() : familyDatabase()).write(dir.path());
    const std::string baseRin = c.large ? "1" : "5";
    const std::string name = c.chart[0] == 'a' ? "AHNENTAF.TXT" : "DESCDAT.TXT";
    // The whole report, from a run without a limit; it also builds the
    // index that the limited run uses as it stands.
    const RunResult whole = run(chartAnswers(dir, c.chart, "d", baseRin, "11"));
    ASSERT_EQ(whole.status, kExitNormal) << c.what << "\n" << whole.screen;
    const std::string report = dir.read(name);
    ASSERT_GT(report.size(), c.limit) << c.what;
    const std::string index = dir.read("korvel.idx");
    const PafSnapshot before(dir);

    std::map<int, std::deque<std::string>> answers = chartAnswers(dir, c.chart, "d");
    // Retry after the general report finds nothing to go on from.
    answers[step::kAbortRetryChoice] = {"r", "a"};
    RunResult r;
    {
      FileSizeLimit limit(c.limit);
      r = run(answers);
    }
    EXPECT_EQ(r.status, kExitAborted) << c.what << "\n" << r.screen;
    // The report after Retry is a failure of its own, with no system cause.
    EXPECT_TRUE(contains(r.screen, c.failedStep + generalFailure("File too large") + "\n 7010\n" +
                                       std::string(kGeneralFailure)))
        << c.what << "\n"
        << r.screen;
    // The report that could not be written whole never takes the name: the
    // older one stays as it was, and no temporary file is left.
    EXPECT_EQ(dir.read(name), report) << c.what;
    for (const std::string& file : filesIn(dir.path())) {
      EXPECT_EQ(file.find(name + "-"), std::string::npos) << c.what << ": " << file;
    }
    EXPECT_EQ(dir.read("korvel.idx"), index) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

// Moves the data directory away while it lives, and back at its end.
class DirectoryAway {
 public:
  explicit DirectoryAway(const TempDir& dir)
      : path_(dir.path().substr(0, dir.path().size() - 1)), away_(path_ + ".away") {}
  void takeAway() {
    ASSERT_EQ(std::rename(path_.c_str(), away_.c_str()), 0);
    moved_ = true;
  }
  ~DirectoryAway() {
    if (moved_) std::rename(away_.c_str(), path_.c_str());
  }

 private:
  std::string path_;
  std::string away_;
  bool moved_ = false;
};

TEST(DataDirectoryTest, GoneBeforeAChartGivesTheGeneralFailure) {
  for (const char* chart : {"a", "d"}) {
    TempDir dir;
    familyDatabase().write(dir.path());
    const PafSnapshot before(dir);
    RunResult r;
    {
      DirectoryAway away(dir);
      r = run(chartAnswers(dir, chart), [&](Harness&, StepAnswers& script) {
        script.onStep(step::kMenuChoice, [&] { away.takeAway(); });
      });
    }
    EXPECT_EQ(r.status, kExitAborted) << chart << "\n" << r.screen;
    EXPECT_TRUE(contains(r.screen, generalFailure("No such file or directory"))) << chart << "\n"
                                                                                 << r.screen;
    EXPECT_EQ(PafSnapshot(dir), before) << chart;
  }
}

TEST(DataDirectoryTest, GoneBeforeSameDataBaseGivesThePathReport) {
  TempDir dir;
  familyDatabase().write(dir.path());
  const PafSnapshot before(dir);
  std::map<int, std::deque<std::string>> answers = chartAnswers(dir, "a", "n");
  answers[step::kRestartChoice] = {"s"};
  answers[step::kReenterChoice] = {"q"};
  answers[step::kRestartChoice].push_back("q");
  answers[step::kKeepEraseChoice] = {"k"};
  RunResult r;
  {
    DirectoryAway away(dir);
    r = run(answers, [&](Harness&, StepAnswers& script) {
      script.onStep(step::kRestartChoice, [&] { away.takeAway(); });
    });
  }
  EXPECT_EQ(r.status, kExitNormal) << r.screen;
  EXPECT_TRUE(contains(r.output, "Path ")) << r.screen;
  EXPECT_TRUE(contains(r.output, dir.path())) << r.screen;
  EXPECT_TRUE(contains(r.output, " 162 ")) << r.screen;
  EXPECT_TRUE(contains(r.output, " not found")) << r.screen;
  EXPECT_EQ(PafSnapshot(dir), before);
}

// Whether taking the permissions of a directory away stops this process
// from reading it (not so for root).
bool permissionsBite() {
  TempDir probe;
  probe.write("f", "x");
  chmod(probe.path().c_str(), 0);
  const int fd = open(probe.file("f").c_str(), O_RDONLY);
  if (fd >= 0) close(fd);
  chmod(probe.path().c_str(), 0700);
  return fd < 0;
}

TEST(DataDirectoryTest, UnreadableBeforeAChartGivesTheGeneralFailure) {
  if (!permissionsBite()) GTEST_SKIP() << "permissions do not bind this user (root)";
  TempDir dir;
  familyDatabase().write(dir.path());
  const PafSnapshot before(dir);
  const RunResult r = run(chartAnswers(dir, "a"), [&](Harness&, StepAnswers& script) {
    script.onStep(step::kMenuChoice, [&] { chmod(dir.path().c_str(), 0); });
  });
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(r.status, kExitAborted) << r.screen;
  EXPECT_TRUE(contains(r.screen, generalFailure("Permission denied"))) << r.screen;
  EXPECT_EQ(PafSnapshot(dir), before);
}

TEST(ReportFileTest, ALinkInItsPlaceIsReplacedNotWrittenThrough) {
  // A report file name that is a symbolic or a hard link to a database file
  // (or to a file outside the data directory) gets a file of its own; what
  // the link pointed at stays as it was.
  for (const bool symbolic : {true, false}) {
    for (const char* chart : {"a", "d"}) {
      TempDir dir;
      familyDatabase().write(dir.path());
      const PafSnapshot before(dir);
      const std::string report = dir.file(chart[0] == 'a' ? "AHNENTAF.TXT" : "DESCDAT.TXT");
      const std::string target = dir.file("indiv2.dat");
      ASSERT_EQ(
          symbolic ? symlink(target.c_str(), report.c_str()) : link(target.c_str(), report.c_str()),
          0);
      const RunResult r = run(chartAnswers(dir, chart));
      const char* what = symbolic ? "symbolic link" : "hard link";
      EXPECT_EQ(r.status, kExitNormal) << what << " " << chart << "\n" << r.screen;
      EXPECT_EQ(PafSnapshot(dir), before) << what << " " << chart;
      struct stat st;
      ASSERT_EQ(lstat(report.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << what << " " << chart;
      EXPECT_TRUE(readFile(report).ends_with(creditLineBytes())) << what << " " << chart;
    }
  }
}

TEST(ReportFileTest, CreatedUnderTheAnnouncedNameReplacingOtherCases) {
  // The file is found under the name the screen announces (ls DESCDAT.TXT),
  // and an older report under another case of it is replaced, not left
  // beside the new one.
  struct Case {
    const char* chart;
    const char* announced;
    const char* older;  // nullptr: none
  } cases[] = {
      {"d", "DESCDAT.TXT", nullptr},
      {"d", "DESCDAT.TXT", "descdat.txt"},
      {"d", "DESCDAT.TXT", "DescDat.Txt"},
      {"a", "AHNENTAF.TXT", "ahnentaf.txt"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    familyDatabase().write(dir.path());
    if (c.older != nullptr) dir.write(c.older, "an older report\r\n");
    const RunResult r = run(chartAnswers(dir, c.chart));
    const std::string what = std::string(c.announced) + " over " + (c.older ? c.older : "none");
    ASSERT_EQ(r.status, kExitNormal) << what << "\n" << r.screen;
    if (c.chart[0] == 'd') {
      EXPECT_TRUE(contains(r.output, dir.path() + c.announced)) << what;
    }
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{c.announced, "indiv2.dat", "korvel.idx", "marr2.dat",
                                        "name2.dat"}))
        << what;
    const std::string report = dir.read(c.announced);
    EXPECT_TRUE(report.ends_with(creditLineBytes())) << what;
    EXPECT_FALSE(contains(report, "older")) << what;
  }
}

// Whether `shorter` is `longer` with one run of bytes taken out.
bool oneRunMissing(const std::string& longer, const std::string& shorter) {
  if (shorter.size() >= longer.size()) return false;
  size_t prefix = 0;
  while (prefix < shorter.size() && shorter[prefix] == longer[prefix]) ++prefix;
  const std::string_view rest = std::string_view(shorter).substr(prefix);
  return std::string_view(longer).ends_with(rest);
}

TEST(PrinterFaultTest, RetryAfterAnyFailedWriteLosesExactlyThatWrite) {
  for (const char* chart : {"a", "d"}) {
    TempDir dir;
    familyDatabase().write(dir.path());
    const RunResult whole = run(chartAnswers(dir, chart, "b"));
    ASSERT_EQ(whole.status, kExitNormal) << chart << "\n" << whole.screen;
    ASSERT_GT(whole.printerWrites, 20) << chart;
    const std::string report = chart[0] == 'a' ? "AHNENTAF.TXT" : "DESCDAT.TXT";
    const std::string file = dir.read(report);
    const PafSnapshot before(dir);
    for (int n = 1; n <= whole.printerWrites; ++n) {
      for (int count : {1, 2}) {
        if (n + count - 1 > whole.printerWrites) continue;
        std::map<int, std::deque<std::string>> answers = chartAnswers(dir, chart, "b");
        answers[step::kAbortRetryChoice] = std::deque<std::string>(count, "R");
        const RunResult r =
            run(answers, [&](Harness& h, StepAnswers&) { h.printer.failAtWrite(n, count); });
        EXPECT_EQ(r.status, kExitNormal) << chart << " write " << n << "\n" << r.screen;
        EXPECT_TRUE(contains(r.output, "Device I/O error.  Printer not on line or out of paper."))
            << chart << " write " << n;
        EXPECT_TRUE(oneRunMissing(whole.printer, r.printer))
            << chart << " write " << n << " x" << count << "\n"
            << shown(r.printer);
        EXPECT_EQ(dir.read(report), file) << chart << " write " << n;
        EXPECT_EQ(PafSnapshot(dir), before) << chart;
        if (HasFailure()) return;
      }
    }
  }
}

TEST(PrinterFaultTest, AbortEndsAtOnceWithoutTheRestartQuestions) {
  for (const char* chart : {"a", "d"}) {
    TempDir dir;
    familyDatabase().write(dir.path());
    const RunResult whole = run(chartAnswers(dir, chart, "b"));
    ASSERT_EQ(whole.status, kExitNormal) << chart;
    const std::string report = chart[0] == 'a' ? "AHNENTAF.TXT" : "DESCDAT.TXT";
    const std::string file = dir.read(report);
    for (int n : {1, whole.printerWrites / 2, whole.printerWrites}) {
      const RunResult r = run(chartAnswers(dir, chart, "b"),
                              [&](Harness& h, StepAnswers&) { h.printer.failAtWrite(n); });
      EXPECT_EQ(r.status, kExitAborted) << chart << " write " << n;
      EXPECT_TRUE(contains(r.screen, kPrinterFailure)) << chart << " write " << n << "\n"
                                                       << r.screen;
      EXPECT_FALSE(contains(r.output, "Do you wish")) << chart << " write " << n;
      EXPECT_TRUE(whole.printer.starts_with(r.printer)) << chart << " write " << n;
      // What the report file had when the program ended is kept.
      EXPECT_TRUE(file.starts_with(dir.read(report))) << chart << " write " << n;
    }
  }
}

TEST(HangUpTest, SignalDuringTheIndexBuildOrAChartEndsTheRun) {
  struct Case {
    const char* what;
    int step;
    const char* chart;
  } cases[] = {
      {"while the index is built", step::kGenerations, "a"},
      {"while the Ahnentafel chart is written", step::kAhnenDestination, "a"},
      {"while the descent-line chart is written", step::kDescentTitle, "d"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    familyDatabase().write(dir.path());
    const PafSnapshot before(dir);
    const RunResult r = run(chartAnswers(dir, c.chart), [&](Harness&, StepAnswers& script) {
      script.onStep(c.step, [] { gPendingSignal = SIGHUP; });
    });
    gPendingSignal = 0;
    EXPECT_EQ(r.status, 128 + SIGHUP) << c.what << "\n" << r.screen;
    EXPECT_FALSE(contains(r.output, "Do you wish")) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

}  // namespace
}  // namespace korvel::test
