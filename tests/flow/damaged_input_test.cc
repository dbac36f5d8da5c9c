// Hostile input through whole runs: keys that no dialogue lists, escape and
// UTF-8 sequences split across reads, very long typed lines, control
// characters and invalid UTF-8 in typed lines, and the end of the input at
// every prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "run/steps.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

// Keys that no choice string lists: digits, a blank, Enter, control keys,
// arrows and function keys in the forms terminals send, Alt+letter, an
// invalid UTF-8 byte, a letter of code page 437 that came as UTF-8, and a
// letter that no dialogue uses.
const std::vector<std::string> kUnlistedKeys = {
    "1",     " ",    "\r",   "\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5D", "\x1b[[A", "\x1b\x1b[B",
    "\x1bx", "\x7f", "\x01", "\x08",   "\t",     "\xff",     "\xc3\xa9",  "z"};

std::string allUnlistedKeys() {
  std::string all;
  for (const std::string& key : kUnlistedKeys) all += key;
  return all;
}

using Answers = std::map<int, std::deque<std::string>>;

struct RunResult {
  int status;
  int lastStep;
  std::string screen;
  std::string output;
};

RunResult run(Answers answers) {
  Harness h;
  StepAnswers script(h, std::move(answers));
  const int status = h.run();
  return {status, h.program.stepNumber, h.screenText(), h.output.bytes_};
}

// The data directories that the runs use, set up afresh before each run so
// that one run's index or report does not change the road of the next.
struct Dirs {
  Dirs() { reset(); }
  void reset() const {
    for (const TempDir* dir : {&family, &indexed, &empty, &failing}) {
      for (const auto& e : std::filesystem::directory_iterator(dir->path())) {
        std::filesystem::remove_all(e.path());
      }
    }
    familyDatabase().write(family.path());
    familyDatabase().write(indexed.path());
    indexed.write("korvel.idx", indexOf({{1, 5}, {2, 4}, {3, 3}}));
    // A directory in the place of MARR2.DAT cannot be opened as a file.
    familyDatabase().write(failing.path());
    std::filesystem::remove(failing.file("marr2.dat"));
    std::filesystem::create_directory(failing.file("marr2.dat"));
  }
  TempDir family;
  TempDir indexed;  // with an index of Ann Brown (5) and her parents (4, 3)
  TempDir empty;
  TempDir failing;  // the index build fails (MARR2.DAT cannot be opened)
};

struct Dialogue {
  const char* name;
  int step;
  std::function<Answers(const Dirs&)> answers;  // the road there and beyond
};

std::vector<Dialogue> choiceDialogues() {
  return {
      {"Re-enter or Quit after the not-found notice", step::kReenterChoice,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.empty, "a");
         a[step::kReenterChoice] = {"q"};
         return a;
       }},
      {"Re-enter or Quit after the path report", step::kReenterChoice,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.empty, "a");
         a[step::kPathPrompt] = {d.empty.path() + "missing\r"};
         a[step::kReenterChoice] = {"q"};
         return a;
       }},
      {"existing index", step::kIndexChoice,
       [](const Dirs& d) { return chartAnswers(d.indexed, "a"); }},
      {"chart menu", step::kMenuChoice, [](const Dirs& d) { return chartAnswers(d.family, "a"); }},
      {"Keep or Erase", step::kKeepEraseChoice,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "a");
         a[step::kKeepEraseChoice] = {"e"};
         return a;
       }},
      {"Abort or Retry", step::kAbortRetryChoice,
       [](const Dirs& d) { return chartAnswers(d.failing, "a"); }},
      {"descent destination", step::kDescentDestination,
       [](const Dirs& d) { return chartAnswers(d.indexed, "d", "n", "5", "10", "3", "5"); }},
      {"candidate Yes or No", step::kCandidateAnswer,
       [](const Dirs& d) { return chartAnswers(d.indexed, "d", "n", "5", "10", "3", "5"); }},
      {"search again or Quit", step::kSearchAgainChoice,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "d");
         a[step::kCandidateAnswer] = {"n"};
         a[step::kSearchAgainChoice] = {"q"};
         return a;
       }},
      {"Continue or Quit", step::kCandidateContinueChoice,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "d");
         a[step::kLookupRin] = {"\r"};
         a[step::kLookupName] = {"smith\r", "\r"};
         a[step::kCandidateAnswer] = {"n"};
         a[step::kCandidateContinueChoice] = {"q"};
         a[step::kSearchAgainChoice] = {"q"};
         return a;
       }},
      {"descent end prompt", step::kDescentEndPrompt,
       [](const Dirs& d) { return chartAnswers(d.indexed, "d", "n", "5", "10", "3", "3"); }},
  };
}

