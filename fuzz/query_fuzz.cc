// Fuzz target: the words a user types for a name, as `korvel find`,
// `korvel ahnentafel` and `korvel relationship` take them.
//
// Input: the words, separated by zero bytes (at most eight of them, any
// bytes: broken UTF-8, controls, combining marks, letters of every script).
// The first byte chooses the options: bit 0 --soundex, bit 1 --format tsv.
// The tree is a fixed GEDCOM file on standard input whose names hold
// accented Latin, Greek, Cyrillic, Vietnamese and Chinese letters, a "ß",
// an "æ" and a surname left empty.
// Checks:
//   - the status of find is 0, 1 or 2; found, its lines are well-formed
//     UTF-8 without controls (a tab only between the fields of tsv), one
//     person a line, in RIN order; otherwise nothing on the output and a
//     message that begins with "korvel: ";
//   - the first word as PERSON of a chart and of a relationship: a status
//     of 0, 1 or 2 with the same rule for output and messages (the people
//     a name gives follow the first line of the message; two people not
//     related by blood are a sentence on the output, status 1);
//   - the words come after "--", so that none is taken for an option (an
//     --output FILE would write files).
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

constexpr std::string_view kTree =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Thomas Edward /Harrow/\n1 SEX M\n1 FAMC @F1@\n"
    "1 BIRT\n2 DATE 14 MAR 1921\n2 PLAC Canterbury, Kent, England\n"
    "0 @I2@ INDI\n1 NAME Jürgen /Müller/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Ænne /Straße/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Γεώργιος /Παπαδόπουλος/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @I5@ INDI\n1 NAME Ольга /Ёлкина/\n1 SEX F\n"
    "0 @I6@ INDI\n1 NAME Văn /Nguyễn/\n1 SEX M\n"
    "0 @I7@ INDI\n1 NAME 秀英 /王/\n1 SEX F\n"
    "0 @I8@ INDI\n1 NAME Anne Désirée //\n1 SEX F\n"
    "0 @I9@ INDI\n1 NAME Łukasz /Wójcik/\n1 SEX M\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n1 CHIL @I4@\n"
    "0 TRLR\n";

struct Outcome {
  int status;
  std::string out;
  std::string messages;
};

Outcome run(const std::vector<std::string>& arguments) {
  std::istringstream in{std::string(kTree)};
  std::ostringstream out, messages;
  const int status = runCommand(parseCommandLine(arguments), out, messages, in);
  return {status, out.str(), messages.str()};
}

void checkOutcome(const Outcome& o, const char* what) {
  KORVEL_FUZZ_CHECK(o.status == 0 || o.status == 1 || o.status == 2, "%s: status %d", what,
                    o.status);
  // Two people not related by blood: the sentence that says so, status 1.
  if (o.status == 1 && o.messages.empty()) {
    KORVEL_FUZZ_CHECK(o.out.find(" are not related by blood\n") != std::string::npos,
                      "%s: status 1 without a message, output %s", what, o.out.c_str());
    return;
  }
  if (o.status == 0) {
    KORVEL_FUZZ_CHECK(!o.out.empty(), "%s: status 0 without output", what);
  } else {
    KORVEL_FUZZ_CHECK(o.out.empty(), "%s: status %d with output %s", what, o.status,
                      o.out.c_str());
    KORVEL_FUZZ_CHECK(o.messages.rfind("korvel: ", 0) == 0, "%s: status %d, messages %s", what,
                      o.status, o.messages.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> words;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (words.size() < 8) {
    const size_t zero = rest.find('\0');
    words.emplace_back(rest.substr(0, zero));
    if (zero == std::string_view::npos) break;
    rest.remove_prefix(zero + 1);
  }

  std::vector<std::string> find = {"find", "-"};
  if (flags & 1) find.push_back("--soundex");
  if (flags & 2) find.insert(find.end(), {"--format", "tsv"});
  find.push_back("--");
  find.insert(find.end(), words.begin(), words.end());
  const Outcome found = run(find);
  checkOutcome(found, "find");
  if (found.status == 0) {
    KORVEL_FUZZ_CHECK(found.messages.empty(), "find: status 0 with messages %s",
                      found.messages.c_str());
    std::string clean = found.out;
    for (char& c : clean) {
      if (c == '\n' || ((flags & 2) && c == '\t')) c = ' ';
    }
    KORVEL_FUZZ_CHECK(withoutControls(clean) == clean, "find: a control or broken UTF-8 in %s",
                      found.out.c_str());
    // One line a person, in RIN order (after the header line of tsv).
    std::istringstream lines(found.out);
    std::string line;
    if (flags & 2) std::getline(lines, line);
    long last = 0;
    while (std::getline(lines, line)) {
      const long rin = std::strtol(line.c_str(), nullptr, 10);
      KORVEL_FUZZ_CHECK(rin > last && rin <= 9, "find: line %s after RIN %ld", line.c_str(),
                        last);
      last = rin;
    }
  }

  const Outcome chart = run({"ahnentafel", "-", "--generations", "2", "--", words[0]});
  checkOutcome(chart, "ahnentafel");
  const Outcome related = run({"relationship", "-", "--", words[0], "1"});
  checkOutcome(related, "relationship");
  return 0;
}
