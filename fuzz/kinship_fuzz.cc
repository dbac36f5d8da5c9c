// Fuzz target: the name search of `korvel find` and the relationship walk
// of `korvel relationship` over arbitrary names and family links.
//
// Input: a typed name (UTF-8 or not) up to the first line feed, a stored
// name piece (code page 437) up to the next one, then the two people asked
// about (two 16-bit numbers) and the parents of each person (two 16-bit
// numbers each: any RIN, 0, the person itself, past the end).  Checks:
//   - the search words and Soundex codes end and are well formed (codes are
//     a capital and three digits, or empty);
//   - every search word of the piece, typed alone, finds the piece, and so
//     does every word's beginning;
//   - the walk ends, and each nearest common ancestor it gives is reached
//     from both people along the lines it gives, each person on a line a
//     parent of the next, the lines as long as the generations counted,
//     a couple two different people, and a term for each.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/kinship.h"
#include "commands/name_match.h"
#include "commands/soundex.h"
#include "commands/text_fold.h"
#include "fuzz_support.h"

using namespace korvel;

namespace {

std::string_view takeLine(std::string_view& data) {
  const size_t end = data.find('\n');
  const std::string_view line = data.substr(0, end);
  data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  return line;
}

uint16_t takeNumber(std::string_view& data) {
  if (data.size() < 2) {
    data = {};
    return 0;
  }
  const auto value = static_cast<uint16_t>(static_cast<uint8_t>(data[0]) |
                                           (static_cast<uint8_t>(data[1]) << 8));
  data.remove_prefix(2);
  return value;
}

void checkCode(const std::string& code) {
  KORVEL_FUZZ_CHECK(code.empty() || (code.size() == 4 && code[0] >= 'A' && code[0] <= 'Z' &&
                                     code.find_first_not_of("0123456789", 1) == std::string::npos),
                    "Soundex code '%s'", code.c_str());
}

void checkNames(std::string_view typed, std::string_view piece) {
  for (const std::string& w : searchWordsOfUtf8(typed)) checkCode(americanSoundex(w));
  const PieceKey key = pieceKeyOf(piece);
  const PieceKey none = pieceKeyOf("");
  for (const std::string& code : key.soundexCodes) checkCode(code);
  NameMatcher({std::string(typed)}, false).matches(key, none, key);
  NameMatcher({std::string(typed)}, true).matches(key, key, none);
  for (const std::string& word : key.words) {
    KORVEL_FUZZ_CHECK(!word.empty(), "an empty search word");
    KORVEL_FUZZ_CHECK(NameMatcher({word}, false).matches(key, none, none),
                      "the word '%s' does not find its own piece", word.c_str());
    const auto lead = static_cast<uint8_t>(word[0]);
    const size_t first = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    KORVEL_FUZZ_CHECK(NameMatcher({word.substr(0, first)}, false).matches(none, key, none),
                      "the beginning of '%s' does not find its own piece", word.c_str());
  }
}

bool isParent(const ParentTable& parents, uint32_t parent, uint32_t child) {
  return child < parents.size() && parent != 0 &&
         (parents[child].father == parent || parents[child].mother == parent);
}

void checkLine(const ParentTable& parents, const std::vector<uint32_t>& line, uint32_t ancestor,
               uint32_t person, int generations) {
  KORVEL_FUZZ_CHECK(line.size() == static_cast<size_t>(generations) + 1,
                    "a line of %zu people for %d generations", line.size(), generations);
  KORVEL_FUZZ_CHECK(line.front() == ancestor && line.back() == person, "a line with other ends");
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    KORVEL_FUZZ_CHECK(isParent(parents, line[i], line[i + 1]), "%u is not a parent of %u",
                      line[i], line[i + 1]);
  }
}

void checkKinship(const ParentTable& parents, uint32_t a, uint32_t b) {
  const std::vector<CommonAncestry> found = nearestCommonAncestors(parents, a, b);
  for (const CommonAncestry& ancestry : found) {
    KORVEL_FUZZ_CHECK(ancestry.ancestors.size() == 1 || ancestry.ancestors.size() == 2,
                      "%zu ancestors in one", ancestry.ancestors.size());
    if (ancestry.ancestors.size() == 2) {
      KORVEL_FUZZ_CHECK(ancestry.ancestors[0] != ancestry.ancestors[1], "a couple of one");
    }
    checkLine(parents, ancestry.line1, ancestry.ancestors[0], a, ancestry.generations1);
    checkLine(parents, ancestry.line2, ancestry.ancestors[0], b, ancestry.generations2);
    for (uint8_t sex : {uint8_t{'M'}, uint8_t{'F'}, uint8_t{0}}) {
      KORVEL_FUZZ_CHECK(!relationshipTerm(ancestry, sex).empty(), "no term");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const std::string_view typed = takeLine(data);
  const std::string_view piece = takeLine(data);
  checkNames(typed, piece.substr(0, 17));

  const uint32_t a = takeNumber(data);
  const uint32_t b = takeNumber(data);
  ParentTable parents(1);
  while (data.size() >= 4 && parents.size() < 4096) {
    ParentLinks links;
    links.father = takeNumber(data);
    links.mother = takeNumber(data);
    parents.push_back(links);
  }
  checkKinship(parents, a % (parents.size() + 1), b % (parents.size() + 1));
  return 0;
}
