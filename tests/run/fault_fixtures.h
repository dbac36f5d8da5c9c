// Helpers shared by the tests of damaged data, faults and hostile input: a
// small family database, a snapshot of the PAF files to prove that a run
// left them alone, index files written entry by entry, and readable dumps of
// scripts and bytes for failure messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charts/report.h"
#include "console/ending.h"
#include "run/steps.h"
#include "index/ancestor_index.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {

// Four generations around Ann Brown (RIN 5): her parents Robert Brown (4)
// and Ann Smith (3), Ann Smith's parents John Smith (1) and Mary Jones (2),
// and John's parents Henry Smith (6) and a mother of unknown surname (7).
// Names, dates and places are filled in so that every piece read and every
// date decode of a chart has something to do.
inline PafBuilder familyDatabase() {
  PafBuilder db;
  const int john = db.person("Smith", "John", "William", 'M')
                       .born(date(1890, 1, 12), {"Dover", "", "Kent"})
                       .died(date(1950, 3, 3), {"Canterbury", "Kent"})
                       .rin();
  const int mary = db.person("Jones", "Mary", "", 'F').born(date(1892, 0, 0, Qualifier::kAbout));
  const int m1 = db.marriage(john, mary).on(date(1912, 6, 5)).at({"Leeds", "", "England"});
  const int ann = db.person("Smith", "Ann", "", 'F').born(date(1914, 2, 1));
  db.parents(ann, m1);
  const int robert = db.person("Brown", "Robert", "", 'M');
  const int m2 = db.marriage(robert, ann);
  db.parents(db.person("Brown", "Ann", "", 'F'), m2);
  const int henry = db.person("Smith", "Henry", "", 'M');
  const int m3 = db.marriage(henry, db.person("unknown", "", "", 'F'));
  db.parents(john, m3);
  return db;
}
constexpr int kFamilyBaseRin = 5;

// The bytes of the three PAF files of a directory (missing files read as
// empty), to compare before and after a run.
struct PafSnapshot {
  explicit PafSnapshot(const TempDir& dir)
      : individuals(readFile(Files::resolve(dir.file("indiv2.dat")))),
        marriages(readFile(Files::resolve(dir.file("marr2.dat")))),
        names(readFile(Files::resolve(dir.file("name2.dat")))) {}
  bool operator==(const PafSnapshot&) const = default;
  std::string individuals;
  std::string marriages;
  std::string names;
};

inline std::ostream& operator<<(std::ostream& out, const PafSnapshot& s) {
  return out << "{INDIV2.DAT " << s.individuals.size() << " bytes, MARR2.DAT " << s.marriages.size()
             << " bytes, NAME2.DAT " << s.names.size() << " bytes}";
}

// The bytes of an index holding these entries (number, RIN), written out
// byte by byte here so that a test does not share a fault with the code.
inline std::string indexOf(const std::vector<std::pair<double, double>>& entries) {
  std::string bytes;
  for (auto [number, rin] : entries) {
    uint64_t n;
    std::memcpy(&n, &number, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    const float single = static_cast<float>(rin);
    uint32_t r;
    std::memcpy(&r, &single, 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((r >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// Answers each prompt by the step at which the program waits, so that one
// script serves runs that take different roads (a chart that completes, one
// cut short, a failure report).  Each time the program waits with nothing
// typed ahead, the next answer given for its step is typed; when there is
// none, the input ends (exit status 2).
class StepAnswers {
 public:
  StepAnswers(Harness& h, std::map<int, std::deque<std::string>> answers)
      : h_(h), answers_(std::move(answers)) {
    h_.input.onStarved = [this] {
      const int step = h_.program.stepNumber;
      if (auto action = actions_.find(step); action != actions_.end()) {
        const std::function<void()> once = std::move(action->second);
        actions_.erase(action);
        once();
      }
      auto it = answers_.find(step);
      if (it == answers_.end() || it->second.empty()) return;
      h_.input.type(it->second.front());
      it->second.pop_front();
    };
  }
  StepAnswers(const StepAnswers&) = delete;
  StepAnswers& operator=(const StepAnswers&) = delete;

  // Runs `action` the first time the program waits at `step`, before the
  // answer is typed (to take the data directory away, to raise a signal).
  void onStep(int step, std::function<void()> action) { actions_[step] = std::move(action); }

 private:
  Harness& h_;
  std::map<int, std::deque<std::string>> answers_;
  std::map<int, std::function<void()>> actions_;
};

// The answers of a run that reaches the chart menu through a new index from
// `baseRin` over `generations`, chooses `chart` there ("a" or "d", the
// descent-line chart from RIN `ancestor` down to RIN `descendant`), sends it
// to `destination`, and then quits, keeping the index.  A failure report is
// answered with Abort; an end prompt of the descent-line chart with Quit.
inline std::map<int, std::deque<std::string>> chartAnswers(
    const TempDir& dir, std::string chart, std::string destination = "d", std::string baseRin = "5",
    std::string generations = "10", std::string ancestor = "1", std::string descendant = "5") {
  return {
      {step::kPathPrompt, {dir.path() + "\r"}},
      {step::kIndexChoice, {"e"}},
      {step::kBaseRin, {baseRin + "\r"}},
      {step::kGenerations, {generations + "\r"}},
      {step::kMenuChoice, {chart}},
      {step::kAhnenDestination, {destination}},
      {step::kLookupRin, {ancestor + "\r", descendant + "\r"}},
      {step::kCandidateAnswer, {"y", "y"}},
      {step::kDescentDestination, {destination}},
      {step::kDescentTitle, {"Line\r"}},
      {step::kDescentPrinterWait, {" "}},
      {step::kDescentEndPrompt, {"q"}},
      {step::kRestartChoice, {"q"}},
      {step::kKeepEraseChoice, {"k"}},
      {step::kAbortRetryChoice, {"a"}},
  };
}

// Bytes with control and high codes shown as \xNN, for failure messages.
inline std::string shown(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const auto code = static_cast<uint8_t>(ch);
    if (code < 32 || code > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", code);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The general failure report and its prompt, as the screen shows them.
constexpr std::string_view kGeneralFailure =
    "Unknown Error Encountered.  Program Terminating.\n\nEnter <A>bort, or <R>etry";
// The same for a failure the system gave a cause for, named on the line
// below the message ("No space left on device").
inline std::string generalFailure(std::string_view cause) {
  return "Unknown Error Encountered.  Program Terminating.\n" + std::string(cause) +
         "\n\nEnter <A>bort, or <R>etry";
}
constexpr std::string_view kPrinterFailure =
    "Device I/O error.  Printer not on line or out of paper.\n\nEnter <A>bort, or <R>etry";

// The names in a directory, sorted (hidden ones included), to show that a
// run left nothing of its own behind.
inline std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The line that ends every report, with its line end.
inline std::string creditLineBytes() { return std::string(kCreditLine) + "\r\n"; }

}  // namespace korvel::test
