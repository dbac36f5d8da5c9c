// Fuzz target: a whole run of the program over a fuzzed database and a
// fuzzed script of keys.
//
// Input: sections separated by "@@@@":
//   script @@@@ INDIV2.DAT @@@@ MARR2.DAT @@@@ NAME2.DAT @@@@ KORVEL.IDX
// A file whose section is missing is not written (the program then finds no
// such file); an empty section is an empty file.  The script is what the
// user types, handed out one byte at a time as the program asks for input;
// the run ends when the script does (exit status 2 at the latest), so
// every run terminates.  Two answers do not come from the script:
//   - the data path: always the scratch directory, so the run never reads
//     or writes anywhere else;
//   - the number of generations: one script byte chooses one of a few
//     answers of at most 10 generations, since a database in which a
//     person is his own ancestor through both parents makes an index of
//     2^(generations - 1) entries, which is what the program must do.
// Checks during and after the run:
//   - every failure is one that damaged data can cause (a record number no
//     file has), never one of the program's own making (a channel that is
//     not open);
//   - the exit status is 0, 1 or 2 (nothing else escapes from the run);
//   - the PAF files are byte-identical; a missing one may have been created
//     empty, an empty INDIV2.DAT may have been deleted;
//   - no file but the index and the two report files has appeared.
#include <strings.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/ending.h"
#include "run/failure.h"
#include "flow/main_flow.h"
#include "run/steps.h"
#include "fuzz_support.h"
#include "support/harness.h"

using namespace korvel;

namespace {

constexpr std::string_view kSeparator = "@@@@";

constexpr const char* kPafNames[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};
constexpr const char* kIndexName = "KORVEL.IDX";
// Files the program may make in the data directory.
constexpr const char* kMadeNames[] = {"korvel.idx", "AHNENTAF.TXT", "descdat.txt"};

constexpr const char* kGenerationAnswers[] = {"",  "0", "1",  "2",  "3",   "3.5",
                                              "4", "6", "10", "-2", "abc", "1e-3"};
constexpr size_t kGenerationAnswerCount = sizeof kGenerationAnswers / sizeof *kGenerationAnswers;

struct Sections {
  std::string script;
  std::vector<std::string> files;  // INDIV2, MARR2, NAME2, KORVEL.IDX as far as given
};

Sections split(std::string_view input) {
  Sections s;
  size_t at = input.find(kSeparator);
  s.script = std::string(input.substr(0, at));
  while (at != std::string_view::npos && s.files.size() < 4) {
    const size_t from = at + kSeparator.size();
    at = input.find(kSeparator, from);
    s.files.emplace_back(input.substr(from, at == std::string_view::npos ? at : at - from));
  }
  return s;
}

// Passes every failure on to the failure handler, after checking that
// damaged data or the script could have caused it: a record number that no
// file has, or a file name that was never formed (Erase before any index
// step).  Any other code is a fault of the program: an operation on a channel
// it did not open, a printer fault (the memory printer never fails here), a
// failed read or write of a file in the scratch directory.
class WatchedFaults : public FaultReporter {
 public:
  explicit WatchedFaults(FaultReporter& handler) : handler_(handler) {}
  void fault(int code) override {
    check(code);
    handler_.fault(code);
  }
  void systemFault(int code, int systemError) override {
    check(code);
    handler_.systemFault(code, systemError);
  }

 private:
  static void check(int code) {
    KORVEL_FUZZ_CHECK(code == kBadRecordNumber || code == kPathNotFound,
                      "failure with error code %d", code);
  }
  FaultReporter& handler_;
};

bool isOneOf(const std::string& name, const auto& names) {
  for (const char* n : names) {
    if (strcasecmp(name.c_str(), n) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Sections s = split({reinterpret_cast<const char*>(data), size});
  fuzz::ScratchDir& dir = fuzz::ScratchDir::instance();
  dir.empty();
  for (size_t i = 0; i < s.files.size(); ++i) {
    dir.write(i < 3 ? kPafNames[i] : kIndexName, s.files[i]);
  }

  // The program's objects as the test harness makes them, but with every
  // failure seen on its way to the failure handler.
  test::ScriptedInput input;
  test::StringOutput output;
  Screen screen(output);
  KeyReader keys(input);
  Console console(screen, keys);
  FailureHandler handler;
  WatchedFaults faults(handler);
  Files files(faults);
  test::MemoryPrinter printer(faults);
  Program program(console, files, printer);
  handler.attach(program);

  size_t next = 0;
  input.onStarved = [&] {
    const int step = program.stepNumber;
    if (step == step::kPathPrompt) {
      input.type(dir.path() + "\r");
    } else if (step == step::kGenerations) {
      if (next < s.script.size()) {
        const auto b = static_cast<uint8_t>(s.script[next++]);
        input.type(std::string(kGenerationAnswers[b % kGenerationAnswerCount]) + "\r");
      }
    } else if (next < s.script.size()) {
      input.type(std::string_view(&s.script[next++], 1));
    }
  };
  const int status = runMainFlow(program);
  KORVEL_FUZZ_CHECK(status == kExitNormal || status == kExitAborted || status == kExitEndOfInput,
                    "exit status %d", status);

  for (size_t i = 0; i < 3; ++i) {
    std::string after;
    const bool exists = dir.read(kPafNames[i], after);
    if (i < s.files.size() && !s.files[i].empty()) {
      KORVEL_FUZZ_CHECK(exists && after == s.files[i], "%s changed (%zu bytes, now %zu)",
                        kPafNames[i], s.files[i].size(), after.size());
    } else if (i < s.files.size() && i == 0) {
      // An empty individuals file is deleted by the existence test.
      KORVEL_FUZZ_CHECK(after.empty(), "%s was empty and now has %zu bytes", kPafNames[i],
                        after.size());
    } else {
      KORVEL_FUZZ_CHECK(after.empty(), "%s was %s and now has %zu bytes", kPafNames[i],
                        i < s.files.size() ? "empty" : "missing", after.size());
    }
  }
  for (const std::string& name : dir.names()) {
    KORVEL_FUZZ_CHECK(isOneOf(name, kPafNames) || isOneOf(name, kMadeNames), "unexpected file %s",
                      name.c_str());
  }
  return 0;
}