TEST(UnlistedKeyTest, EveryChoiceDialogueIgnoresThemWithoutATrace) {
  const Dirs dirs;
  for (const Dialogue& d : choiceDialogues()) {
    dirs.reset();
    const RunResult plain = run(d.answers(dirs));
    dirs.reset();
    Answers junk = d.answers(dirs);
    ASSERT_FALSE(junk[d.step].empty()) << d.name;
    junk[d.step].front() = allUnlistedKeys() + junk[d.step].front();
    const RunResult withJunk = run(junk);
    EXPECT_NE(plain.status, kExitEndOfInput) << d.name << "\n" << plain.screen;
    EXPECT_EQ(withJunk.status, plain.status) << d.name;
    // Nothing is echoed or answered: the terminal got the same bytes.
    EXPECT_EQ(withJunk.output, plain.output) << d.name << "\n" << withJunk.screen;
  }
}

TEST(UnlistedKeyTest, RestartDialogueShowsItsChoicesAgainForEach) {
  TempDir dir;
  Answers answers = chartAnswers(dir, "a");
  answers[step::kReenterChoice] = {"q"};
  answers[step::kRestartChoice] = {allUnlistedKeys() + "q"};
  const RunResult r = run(answers);
  EXPECT_EQ(r.status, kExitNormal) << r.screen;
  size_t shown = 0;
  for (size_t at = r.output.find(">ew Data Base"); at != std::string::npos;
       at = r.output.find(">ew Data Base", at + 1)) {
    ++shown;
  }
  EXPECT_EQ(shown, 1 + kUnlistedKeys.size());
}

TEST(UnlistedKeyTest, AnExtendedKeyAtTheAhnentafelDestinationMeansNeither) {
  for (const char* key : {"\x1b[A", "\x1bOP", "\x1bp", "z"}) {
    TempDir dir;
    familyDatabase().write(dir.path());
    Harness h;
    StepAnswers script(h, chartAnswers(dir, "a", key));
    EXPECT_EQ(h.run(), kExitNormal) << shown(key);
    EXPECT_FALSE(dir.exists("AHNENTAF.TXT")) << shown(key);
    EXPECT_EQ(h.printer.bytes, "") << shown(key);
  }
}

// Types one piece of input each time the program waits.
class Pieces {
 public:
  Pieces(Harness& h, std::vector<std::string> pieces) : h_(h), pieces_(std::move(pieces)) {
    h_.input.onStarved = [this] {
      if (next_ < pieces_.size()) h_.input.type(pieces_[next_++]);
    };
  }

 private:
  Harness& h_;
  std::vector<std::string> pieces_;
  size_t next_ = 0;
};

TEST(SplitSequenceTest, KeysSplitAcrossReadsAtTheChartMenu) {
  // Each sequence ends in a letter that the menu would take (A, D) if the
  // sequence fell apart; arriving in pieces, each is still one key.
  const std::vector<std::vector<std::string>> sequences = {
      {"\x1b", "[", "A"},      {"\x1b", "[1", ";5", "D"},  {"\x1b", "O", "D"},
      {"\x1b", "[", "[", "A"}, {"\x1b", "\x1b", "[", "D"}, {"\x1b", "a"},
      {"\xc3", "\x84"},        {"\xe2\x99", "\xaa"}};
  for (const auto& sequence : sequences) {
    TempDir dir;
    familyDatabase().write(dir.path());
    Harness h;
    std::vector<std::string> pieces = {dir.path() + "\r", "5\r", "3\r"};
    pieces.insert(pieces.end(), sequence.begin(), sequence.end());
    pieces.push_back("q");
    Pieces script(h, pieces);
    std::string joined;
    for (const std::string& piece : sequence) joined += piece;
    EXPECT_EQ(h.run(), kExitNormal) << shown(joined) << "\n" << h.screenText();
    EXPECT_EQ(h.screenText(),
              std::string(14, ' ') + "<D>escendant chart or <A>hnentafel or <Q>uit ?")
        << shown(joined);
  }
}

