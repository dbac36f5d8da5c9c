// Fuzz target: the chart commands over an arbitrary GEDCOM file given on
// standard input, as `korvel ahnentafel - PERSON` and `korvel descent -
// ANCESTOR DESCENDANT` read it.
//
// Input: the bytes of a GEDCOM file (any character set, any damage, any
// shape of family: people who are their own ancestors, families that name
// each other in a circle, links to nothing).
// Checks, for a few persons named by RIN and by GEDCOM id:
//   - the status is 0, 1 or 2, nothing else escapes the command;
//   - status 0: a chart on the output and no message; otherwise nothing on
//     the output and messages that each begin with "korvel: " (or list the
//     people a name gives);
//   - the UTF-8 and the code page 437 forms of one chart have the same
//     lines (LF against CR LF), and a second run gives the same bytes;
//   - `korvel find -` lists the people in well-formed UTF-8 lines that hold
//     no control (a tab only between the fields of --format tsv).
// The number of generations stays at 10: a person who is his own ancestor
// through both parents makes 2^(generations - 1) entries, as it must.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/unicode_text.h"
#include "flow/command_line.h"
#include "fuzz_support.h"

using namespace korvel;

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string messages;
};

Outcome runOn(std::string_view gedcom, const std::vector<std::string>& arguments) {
  std::istringstream in{std::string(gedcom)};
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
  if (o.status == 0) {
    KORVEL_FUZZ_CHECK(!o.out.empty(), "%s: status 0 without a chart", what);
    KORVEL_FUZZ_CHECK(o.messages.empty(), "%s: status 0 with messages: %s", what,
                      o.messages.c_str());
  } else {
    KORVEL_FUZZ_CHECK(o.out.empty(), "%s: status %d with output", what, o.status);
    KORVEL_FUZZ_CHECK(o.messages.rfind("korvel: ", 0) == 0, "%s: status %d, messages %s", what,
                      o.status, o.messages.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view gedcom(reinterpret_cast<const char*>(data), size);
  const std::vector<std::vector<std::string>> charts = {
      {"ahnentafel", "-", "1", "--generations", "10"},
      {"ahnentafel", "-", "@I2@", "--generations", "10"},
      {"descent", "-", "2", "1"},
      {"descent", "-", "@I4@", "@I1@", "--title", "T"},
  };
  for (const std::vector<std::string>& arguments : charts) {
    const Outcome utf8 = runOn(gedcom, arguments);
    checkOutcome(utf8, arguments);
    std::vector<std::string> cp437Arguments = arguments;
    cp437Arguments.insert(cp437Arguments.end(), {"--encoding", "cp437"});
    const Outcome cp437 = runOn(gedcom, cp437Arguments);
    checkOutcome(cp437, cp437Arguments);
    KORVEL_FUZZ_CHECK(utf8.status == cp437.status, "%s: status %d in UTF-8, %d in cp437",
                      arguments[0].c_str(), utf8.status, cp437.status);
    if (utf8.status == 0) {
      KORVEL_FUZZ_CHECK(countOf(utf8.out, "\n") == countOf(cp437.out, "\r\n") &&
                            countOf(cp437.out, "\n") == countOf(cp437.out, "\r\n"),
                        "%s: the UTF-8 and cp437 charts differ in lines", arguments[0].c_str());
    }
    const Outcome again = runOn(gedcom, arguments);
    KORVEL_FUZZ_CHECK(again.status == utf8.status && again.out == utf8.out,
                      "%s: a second run differs", arguments[0].c_str());
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"find", "-", "a"},
        std::vector<std::string>{"find", "-", "--format", "tsv", "e"}}) {
    const Outcome found = runOn(gedcom, arguments);
    checkOutcome(found, arguments);
    const bool tsv = arguments.size() > 3;
    std::string clean = found.out;
    for (char& c : clean) {
      if (c == '\n' || (tsv && c == '\t')) c = ' ';
    }
    KORVEL_FUZZ_CHECK(withoutControls(clean) == clean, "find: a control or broken UTF-8 in %s",
                      found.out.c_str());
  }
  return 0;
}
