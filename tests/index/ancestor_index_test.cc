// The ancestor index: its bytes for the cases that matter, reuse and
// rebuild, the spinner, and a write failure.
#include "index/ancestor_index.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "flow/main_flow.h"
#include "run/steps.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// A family described only by what the index reads: each individual's
// parents' marriage, and each marriage's husband and wife (raw 16-bit
// values, so 40000 is stored as it would be in the file).  Every record up
// to the last holds a person (its sex is set) except those named unused.
struct Family {
  std::map<int, int> parentsMarriage;                 // RIN -> MRIN
  std::map<int, std::pair<int, int>> marriages;       // MRIN -> husband, wife
  int highestRin = 0;
  std::vector<int> unused;

  void write(const TempDir& dir) const {
    int last = highestRin;
    for (auto& [rin, m] : parentsMarriage) last = std::max(last, rin);
    std::string indiv(static_cast<size_t>(92 * (last + 1)), '\0');
    std::string header = std::to_string(last);
    indiv.replace(1, header.size(), header);
    for (int rin = 1; rin <= last; ++rin) {
      if (std::find(unused.begin(), unused.end(), rin) == unused.end()) {
        indiv[static_cast<size_t>(92 * rin + 10)] = 'M';
      }
    }
    for (auto& [rin, m] : parentsMarriage) {
      indiv[static_cast<size_t>(92 * rin + 78)] = static_cast<char>(m & 0xFF);
      indiv[static_cast<size_t>(92 * rin + 79)] = static_cast<char>((m >> 8) & 0xFF);
    }
    int lastM = 0;
    for (auto& [m, hw] : marriages) lastM = std::max(lastM, m);
    std::string marr(static_cast<size_t>(28 * (lastM + 1)), '\0');
    for (auto& [m, hw] : marriages) {
      const size_t o = static_cast<size_t>(28 * m);
      marr[o] = static_cast<char>(hw.first & 0xFF);
      marr[o + 1] = static_cast<char>((hw.first >> 8) & 0xFF);
      marr[o + 2] = static_cast<char>(hw.second & 0xFF);
      marr[o + 3] = static_cast<char>((hw.second >> 8) & 0xFF);
    }
    dir.write("INDIV2.DAT", indiv);
    dir.write("MARR2.DAT", marr);
  }
};

using Entries = std::vector<std::pair<double, float>>;