TEST(SplitSequenceTest, KeysSplitAcrossReadsInATypedLine) {
  TempDir dir;
  familyDatabase().write(dir.path());
  const std::string path = dir.path();
  Harness h;
  // An arrow, a function key and a UTF-8 letter, each in pieces, in the
  // middle of the path; the arrow and the function key are not part of the
  // line, the letter is typed and taken back with Backspace.
  Pieces script(h, {path.substr(0, 5), "\x1b", "[D", path.substr(5, 5), "\x1b", "O", "P", "\xc3",
                    "\xa9", "\x7f", path.substr(10) + "\r", "\r", "1\r", "q"});
  EXPECT_EQ(h.run(), kExitNormal) << h.screenText();
  EXPECT_EQ(h.program.dataPath, path);
  EXPECT_TRUE(dir.exists("korvel.idx"));
}

TEST(TypedLineTest, LongLinesAreCutAt255Characters) {
  // A path of 255 characters names a directory; what is typed beyond it is
  // dropped.
  TempDir dir;
  const size_t rest = 255 - dir.path().size() - 201;
  const std::string deep = dir.path() + std::string(200, 'd') + "/" + std::string(rest, 'e');
  ASSERT_EQ(deep.size(), 255u);
  std::filesystem::create_directories(deep);
  familyDatabase().write(deep);
  Harness h;
  h.line(deep + std::string(300, 'f'));
  h.line("5").line(std::string(300, '9')).key("q");
  EXPECT_EQ(h.run(), kExitNormal) << h.screenText();
  EXPECT_EQ(h.program.dataPath, deep + "/");
  // 300 nines of generations: as many as the index holds.
  EXPECT_EQ(readFile(deep + "/korvel.idx").size(), 7u * 12);
}

TEST(TypedLineTest, HugeBaseRinIsRefusedAndAskedAgain) {
  // A base RIN beyond every record number names no one: the range line,
  // and the question again.
  TempDir dir;
  familyDatabase().write(dir.path());
  const PafSnapshot before(dir);
  Harness h;
  std::map<int, std::deque<std::string>> answers = chartAnswers(dir, "a", "d");
  answers[step::kBaseRin] = {std::string(250, '9') + "\r", "5\r"};
  answers.erase(step::kGenerations);  // the input ends there, the dialogue on the screen
  StepAnswers script(h, answers);
  EXPECT_EQ(h.run(), kExitEndOfInput) << h.screenText();
  EXPECT_TRUE(contains(h.screenText(), "\n\n              RIN must be between 1 and  7\n\n"
                                       "              Enter base RIN  <ENTER> IF 1 : 5\n\n"
                                       "              Enter Number of Generations"))
      << h.screenText();
  EXPECT_EQ(PafSnapshot(dir), before);
}

TEST(TypedLineTest, ControlCharactersAndInvalidUtf8InThePath) {
  TempDir dir;
  familyDatabase().write(dir.path());
  {
    // Control characters are not part of a typed line.
    std::string typed;
    for (char ch : dir.path()) typed += std::string("\x01\t\x1a\x00", 4) + ch;
    Harness h;
    h.line(typed).line("").line("1").key("q");
    EXPECT_EQ(h.run(), kExitNormal) << h.screenText();
    EXPECT_EQ(h.program.dataPath, dir.path());
  }
  {
    // An invalid byte is typed as "?": no such directory, so the path report.
    Harness h;
    h.line(dir.path() + "\xff\xfe").key("q").key("q").key("k");
    EXPECT_EQ(h.run(), kExitNormal) << h.screenText();
    EXPECT_EQ(h.program.dataPath, dir.path() +
                                      "?"
                                      "?/");
    EXPECT_TRUE(contains(h.output.bytes_, " 162 ")) << h.screenText();
  }
}

TEST(TypedLineTest, CharacterWithoutCodePage437ByteStillNamesItsDirectory) {
  // The screen shows "?" for it; the file names are formed from the UTF-8
  // that was typed.
  TempDir dir;
  const std::string euro = dir.path() + "\xe2\x82\xac" + "uro/";
  std::filesystem::create_directories(euro);
  familyDatabase().write(euro);
  Harness h;
  h.line(euro).line("").line("1").key("q");
  EXPECT_EQ(h.run(), kExitNormal) << h.screenText();
  EXPECT_EQ(h.program.dataPathUtf8, euro);
  EXPECT_TRUE(std::filesystem::exists(euro + "korvel.idx"));
}

