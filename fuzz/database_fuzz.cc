// Fuzz target: the commands over an arbitrary PAF 2 database directory, as
// `korvel ahnentafel DIR PERSON`, `korvel descent DIR A D`, `korvel
// relationship DIR P1 P2` and `korvel find DIR NAME` read it.
//
// Input: INDIV2.DAT @@@@ MARR2.DAT @@@@ NAME2.DAT (sections separated by
// "@@@@", as the export target takes them; missing sections are missing
// files).  The files are written to a scratch directory and read from there,
// as a user's damaged database would be: links past the end of a file,
// negative links, name trees that run in a circle, people who are their own
// ancestors, a header whose count is no number.
// Checks, for a few people:
//   - every command ends with status 0, 1 or 2;
//   - status 0: output and no message (find: lines of well-formed UTF-8
//     without controls); otherwise nothing on the output and messages that
//     begin with "korvel: ", except that two people not related by blood
//     are a sentence on the output with status 1 (nothing at all with
//     --format tsv);
//   - the UTF-8 and the code page 437 forms of a chart have as many line
//     feeds (a damaged piece may hold one: the report file's bytes);
//   - the directory holds the same files with the same bytes afterwards:
//     nothing is written beside a database.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/unicode_text.h"
#include "flow/command_line.h"
#include "fuzz_support.h"

using namespace korvel;
using korvel::fuzz::ScratchDir;

namespace {

constexpr std::string_view kSeparator = "@@@@";

struct Outcome {
  int status;
  std::string out;
  std::string messages;
};

Outcome run(const std::vector<std::string>& arguments) {
  std::istringstream in;
  std::ostringstream out, messages;
  const int status = runCommand(parseCommandLine(arguments), out, messages, in);
  return {status, out.str(), messages.str()};
}

size_t countOf(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

void checkOutcome(const Outcome& o, const std::vector<std::string>& arguments) {
  const char* what = arguments[0].c_str();
  KORVEL_FUZZ_CHECK(o.status == 0 || o.status == 1 || o.status == 2, "%s: status %d", what,
                    o.status);
  if (o.status == 1 && o.messages.empty() && arguments[0] == "relationship") {
    // Not related by blood: the sentence, or nothing at all with tsv.
    const bool tsv = std::find(arguments.begin(), arguments.end(), "tsv") != arguments.end();
    KORVEL_FUZZ_CHECK(tsv ? o.out.empty()
                          : o.out.find(" are not related by blood\n") != std::string::npos,
                      "%s: status 1 without a message, output %s", what, o.out.c_str());
    return;
  }
  if (o.status == 0) {
    KORVEL_FUZZ_CHECK(!o.out.empty(), "%s: status 0 without output", what);
    KORVEL_FUZZ_CHECK(o.messages.empty(), "%s: status 0 with messages: %s", what,
                      o.messages.c_str());
  } else {
    KORVEL_FUZZ_CHECK(o.out.empty(), "%s: status %d with output", what, o.status);
    KORVEL_FUZZ_CHECK(o.messages.rfind("korvel: ", 0) == 0, "%s: status %d, messages %s", what,
                      o.status, o.messages.c_str());
  }
}

std::vector<std::pair<std::string, std::string>> contents(const ScratchDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : dir.names()) {
    std::string bytes;
    dir.read(name, bytes);
    files.emplace_back(name, std::move(bytes));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ScratchDir& dir = ScratchDir::instance();
  dir.empty();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    if (input.empty()) break;
    const size_t end = input.find(kSeparator);
    dir.write(name, input.substr(0, end));
    input =
        end == std::string_view::npos ? std::string_view() : input.substr(end + kSeparator.size());
  }
  const auto before = contents(dir);
  const std::string& path = dir.path();

  const std::vector<std::vector<std::string>> charts = {
      {"ahnentafel", path, "1", "--generations", "8"},
      {"ahnentafel", path, "2", "--generations", "8"},
      {"descent", path, "2", "1"},
      {"descent", path, "4", "1", "--title", "T"},
  };
  for (const std::vector<std::string>& arguments : charts) {
    const Outcome utf8 = run(arguments);
    checkOutcome(utf8, arguments);
    std::vector<std::string> cp437Arguments = arguments;
    cp437Arguments.insert(cp437Arguments.end(), {"--encoding", "cp437"});
    const Outcome cp437 = run(cp437Arguments);
    checkOutcome(cp437, cp437Arguments);
    KORVEL_FUZZ_CHECK(utf8.status == cp437.status, "%s: status %d in UTF-8, %d in cp437",
                      arguments[0].c_str(), utf8.status, cp437.status);
    // A piece may hold the byte of a line feed, which both forms pass on as
    // the report file does.
    if (utf8.status == 0) {
      KORVEL_FUZZ_CHECK(countOf(utf8.out, "\n") == countOf(cp437.out, "\n"),
                        "%s: the UTF-8 and cp437 charts differ in lines", arguments[0].c_str());
    }
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"relationship", path, "1", "3"},
        std::vector<std::string>{"relationship", path, "2", "5", "--format", "tsv"}}) {
    checkOutcome(run(arguments), arguments);
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"find", path, "a"},
        std::vector<std::string>{"find", path, "--soundex", "s"},
        std::vector<std::string>{"find", path, "--format", "tsv", "e"}}) {
    const Outcome found = run(arguments);
    checkOutcome(found, arguments);
    std::string clean = found.out;
    for (char& c : clean) {
      if (c == '\n' || c == '\t') c = ' ';
    }
    KORVEL_FUZZ_CHECK(withoutControls(clean) == clean, "find: a control or broken UTF-8 in %s",
                      found.out.c_str());
  }
  KORVEL_FUZZ_CHECK(contents(dir) == before, "the commands changed the database directory");
  return 0;
}