// The bytes an index of these entries must have: a little-endian double and
// a little-endian single per entry, written out byte by byte here.
std::string indexBytes(const Entries& entries) {
  std::string bytes;
  for (auto [number, rin] : entries) {
    uint64_t n;
    std::memcpy(&n, &number, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    uint32_t r;
    std::memcpy(&r, &rin, 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((r >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// Runs the program up to the chart menu and Q there.
int buildIndex(const TempDir& dir, const std::string& baseRin, const std::string& generations,
               Harness& h) {
  h.line(dir.path()).line(baseRin).line(generations).key("Q");
  return h.run();
}

Entries decode(const std::string& bytes) {
  Entries entries;
  for (size_t i = 0; i + 12 <= bytes.size(); i += 12) {
    const IndexEntry e = decodeIndexEntry(reinterpret_cast<const uint8_t*>(bytes.data() + i));
    entries.emplace_back(e.ahnentafelNumber, e.rin);
  }
  return entries;
}

// Four generations: 1 has parents 2 and 3 (marriage 1); 2 has parents 4, 5
// (marriage 2); 3 has parents 6, 7 (marriage 3); 4 has parents 8, 9.
Family fourGenerations() {
  Family f;
  f.parentsMarriage = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  f.marriages = {{1, {2, 3}}, {2, {4, 5}}, {3, {6, 7}}, {4, {8, 9}}};
  f.highestRin = 9;
  return f;
}

TEST(AncestorIndexTest, EntryBytesAreLittleEndianDoubleAndSingle) {
  uint8_t bytes[12];
  encodeIndexEntry(IndexEntry{3, 40000}, bytes);
  const uint8_t expected[12] = {0, 0, 0, 0, 0, 0, 0x08, 0x40, 0, 0x40, 0x1C, 0x47};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 12));
  const IndexEntry back = decodeIndexEntry(expected);
  EXPECT_EQ(back.ahnentafelNumber, 3);
  EXPECT_EQ(back.rin, 40000);
}

TEST(AncestorIndexTest, GenerationCounts) {
  const Entries all = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};
  struct Case {
    std::string generations;
    Entries entries;
  } cases[] = {
      {"", {{1, 1}}},
      {"0", {{1, 1}}},
      {"1", {{1, 1}}},
      {"-5", {{1, 1}}},
      {"2", {{1, 1}, {2, 2}, {3, 3}}},
      {"3", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
      {"4", all},
      {"100", all},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fourGenerations().write(dir);
    Harness h;
    EXPECT_EQ(buildIndex(dir, "", c.generations, h), kExitNormal) << h.screenText();
    EXPECT_EQ(dir.read("korvel.idx"), indexBytes(c.entries)) << "generations '" << c.generations
                                                             << "'";
  }
}

TEST(AncestorIndexTest, FractionalGenerationsExpandBelowThePowerOfTwo) {
  // 3.5 generations: numbers below 2^2.5 (5.66) are expanded, so of
  // generation 4 only the parents of 4 and 5 are entered.
  Family f;
  for (int rin = 1; rin <= 7; ++rin) {
    f.parentsMarriage[rin] = rin;
    f.marriages[rin] = {2 * rin, 2 * rin + 1};
  }
  f.highestRin = 15;
  TempDir dir;
  f.write(dir);
  Harness h;
  buildIndex(dir, "1", "3.5", h);
  Entries expected;
  for (int n = 1; n <= 11; ++n) expected.emplace_back(n, static_cast<float>(n));
  EXPECT_EQ(decode(dir.read("korvel.idx")), expected);
}

TEST(AncestorIndexTest, MissingFatherLeavesHisNumberOut) {
  Family f;
  f.parentsMarriage = {{1, 1}, {3, 2}};
  f.marriages = {{1, {0, 3}}, {2, {6, 7}}};
  f.highestRin = 7;
  TempDir dir;
  f.write(dir);
  Harness h;
  buildIndex(dir, "", "5", h);
  EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}, {3, 3}, {6, 6}, {7, 7}}));
}

TEST(AncestorIndexTest, PedigreeCollapseEntersAnAncestorUnderEachNumber) {
  // The parents 2 and 3 are half siblings: both have mother 5.
  Family f;
  f.parentsMarriage = {{1, 1}, {2, 2}, {3, 3}, {5, 4}};
  f.marriages = {{1, {2, 3}}, {2, {4, 5}}, {3, {6, 5}}, {4, {8, 9}}};
  f.highestRin = 9;
  TempDir dir;
  f.write(dir);
  Harness h;
  buildIndex(dir, "", "4", h);
  EXPECT_EQ(decode(dir.read("korvel.idx")),
            (Entries{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 5},
                     {10, 8}, {11, 9}, {14, 8}, {15, 9}}));
}

TEST(AncestorIndexTest, AnOwnAncestorStopsAtTheGenerationBound) {
  // Individual 1 is his own father: the line doubles until 2^52.
  Family f;
  f.parentsMarriage = {{1, 1}};
  f.marriages = {{1, {1, 0}}};
  f.highestRin = 1;
  TempDir dir;
  f.write(dir);
  Harness h;
  buildIndex(dir, "", "100", h);
  Entries expected;
  for (int g = 0; g <= 52; ++g) expected.emplace_back(std::ldexp(1.0, g), 1.0f);
  EXPECT_EQ(decode(dir.read("korvel.idx")), expected);
}

TEST(AncestorIndexTest, UnsignedSpouseRins) {
  {
    Family f;
    f.parentsMarriage = {{1, 1}};
    f.marriages = {{1, {40000, 65535}}};
    f.highestRin = 1;
    TempDir dir;
    f.write(dir);
    Harness h;
    buildIndex(dir, "1", "2", h);
    EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}, {2, 40000}, {3, 65535}}));
  }
}