TEST(EndOfInputTest, AtEveryPromptTheRunEndsWithStatus2) {
  const Dirs dirs;
  struct Case {
    const char* where;
    int step;
    std::function<Answers(const Dirs&)> answers;
  };
  // The road to a chart; the descent-line chart goes from Ann Smith (3)
  // down to Ann Brown (5), a line that the prepared index holds.
  const auto at = [](const TempDir& dir, std::string chart, std::string destination = "d") {
    return [&dir, chart, destination](const Dirs&) {
      return chartAnswers(dir, chart, destination, "5", "10", "3", "5");
    };
  };
  const Case cases[] = {
      {"path prompt", step::kPathPrompt, at(dirs.family, "a")},
      {"Re-enter or Quit", step::kReenterChoice, at(dirs.empty, "a")},
      {"existing index", step::kIndexChoice, at(dirs.indexed, "a")},
      {"base RIN", step::kBaseRin, at(dirs.family, "a")},
      {"generations", step::kGenerations, at(dirs.family, "a")},
      {"chart menu", step::kMenuChoice, at(dirs.family, "a")},
      {"Ahnentafel destination", step::kAhnenDestination, at(dirs.family, "a")},
      {"lookup RIN", step::kLookupRin, at(dirs.indexed, "d")},
      {"lookup surname", step::kLookupName,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "d");
         a[step::kLookupRin] = {"\r"};
         return a;
       }},
      {"candidate", step::kCandidateAnswer, at(dirs.indexed, "d")},
      {"out-of-range notice", step::kLookupOutOfRangeKey,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "d");
         a[step::kLookupRin] = {"99\r"};
         return a;
       }},
      {"search again", step::kSearchAgainChoice,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "d");
         a[step::kCandidateAnswer] = {"n"};
         return a;
       }},
      {"descent destination", step::kDescentDestination, at(dirs.indexed, "d")},
      {"chart title", step::kDescentTitle, at(dirs.indexed, "d")},
      {"printer ready", step::kDescentPrinterWait, at(dirs.indexed, "d", "p")},
      {"descent end prompt", step::kDescentEndPrompt,
       [](const Dirs& d) {
         Answers a = chartAnswers(d.indexed, "d");
         a[step::kLookupRin] = {"3\r", "3\r"};
         return a;
       }},
      {"restart dialogue", step::kRestartChoice, at(dirs.indexed, "a")},
      {"Keep or Erase", step::kKeepEraseChoice, at(dirs.indexed, "a")},
      {"Abort or Retry", step::kAbortRetryChoice, at(dirs.failing, "a")},
  };
  for (const Case& c : cases) {
    dirs.reset();
    const PafSnapshot family(dirs.family), indexed(dirs.indexed), failing(dirs.failing);
    Answers answers = c.answers(dirs);
    answers.erase(c.step);
    const RunResult r = run(answers);
    EXPECT_EQ(r.status, kExitEndOfInput) << c.where << "\n" << r.screen;
    EXPECT_EQ(r.lastStep, c.step) << c.where << "\n" << r.screen;
    EXPECT_EQ(PafSnapshot(dirs.family), family) << c.where;
    EXPECT_EQ(PafSnapshot(dirs.indexed), indexed) << c.where;
    EXPECT_EQ(PafSnapshot(dirs.failing), failing) << c.where;
  }
}

TEST(EndOfInputTest, InTheMiddleOfALineOrOfASequence) {
  TempDir dir;
  familyDatabase().write(dir.path());
  struct Case {
    const char* where;
    std::string typed;
    int step;
  } cases[] = {
      {"a path without Enter", dir.path(), step::kPathPrompt},
      {"an escape sequence at the menu", dir.path() + "\r5\r3\r\x1b[1;", step::kMenuChoice},
      {"a UTF-8 sequence at the menu", dir.path() + "\r5\r3\r\xe2\x99", step::kMenuChoice},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("korvel.idx"));
    Harness h;
    h.key(c.typed);
    EXPECT_EQ(h.run(), kExitEndOfInput) << c.where;
    EXPECT_EQ(h.program.stepNumber, c.step) << c.where;
  }
}

}  // namespace
}  // namespace korvel::test
