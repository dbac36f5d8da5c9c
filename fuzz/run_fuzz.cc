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
// Checks after the run:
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
#include "flow/steps.h"
#include "fuzz_support.h"
#include "support/harness.h"

using namespace korvel;

namespace {

constexpr std::string_view kSeparator = "@@@@";

constexpr const char* kPafNames[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};
constexpr const char* kIndexName = "KORVEL.IDX";
// Files the program may make in the data directory.
constexpr const char* kMadeNames[] = {"korvel.idx", "AHNENTAF.TXT", "descdat.txt"};

constexpr const char* kGenerationAnswers[] = {"",  "0", "1", "2",  "3",   "3.5",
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

  test::Harness h;
  size_t next = 0;
  h.input.onStarved = [&] {
    const int step = h.program.stepNumber;
    if (step == step::kPathPrompt) {
      h.line(dir.path());
    } else if (step == step::kGenerations) {
      if (next < s.script.size()) {
        const auto b = static_cast<uint8_t>(s.script[next++]);
        h.line(kGenerationAnswers[b % kGenerationAnswerCount]);
      }
    } else if (next < s.script.size()) {
      h.key(std::string_view(&s.script[next++], 1));
    }
  };
  const int status = h.run();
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
    KORVEL_FUZZ_CHECK(isOneOf(name, kPafNames) || isOneOf(name, kMadeNames),
                      "unexpected file %s", name.c_str());
  }
  return 0;
}