// A base RIN that names no person is refused with a line of its own and the
// question is asked again; the index is then built from the RIN accepted.
TEST(AncestorIndexTest, BaseRinThatNamesNoOneIsAskedAgain) {
  const std::string range = std::string(13, ' ') + " RIN must be between 1 and  9";
  struct Case {
    std::string typed;
    std::string line;  // the line below the answer, after an empty one
  } cases[] = {
      {"0", range},
      {"-3", range},
      {"C", range},        // a text reads as 0
      {"2.5", range},      // no RIN has a fraction
      {"10", range},       // past the highest RIN
      {"1e300", range},
      {"6", std::string(14, ' ') + "No one has RIN 6"},  // an unused record
  };
  for (const Case& c : cases) {
    Family f = fourGenerations();
    f.unused = {6};
    TempDir dir;
    f.write(dir);
    {
      Harness h;
      buildIndex(dir, c.typed + "\r3", "2", h);
      EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 3}, {2, 6}, {3, 7}})) << c.typed;
    }
    // The dialogue, with the input ended at the generations question
    // before the standby screen clears it.
    Harness h;
    h.line(dir.path()).key("C").line(c.typed).line("3");
    EXPECT_EQ(h.run(), kExitEndOfInput) << c.typed;
    const std::string text = h.screenText();
    const std::string prompt = std::string(14, ' ') + "Enter base RIN  <ENTER> IF 1 : ";
    EXPECT_NE(text.find(prompt + c.typed + "\n\n" + c.line + "\n\n" + prompt + "3\n\n" +
                        std::string(14, ' ') + "Enter Number of Generations"),
              std::string::npos)
        << c.typed << "\n"
        << text;
  }
  // The numbers in the line are bright, the words normal.
  Family f = fourGenerations();
  TempDir dir;
  f.write(dir);
  Harness h;
  h.line(dir.path()).line("0");
  h.run();
  int row = 1;
  while (row < 25 && h.row(row).find("RIN must") == std::string::npos) ++row;
  ASSERT_LT(row, 25);
  EXPECT_EQ(h.colour(row, 15), kNormal);
  EXPECT_EQ(h.colour(row, 35), kBright);  // the 1
  EXPECT_EQ(h.colour(row, 37), kNormal);  // and
  EXPECT_EQ(h.colour(row, 42), kBright);  // the 9
}

TEST(AncestorIndexTest, PromptsAndStandbyScreen) {
  TempDir dir;
  fourGenerations().write(dir);
  Harness p;
  p.line(dir.path()).line("7");
  p.run();
  EXPECT_EQ(p.row(8), "");
  EXPECT_EQ(p.row(9), "");
  EXPECT_EQ(p.row(10), std::string(14, ' ') + "Enter base RIN  <ENTER> IF 1 : 7");
  EXPECT_EQ(p.colour(10, 26), kBright);
  EXPECT_EQ(p.colour(10, 29), kNormal);
  EXPECT_EQ(p.row(11), "");
  EXPECT_EQ(p.row(12), std::string(14, ' ') + "Enter Number of Generations");
}

// The spinner characters drawn at row 6, column 38, in order, read from the
// bytes sent to the terminal.
std::string spinnerDraws(const std::string& out) {
  std::string draws;
  const std::string at = "\x1b[6;38H";
  for (size_t pos = out.find(at); pos != std::string::npos; pos = out.find(at, pos + 1)) {
    size_t i = pos + at.size();
    while (i < out.size() && out[i] == '\x1b') i = out.find('m', i) + 1;  // colour changes
    if (i < out.size()) draws.push_back(out[i]);
  }
  return draws;
}

