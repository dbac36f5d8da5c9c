// Fuzz target: the GEDCOM export of an arbitrary database.
//
// Input: INDIV2.DAT @@@@ MARR2.DAT @@@@ NAME2.DAT (sections separated by
// "@@@@"; missing sections are empty files).  The export runs in memory.
// Checks, whatever the bytes:
//   - the file begins with the header and ends with "0 TRLR", every line is
//     "LEVEL [@XREF@] TAG [VALUE]" with a level at most one above the line
//     before, and no byte below 32 but the line feeds;
//   - the text is valid UTF-8;
//   - every pointer names a record of the file, no record is defined twice;
//   - a FAMS of a person stands exactly where a family names the person as
//     HUSB or WIFE, a FAMC exactly where a family names the person as CHIL;
//   - the INDI and FAM records are as many as the export counted;
//   - the import reads the file back: it may refuse it only for a limit of
//     the whole file (more pieces than links reach), never for a line.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.h"
#include "gedcom/export.h"
#include "gedcom/gedcom_error.h"
#include "gedcom/import.h"

using namespace korvel;

namespace {

constexpr std::string_view kSeparator = "@@@@";

// The length of a valid UTF-8 sequence at `s`, 0 when it is not one.
size_t utf8Length(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return 1;
  size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (n == 0 || b0 > 0xF4 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

std::string_view word(std::string_view& rest) {
  const size_t space = rest.find(' ');
  const std::string_view w = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  gedcom::PafFiles files;
  std::string* sections[] = {&files.individuals, &files.marriages, &files.names};
  for (std::string* section : sections) {
    const size_t end = input.find(kSeparator);
    *section = std::string(input.substr(0, end));
    input =
        end == std::string_view::npos ? std::string_view() : input.substr(end + kSeparator.size());
  }
  const gedcom::ExportResult r = gedcom::exportGedcom(files);
  const std::string_view text = r.gedcom;

  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    KORVEL_FUZZ_CHECK(c >= 32 || c == '\n', "byte %d at %zu", c, i);
    const size_t n = utf8Length(text.substr(i));
    KORVEL_FUZZ_CHECK(n > 0, "invalid UTF-8 at %zu", i);
    i += n;
  }
  KORVEL_FUZZ_CHECK(text.starts_with("0 HEAD\n1 SOUR KORVEL\n"), "no header");
  KORVEL_FUZZ_CHECK(text.ends_with("\n0 TRLR\n"), "no trailer");

  std::set<std::string> defined;
  std::multiset<std::pair<std::string, std::string>> fromPeople, fromFamilies;
  std::set<std::string> pointers;
  std::string current;
  int level = 0, people = 0, families = 0;
  std::string_view lines = text;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    KORVEL_FUZZ_CHECK(end != std::string_view::npos, "a line without its end");
    std::string_view rest = lines.substr(0, end);
    lines.remove_prefix(end + 1);
    const std::string_view levelText = word(rest);
    KORVEL_FUZZ_CHECK(levelText.size() == 1 && levelText[0] >= '0' && levelText[0] <= '9',
                      "level '%.*s'", static_cast<int>(levelText.size()), levelText.data());
    const int l = levelText[0] - '0';
    KORVEL_FUZZ_CHECK(l <= level + 1, "level %d after %d", l, level);
    level = l;
    std::string_view tag = word(rest);
    if (l == 0) {
      current.clear();
      if (tag.starts_with("@")) {
        current = std::string(tag);
        KORVEL_FUZZ_CHECK(defined.insert(current).second, "%s defined twice", current.c_str());
        tag = word(rest);
        people += tag == "INDI";
        families += tag == "FAM";
      }
      continue;
    }
    KORVEL_FUZZ_CHECK(!tag.empty() && !tag.starts_with("@"), "a line without a tag");
    const bool pointer = rest.size() > 2 && rest.front() == '@' && rest.back() == '@' &&
                         rest.find('@', 1) == rest.size() - 1;
    if (!pointer) continue;
    const std::string target(rest);
    pointers.insert(target);
    if (tag == "FAMS") fromPeople.insert({current, target + " spouse"});
    if (tag == "FAMC") fromPeople.insert({current, target + " child"});
    if (tag == "HUSB" || tag == "WIFE") fromFamilies.insert({target, current + " spouse"});
    if (tag == "CHIL") fromFamilies.insert({target, current + " child"});
  }
  for (const std::string& p : pointers) {
    KORVEL_FUZZ_CHECK(defined.count(p) == 1, "no record %s", p.c_str());
  }
  KORVEL_FUZZ_CHECK(fromPeople == fromFamilies, "the two sides of the families differ");
  KORVEL_FUZZ_CHECK(people == r.individuals && families == r.families, "counted %d/%d, wrote %d/%d",
                    r.individuals, r.families, people, families);

  try {
    const gedcom::ImportedDatabase back = gedcom::importGedcom(r.gedcom);
    KORVEL_FUZZ_CHECK(back.individualCount == people && back.marriageCount == families,
                      "imported %d/%d of %d/%d", back.individualCount, back.marriageCount, people,
                      families);
  } catch (const gedcom::GedcomError& e) {
    KORVEL_FUZZ_CHECK(e.line() == 0, "the import refuses the export: %s", e.what());
  }
  return 0;
}
