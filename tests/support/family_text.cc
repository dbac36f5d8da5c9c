/*
 * Turns a family written as text into a filled PafBuilder, in two passes. buildFamily cuts the
 * text into numbered lines and hands each to Reader::statement, which collects person and marriage
 * entries and remembers the open block, so that event and children lines join the entry above
 * them. Reader::build then turns keys into RINs and fills the builder, so a marriage may name
 * persons written further down. Malformed statements are thrown as FamilyTextError in the first
 * pass, unknown keys and second parents in the other. parseFamilyDate keeps no state and also
 * reads the dates of event lines.
 */
#include "support/family_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <vector>

#include "console/cp437.h"

namespace korvel::test {
namespace {

// In calendar order, since the index plus one becomes the month number, and in lower case, since
// the word looked up has been lowered.
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

// The result is a view into s, not a copy. A carriage return is dropped at the end only, so lines
// ending in CR LF read like the others.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The words are views into s, which must outlive them. Callers also subtract rest.data() from a
// word's data() to find where the text after it starts, so copies would not do here.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    // Trailing blanks bring the loop to the end with i equal to start, and no empty word may come
    // of that.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which bytes above 0x7F can be in a plain char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A number of one to four decimal digits, or -1.
int smallNumber(std::string_view s) {
  if (s.empty() || s.size() > 4) return -1;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "1750", "1750/51" or "1750/1751": the year and the dual-year offset.
bool parseYear(std::string_view text, int& year, int& offset) {
  const size_t slash = text.find('/');
  year = smallNumber(text.substr(0, slash));
  offset = 0;
  // Refuses year 0 as well as the -1 that smallNumber returns for anything but one to four digits.
  if (year < 1) return false;
  if (slash == std::string_view::npos) return true;
  const std::string_view second = text.substr(slash + 1);
  const int digits = static_cast<int>(second.size());
  int later = smallNumber(second);
  if (later < 0) return false;
  if (digits < 4) {
    // The second year written short replaces the last digits of the first
    // and rolls over when it would not be later: 1799/00 is 1799/1800.
    int scale = 1;
    for (int i = 0; i < digits; ++i) scale *= 10;
    // For 1750/51 scale is 100, and 51 + 1750 - 50 gives 1751. For 1759/0 scale is 10 and the sum
    // is 1750, which is not later, so 10 is added to reach 1760.
    later += year - year % scale;
    if (later <= year) later += scale;
  }
  offset = later - year;
  // A second year of four digits is not rolled over, so 1750/1750 fails here with offset 0. So
  // does 1750/749, which becomes 2749, an offset of 999.
  return offset >= 1 && offset <= 255;
}

// The defaults mean no date and no place. Whether the event was written at all is told by the
// std::optional that holds it.
struct Event {
  int line = 0;
  DateBytes when = kNoDate;
  Place where;
};

struct PersonEntry {
  int line = 0;
  std::string key;
  char sex = 'M';
  std::string surname, given1, given2;
  std::optional<Event> born, died;
};

// Spouses and children stay keys until build, because their persons may come later in the text.
// Each child keeps its own line number for the errors found then.
struct MarriageEntry {
  int line = 0;
  std::string husband, wife;  // keys, empty for none
  std::optional<Event> married;
  std::vector<std::pair<int, std::string>> children;  // line, key
};

class Reader {
 public:
  void statement(int line, std::string_view text);
  PafBuilder build() const;

 private:
  std::string pieceText(std::string_view utf8) const;
  Event event(std::string_view rest) const;
  void names(PersonEntry& person, std::string_view text) const;
  [[noreturn]] void fail(const std::string& message) const {
    throw FamilyTextError(line_, message);
  }

  int line_ = 0;
  // kPerson implies that persons_ is not empty and kMarriage the same for marriages_, so the
  // statements that check block_ may use back().
  enum class Block { kNone, kPerson, kMarriage } block_ = Block::kNone;
  std::vector<PersonEntry> persons_;
  std::vector<MarriageEntry> marriages_;
};

std::string Reader::pieceText(std::string_view utf8) const {
  const std::string text = utf8ToCp437(utf8);
  // More question marks after the conversion than before means that some stand for characters that
  // could not be converted. Comparing counts lets a "?" in the text itself pass.
  if (std::count(text.begin(), text.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
    fail("\"" + std::string(utf8) + "\" has a character that code page 437 lacks");
  }
  // Measured after conversion, so "ü", two bytes in UTF-8, counts as one.
  if (text.size() > static_cast<size_t>(PafBuilder::kMaxPieceLength)) {
    fail("\"" + std::string(utf8) + "\" is longer than 17 characters");
  }
  return text;
}

void Reader::names(PersonEntry& person, std::string_view text) const {
  std::string* fields[] = {&person.surname, &person.given1, &person.given2};
  size_t field = 0;
  while (true) {
    const size_t slash = text.find('/');
    // Must come before the store, which would otherwise write past the three fields. A third slash
    // is therefore refused even with nothing after it, while missing names just stay empty.
    if (field == 3) fail("more than a surname and two given names");
    *fields[field++] = pieceText(trim(text.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
}

Event Reader::event(std::string_view rest) const {
  Event e;
  e.line = line_;
  const std::vector<std::string_view> tokens = words(rest);
  // The first word that is exactly "in" parts date from place. With none before it the date text
  // is empty, which parseFamilyDate reads as no date.
  auto in = std::find(tokens.begin(), tokens.end(), "in");
  std::string dateText;
  for (auto t = tokens.begin(); t != in; ++t) {
    if (!dateText.empty()) dateText += ' ';
    dateText += *t;
  }
  const std::optional<DateBytes> when = parseFamilyDate(dateText);
  if (!when) fail("\"" + dateText + "\" is not a date");
  e.when = *when;
  // Past this point `in` is a real word whose data() lies inside rest, as the offset below needs.
  if (in == tokens.end()) return e;
  // The place is the rest of the line after the word "in", blanks kept.
  std::string_view place = rest.substr(static_cast<size_t>(in->data() + in->size() - rest.data()));
  if (trim(place).empty()) fail("no place after \"in\"");
  std::string* pieces[] = {&e.where.piece1, &e.where.piece2, &e.where.piece3};
  size_t piece = 0;
  while (true) {
    const size_t comma = place.find(',');
    if (piece == 3) fail("a place has three pieces at most");
    *pieces[piece++] = pieceText(trim(place.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    place.remove_prefix(comma + 1);
  }
  return e;
}

void Reader::statement(int line, std::string_view text) {
  // Set before anything can fail, since fail() takes the line number from here.
  line_ = line;
  text = trim(text);
  if (text.empty() || text.front() == '#') return;
  const size_t end = text.find_first_of(" \t");
  const std::string_view keyword = text.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? "" : trim(text.substr(end));

  if (keyword == "person") {
    const std::vector<std::string_view> tokens = words(rest);
    if (tokens.size() < 2) fail("a person needs a key and a sex");
    if (tokens[1].size() != 1) fail("the sex is one character");
    // "-" stands for no spouse in a marriage line, so a person with that key could not be named
    // there.
    if (tokens[0] == "-") fail("\"-\" is no key");
    for (const PersonEntry& p : persons_) {
      if (p.key == tokens[0]) fail("person \"" + p.key + "\" is written twice");
    }
    PersonEntry person;
    person.line = line;
    person.key = std::string(tokens[0]);
    person.sex = tokens[1][0];
    // The names are cut from rest by position, not joined from the words, so inner blanks survive.
    // In "john M Smith / John" the sex ends at offset 6 and the names start there.
    const std::string_view nameText =
        rest.substr(static_cast<size_t>(tokens[1].data() + tokens[1].size() - rest.data()));
    if (!trim(nameText).empty()) names(person, nameText);
    persons_.push_back(std::move(person));
    block_ = Block::kPerson;
  } else if (keyword == "born" || keyword == "died") {
    // A marriage line closes the person block, so a later "born" fails instead of joining the last
    // person.
    if (block_ != Block::kPerson) fail("\"" + std::string(keyword) + "\" without a person above");
    std::optional<Event>& slot = keyword == "born" ? persons_.back().born : persons_.back().died;
    if (slot) fail("\"" + std::string(keyword) + "\" is written twice");
    slot = event(rest);
  } else if (keyword == "marriage") {
    const std::vector<std::string_view> tokens = words(rest);
    if (tokens.size() != 3 || tokens[1] != "+") fail("a marriage is written HUSBAND + WIFE");
    MarriageEntry marriage;
    marriage.line = line;
    if (tokens[0] != "-") marriage.husband = std::string(tokens[0]);
    if (tokens[2] != "-") marriage.wife = std::string(tokens[2]);
    marriages_.push_back(std::move(marriage));
    block_ = Block::kMarriage;
  } else if (keyword == "married") {
    if (block_ != Block::kMarriage) fail("\"married\" without a marriage above");
    if (marriages_.back().married) fail("\"married\" is written twice");
    marriages_.back().married = event(rest);
  } else if (keyword == "children") {
    if (block_ != Block::kMarriage) fail("\"children\" without a marriage above");
    // Several "children" lines under one marriage add up.
    for (std::string_view key : words(rest)) {
      marriages_.back().children.emplace_back(line, std::string(key));
    }
  } else {
    fail("unknown statement \"" + std::string(keyword) + "\"");
  }
}

PafBuilder Reader::build() const {
  std::map<std::string, int, std::less<>> rins;
  // Must number persons as the builder does, from 1 in the order of persons_, which the loop
  // calling db.person follows.
  for (size_t i = 0; i < persons_.size(); ++i) rins[persons_[i].key] = static_cast<int>(i + 1);
  auto rinOf = [&](int line, const std::string& key) {
    // An empty key is a spouse written "-" and gives 0, the number for none.
    if (key.empty()) return 0;
    const auto found = rins.find(key);
    if (found == rins.end()) throw FamilyTextError(line, "no person \"" + key + "\"");
    return found->second;
  };

  PafBuilder db;
  for (const PersonEntry& p : persons_) {
    PersonRef ref = db.person(p.surname, p.given1, p.given2, p.sex);
    if (p.born) ref.born(p.born->when, p.born->where);
    if (p.died) ref.died(p.died->when, p.died->where);
  }
  std::map<int, int> parentsLine;  // child RIN -> line that gave its parents
  for (const MarriageEntry& m : marriages_) {
    MarriageRef ref = db.marriage(rinOf(m.line, m.husband), rinOf(m.line, m.wife));
    if (m.married) ref.on(m.married->when).at(m.married->where);
    for (const auto& [line, key] : m.children) {
      const int child = rinOf(line, key);
      // emplace leaves an existing entry alone, so the message can still name the line that first
      // gave this child parents. A child listed twice under one marriage fails too.
      if (!parentsLine.emplace(child, line).second) {
        throw FamilyTextError(line, "\"" + key + "\" already has parents (line " +
                                        std::to_string(parentsLine[child]) + ")");
      }
      db.parents(child, ref.mrin());
    }
  }
  return db;
}

}  // namespace

FamilyTextError::FamilyTextError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}

std::optional<DateBytes> parseFamilyDate(std::string_view text) {
  std::vector<std::string_view> tokens = words(text);
  if (tokens.empty() || (tokens.size() == 1 && tokens[0] == "-")) return kNoDate;
  Qualifier qualifier = Qualifier::kNone;
  const std::string first = lower(tokens[0]);
  if (first == "bef" || first == "abt" || first == "aft") {
    qualifier = first == "bef"   ? Qualifier::kBefore
                : first == "abt" ? Qualifier::kAbout
                                 : Qualifier::kAfter;
    tokens.erase(tokens.begin());
  }
  // Also catches a qualifier standing alone, as in "Abt", whose removal leaves no words.
  if (tokens.empty() || tokens.size() > 3) return std::nullopt;
  int year = 0;
  int offset = 0;
  // The words are taken from the end, because the year is required while month and day may be
  // missing. Those left out stay 0.
  if (!parseYear(tokens.back(), year, offset) || year > 4095) return std::nullopt;
  int month = 0;
  if (tokens.size() >= 2) {
    const auto found = std::find(kMonths.begin(), kMonths.end(), lower(tokens[tokens.size() - 2]));
    if (found == kMonths.end()) return std::nullopt;
    month = static_cast<int>(found - kMonths.begin()) + 1;
  }
  int day = 0;
  if (tokens.size() == 3) {
    day = smallNumber(tokens[0]);
    if (day < 1 || day > 31) return std::nullopt;
  }
  return date(year, month, day, qualifier, offset);
}

PafBuilder buildFamily(std::string_view text) {
  Reader reader;
  int line = 0;
  // The test on line gives an empty text one blank statement. A final newline adds no further
  // line, since nothing is left after it.
  while (!text.empty() || line == 0) {
    ++line;
    const size_t end = text.find('\n');
    reader.statement(line, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return reader.build();
}

}  // namespace korvel::test