TEST(AncestorIndexTest, SpinnerOnEveryTenthExpandedEntry) {
  // Individual 1's parents are 1 and 1, so entry i holds number i and the
  // number of generations decides how many entries are expanded.
  Family f;
  f.parentsMarriage = {{1, 1}};
  f.marriages = {{1, {1, 1}}};
  f.highestRin = 1;
  struct Case {
    std::string generations;
    std::string draws;
  } cases[] = {
      {"4", ""},        // 1..7 expanded
      {"4.32", ""},     // 1..9 expanded: the build ends at entry 10 itself
      {"4.33", "-"},    // 1..10 expanded
      {"5", "-"},       // 1..15
      {"6", "-\\|"},  // 1..31
      {"7", "-\\|/-\\"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    f.write(dir);
    Harness h;
    buildIndex(dir, "", c.generations, h);
    EXPECT_EQ(spinnerDraws(h.output.bytes_), c.draws) << "generations " << c.generations;
  }
}

TEST(AncestorIndexTest, ExistingIndexDialogue) {
  TempDir dir;
  fourGenerations().write(dir);
  dir.write("KORVEL.IDX", indexBytes({{1, 7}}));
  Harness h;
  h.line(dir.path()).key("x").key("e");
  h.runPart([](Program& p) {
    pathPrompt(p);
    ASSERT_EQ(existenceTest(p), FlowStep::IndexStep);
    runIndexStep(p);
  });
  EXPECT_EQ(h.row(2), "");
  EXPECT_EQ(h.row(3), std::string(14, ' ') + "There is an existing index file for " +
                          dir.path().substr(0, dir.path().size() - 1));
  EXPECT_EQ(h.colour(3, 50), kNormal);
  EXPECT_EQ(h.colour(3, 51), kBright);
  EXPECT_EQ(h.row(4), "");
  EXPECT_EQ(h.row(5), std::string(14, ' ') + "Use <E>xisting Index file or <C>reate new one ?");
  EXPECT_EQ(h.colour(5, 20), kBright);
  EXPECT_EQ(h.colour(5, 45), kBright);
  // The cursor waits behind the question mark.
  EXPECT_EQ(h.screen.row(), 5);
  EXPECT_EQ(h.screen.column(), 15 + 47);
  EXPECT_EQ(dir.read("KORVEL.IDX"), indexBytes({{1, 7}}));
}

TEST(AncestorIndexTest, CreateReplacesTheExistingIndex) {
  TempDir dir;
  fourGenerations().write(dir);
  dir.write("KORVEL.IDX", indexBytes({{1, 7}}));
  Harness h;
  h.line(dir.path()).key("C").line("").line("2").key("q");
  EXPECT_EQ(h.run(), kExitNormal);
  EXPECT_FALSE(dir.exists("KORVEL.IDX"));
  EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}, {2, 2}, {3, 3}}));
}

TEST(AncestorIndexTest, EmptyIndexIsRebuiltWithoutTheQuestion) {
  TempDir dir;
  fourGenerations().write(dir);
  dir.write("korvel.idx", "");
  Harness h;
  h.line(dir.path()).line("").line("1").key("q");
  EXPECT_EQ(h.run(), kExitNormal);
  EXPECT_EQ(h.output.bytes_.find("existing index"), std::string::npos);
  EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}}));
}

TEST(AncestorIndexTest, MissingMarriagesFileReadsAsEmptyAndIsNotCreated) {
  // Without MARR2.DAT the index holds the base person alone, and no file is
  // put in its place: when the real MARR2.DAT is copied in afterwards, the
  // next index is built from it.
  TempDir dir;
  fourGenerations().write(dir);
  const std::string marriages = dir.read("MARR2.DAT");
  std::remove(dir.file("MARR2.DAT").c_str());
  Harness first;
  EXPECT_EQ(buildIndex(dir, "", "3", first), kExitNormal) << first.screenText();
  EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"INDIV2.DAT", "korvel.idx"}));

  dir.write("MARR2.DAT", marriages);
  Harness second;
  second.line(dir.path()).key("c").line("").line("3").key("q");
  EXPECT_EQ(second.run(), kExitNormal) << second.screenText();
  EXPECT_EQ(dir.read("korvel.idx"),
            indexBytes({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}));
}

// Parents' marriages from 32768 up (negative if the field were read signed)
// are read unsigned: MRIN 40000 is that marriage, and 65535, past the end of
// MARR2.DAT, gives no parents; neither is a failure.
TEST(AncestorIndexTest, ParentsMarriagesFrom32768AreReadUnsigned) {
  Family f;
  f.parentsMarriage = {{1, 40000}, {2, 65535}};
  f.marriages = {{40000, {2, 3}}};
  f.highestRin = 3;
  TempDir dir;
  f.write(dir);
  Harness h;
  EXPECT_EQ(buildIndex(dir, "", "3", h), kExitNormal) << h.screenText();
  EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}, {2, 2}, {3, 3}}));
}

TEST(AncestorIndexTest, WriteFailureLeavesNoIndexAndNamesTheCause) {
  // A file-size limit stands in for a full disk.  The entries written before
  // the failure are not left behind as an index that the next run would
  // offer as whole.
  Family f;
  f.parentsMarriage = {{1, 1}};
  f.marriages = {{1, {1, 1}}};
  f.highestRin = 1;
  TempDir dir;
  f.write(dir);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 12 * 100 + 5;
  setrlimit(RLIMIT_FSIZE, &limit);
  Harness h;
  h.line(dir.path()).line("").line("20").key("a");
  const int status = h.run();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(status, kExitAborted);
  EXPECT_NE(h.screenText().find("Unknown Error Encountered.  Program Terminating.\n"
                                "File too large\n\nEnter <A>bort, or <R>etry"),
            std::string::npos)
      << h.screenText();
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT"}));
}

TEST(AncestorIndexTest, RebuildReplacesAnIndexNamedInAnotherCase) {
  // An older, longer index under another case of the name (a copy from a
  // DOS disk, say) beside the one in use, or alone: after the rebuild one
  // index is left, the new one, without the old one's tail.
  Entries stale;
  for (int n = 1; n <= 9; ++n) stale.emplace_back(n, 9.0f);
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;
    std::string answer;  // to the existing-index question, if it is asked
  } cases[] = {
      {"KORVEL.IDX alone", {{"KORVEL.IDX", indexBytes(stale)}}, "c"},
      {"Korvel.Idx beside korvel.idx",
       {{"Korvel.Idx", indexBytes(stale)}, {"korvel.idx", indexBytes({{1, 7}})}},
       "c"},
      {"KORVEL.IDX beside an empty korvel.idx",
       {{"KORVEL.IDX", indexBytes(stale)}, {"korvel.idx", ""}},
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fourGenerations().write(dir);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    Harness h;
    h.line(dir.path()).key(c.answer).line("").line("2").key("q");
    EXPECT_EQ(h.run(), kExitNormal) << c.what << "\n" << h.screenText();
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "korvel.idx"}))
        << c.what;
    EXPECT_EQ(dir.read("korvel.idx"), indexBytes({{1, 1}, {2, 2}, {3, 3}})) << c.what;
  }
}

TEST(AncestorIndexTest, BuildEndedEarlyLeavesNoIndex) {
  // The input ends at one of the build's questions, or a signal arrives
  // while the build is under way: Create deleted the index that was there,
  // and nothing half-built takes its place or is left beside it.  (A signal
  // in the middle of the writing is shown on the real terminal, tests/pty.)
  struct Case {
    const char* what;
    bool hadIndex;
    std::string typed;  // after the data path
    bool signal;        // Ctrl-C as the generations are answered
    int status;
  } cases[] = {
      {"input ends at the base RIN", true, "c", false, kExitEndOfInput},
      {"input ends at the generations", true, "c\r", false, kExitEndOfInput},
      {"input ends at the generations, no index", false, "\r", false, kExitEndOfInput},
      {"a signal during the build", true, "c\r", true, 128 + SIGINT},
      {"a signal during the build, no index", false, "\r", true, 128 + SIGINT},
  };
  const std::string previous = indexBytes({{1, 7}});
  for (const Case& c : cases) {
    TempDir dir;
    fourGenerations().write(dir);
    if (c.hadIndex) dir.write("korvel.idx", previous);
    std::vector<std::string> names = filesIn(dir.path());
    names.erase(std::remove(names.begin(), names.end(), "korvel.idx"), names.end());
    Harness h;
    h.line(dir.path()).key(c.typed);
    if (c.signal) {
      h.input.onStarved = [&] {
        if (h.program.stepNumber != step::kGenerations || gPendingSignal != 0) return;
        gPendingSignal = SIGINT;
        h.line("20");
      };
    }
    const int status = h.run();
    gPendingSignal = 0;
    EXPECT_EQ(status, c.status) << c.what << "\n" << h.screenText();
    EXPECT_EQ(filesIn(dir.path()), names) << c.what;
    EXPECT_FALSE(dir.exists("korvel.idx")) << c.what;
  }
}

}  // namespace
}  // namespace korvel::test
