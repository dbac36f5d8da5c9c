#include "gedcom/import.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/unicode_text.h"
#include "console/whole_file.h"
#include "gedcom/charsets.h"
#include "gedcom/export.h"
#include "gedcom/gedcom_dates.h"
#include "gedcom/gedcom_error.h"
#include "gedcom/lines.h"
#include "gedcom/paf_image.h"
#include "run/program.h"

namespace korvel::gedcom {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPlaceCommaLength = std::char_traits<char>::length(kPlaceComma);

constexpr int kMaxIndividuals = 65535;
// An MRIN is stored in ownMarriage and parentsMarriage as a 16-bit number,
// which the readers take unsigned: MRINs reach 65,535, as RINs do.
constexpr int kMaxMarriages = 65535;

// What PAF 2 could not hold, in the order the summary lists it.
enum Loss {
  kPlacePieces,
  kLongPieces,
  kOutsideCp437,
  kMoreGivenNames,
  kNameSuffixes,
  kFurtherNames,
  kDateRanges,
  kDateTexts,
  kDateYears,
  kDateCalendars,
  kJulianDates,
  kNotDualYears,
  kFurtherMarriages,
  kNonBirthParents,
  kFurtherParents,
  kFurtherEvents,
  kFurtherSpouses,
  kMissingLinks,
  kOtherSex,
  kNumberPieces,
  kSpouseTaken,
  // Stays last, since it gives the size of the text table and of the counters.
  kLossCount
};

constexpr const char* kLossText[kLossCount] = {
    "places with more than three pieces (the pieces after the third not kept)",
    "pieces longer than 17 characters (cut to 17)",
    "characters outside code page 437 (the nearest letter kept, or \"?\")",
    "given names after the second (not kept)",
    "name parts after the surname, such as \"Jr\" (not kept)",
    "further names of a person (only the first kept)",
    "date ranges and periods, BET/AND, FROM/TO (no date kept)",
    "dates in words or phrases (no date kept)",
    "dates with a year above 4095, year 0 or B.C. (no date kept)",
    "dates in the Hebrew or French calendar (no date kept)",
    "Julian dates (kept as written, the calendar not held)",
    "dates whose second year is not the next year, such as 1647/16 (the first year kept)",
    "further marriages of a person (PAF 2 holds one own marriage; the marriage "
    "records are kept)",
    "non-birth parent links: adopted, foster, step, custom (not used)",
    "further birth-parent families of a person (only the first used)",
    "further birth or death events of a person (only the first kept)",
    "further husbands or wives of a family (only the first kept)",
    "links to individuals or families that are not in the file (left empty)",
    "sex values other than M, F and U (stored as U)",
    "pieces that begin with a number, such as \"2nd\" (kept; the charts show them "
    "empty)",
    "links to a family as its husband or wife where the family names another (not kept)",
};

std::string withThousands(long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from there on are a multiple of three: 1234567
    // gets them at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567". The test for '-' keeps
    // -123456 from becoming "-,123,456".
    if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// The result is a view into the same text, not a copy, so it can serve as a key for as long as
// that text lives.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

std::vector<std::string_view> wordsOf(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n') ++i;
    // Blanks at the end of the text leave an empty word here, which is not kept.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Bytes outside A to Z stay as they are, so UTF-8 sequences are not damaged.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// The number n of an id "<letter><n>" (leading zeros allowed), or 0.
int numberedId(std::string_view xref, char letter) {
  // The limit of eight characters leaves at most seven digits, so n stays below 10,000,000 and
  // cannot overflow.
  if (xref.size() < 2 || xref.size() > 8 || xref[0] != letter) return 0;
  long n = 0;
  for (char c : xref.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // "I0012" gives 12; "I0" and "I70000" give 0, the same as an id of another form.
  return n > 0 && n <= kMaxIndividuals ? static_cast<int>(n) : 0;
}

// A pointer value "@X1@" as the id inside it, or "".
std::string_view pointerOf(std::string_view value) {
  value = trimmed(value);
  // The shortest pointer has one character between the signs, so "@@" is no pointer.
  if (value.size() < 3 || value.front() != '@' || value.back() != '@') return {};
  return value.substr(1, value.size() - 2);
}

// Cross-reference ids and the numbers given to them.  Ids are nearly always
// a letter and digits ("I12", "F0003"); those are found by their number in
// a table per letter and number of digits (so "I01" and "I1" stay apart),
// the others by hashing.
class IdTable {
 public:
  // Adds an id; false when it is there already.
  bool add(std::string_view id, int value) {
    // False also leaves the value stored earlier untouched. The value must not be 0, since 0 marks
    // a free place in the tables and is what find() returns for an unknown id.
    const int slot = slotOf(id);
    if (slot < 0) return others_.emplace(id, value).second;
    // The tables are made with the first id of the usual form; until then find() must not index
    // into them.
    if (tables_.empty()) tables_.resize(26 * kMaxDigits);
    std::vector<int>& table = tables_[slot];
    const size_t n = numberOf(id);
    // Growing to at least double the size keeps the cost low when ids come in rising order; the
    // new places are 0, that is, free.
    if (table.size() <= n) table.resize(std::max(n + 1, table.size() * 2), 0);
    if (table[n] != 0) return false;
    table[n] = value;
    return true;
  }
  // Gives an id that is there another value.
  void set(std::string_view id, int value) {
    // The id must have been added before: the table is indexed here without a check of its size.
    const int slot = slotOf(id);
    if (slot < 0) {
      others_[id] = value;
    } else {
      tables_[slot][numberOf(id)] = value;
    }
  }
  // The value of an id, or 0 when it is not there.
  int find(std::string_view id) const {
    const int slot = slotOf(id);
    if (slot < 0) {
      const auto found = others_.find(id);
      return found == others_.end() ? 0 : found->second;
    }
    if (tables_.empty()) return 0;
    const std::vector<int>& table = tables_[slot];
    const size_t n = numberOf(id);
    // A number beyond the end of the table was not added, so it is unknown and not an error.
    return n < table.size() ? table[n] : 0;
  }
  // Starting at 0 passes over the -1 entries and gives 0 for an empty table. run() takes the
  // result as the number of records when the file's own numbers are kept.
  int highest() const {
    int highest = 0;
    for (const auto& table : tables_) {
      for (int v : table) highest = std::max(highest, v);
    }
    for (const auto& [id, v] : others_) highest = std::max(highest, v);
    return highest;
  }

 private:
  // Up to a million numbers per letter and length: the table of one stays
  // within 4 MB.
  static constexpr size_t kMaxDigits = 6;
  // The table of a capital letter and 1 to kMaxDigits digits, or -1.
  static int slotOf(std::string_view id) {
    if (id.size() < 2 || id.size() > kMaxDigits + 1 || id[0] < 'A' || id[0] > 'Z') return -1;
    for (char c : id.substr(1)) {
      if (c < '0' || c > '9') return -1;
    }
    // "I12" has letter index 8 and two digits: 8 * 6 + 1 = 49. "I012" goes to slot 50, so the two
    // do not meet although both read as 12.
    return static_cast<int>((id[0] - 'A') * kMaxDigits + (id.size() - 2));
  }
  // To be called only for ids that slotOf accepts, as the characters are not checked again.
  static size_t numberOf(std::string_view id) {
    size_t n = 0;
    for (char c : id.substr(1)) n = n * 10 + static_cast<size_t>(c - '0');
    return n;
  }
  // Indexed by slotOf, then by the id's number: 26 letters times 6 lengths make 156 tables, empty
  // until an id needs them.
  std::vector<std::vector<int>> tables_;
  // The keys are views, so the text of the ids must outlive the table.
  std::unordered_map<std::string_view, int> others_;
};

class Importer {
 public:
  Importer(const GedcomRecords& records, bool keepOriginals)
      : r_(records), pieces_(keepOriginals), recordsAfterEnd_(records.recordsAfterEnd()) {}

  void run();
  std::string individualsFile() const { return layOutIndividuals(individuals_); }
  std::string marriagesFile() const { return layOutMarriages(marriages_); }
  std::string namesFile() const { return layOutNames(pieces_); }
  void writeSummary(std::ostream& out) const;
  int individualCount() const { return individualCount_; }
  int marriageCount() const { return marriageCount_; }
  bool numbersKept() const { return keptRins_; }
  std::vector<std::string> individualIds() const;
  PieceOriginals takePieceOriginals() { return pieces_.takeOriginals(); }

 private:
  void number();
  void readFamily(int node, int mrin);
  void readIndividual(int node, int rin);
  void readName(int node, PafIndividual& person);
  void readEvent(int node, PafDateBytes& date, int* place);
  void readPlace(std::string_view value, int* place);
  // The link of a name piece, or of a place piece (`place`), from its text
  // in the file.
  int piece(std::string_view utf8, bool place = false);
  void countDate(DateLoss loss);
  // A link to no record of the file: counted, unless it is GEDCOM 7's
  // @VOID@, which says that there is none.
  void countMissingLink(std::string_view value) {
    if (pointerOf(value) != "VOID") ++losses_[kMissingLinks];
  }
  void countUnusedDetails(int node, std::initializer_list<std::string_view> used);

  const GedcomRecords& r_;
  std::vector<int> individualNodes_;
  std::vector<int> familyNodes_;
  IdTable rinOf_;
  IdTable mrinOf_;
  // number() gives both flags the same value, so one of them speaks for both.
  bool keptRins_ = false;
  bool keptMrins_ = false;
  // The records in the file, not the size of individuals_: with kept numbers and gaps, that array
  // is longer.
  int individualCount_ = 0;
  int marriageCount_ = 0;

  std::vector<PafIndividual> individuals_;
  std::vector<PafMarriage> marriages_;
  // Families a person is husband or wife of, as the families name them.
  std::vector<std::vector<int>> spouseFamilies_;
  // [mrin]: the RIN of the last person whose own families list it, so that
  // a family is listed once per person without a search.
  std::vector<int> listedBy_;
  // The family that lists a person as a child, with the node of that CHIL
  // line (for the relationship tags some programs put under it).
  std::unordered_map<int, std::pair<int, int>> childOf_;
  PieceStore pieces_;
  // Texts already turned into pieces; the views are into the file's text,
  // which outlives the import.
  std::unordered_map<std::string_view, int> pieceOfText_;
  std::unordered_map<std::string_view, int> placePieceOfText_;

  long losses_[kLossCount] = {};
  std::map<std::string, long> unusedFacts_;
  long unusedEventDetails_ = 0;
  int recordsAfterEnd_ = 0;  // INDI and FAM records after 0 TRLR, not read
};

void Importer::run() {
  for (int n : r_.records()) {
    const Node& record = r_.node(n);
    if (record.tag == "INDI") individualNodes_.push_back(n);
    if (record.tag == "FAM") familyNodes_.push_back(n);
  }
  number();
  pieceOfText_.reserve(individualNodes_.size() + familyNodes_.size());
  individuals_.resize(keptRins_ ? rinOf_.highest() : individualNodes_.size());
  marriages_.resize(keptMrins_ ? mrinOf_.highest() : familyNodes_.size());
  spouseFamilies_.resize(individuals_.size() + 1);
  listedBy_.assign(marriages_.size() + 1, 0);
  for (int node : familyNodes_) readFamily(node, mrinOf_.find(r_.node(node).xref));
  for (int node : individualNodes_) readIndividual(node, rinOf_.find(r_.node(node).xref));
}

// RINs and MRINs: the file's own numbers when every individual's id is
// I<n> and every family's F<n> (as KORVEL's export writes them), otherwise
// 1, 2, 3 ... in the order of the file.
void Importer::number() {
  if (individualNodes_.size() > static_cast<size_t>(kMaxIndividuals)) {
    throw GedcomError(0, "the file holds " +
                             withThousands(static_cast<long>(individualNodes_.size())) +
                             " individuals; PAF 2 holds at most 65,535");
  }
  if (familyNodes_.size() > static_cast<size_t>(kMaxMarriages)) {
    throw GedcomError(0, "the file holds " + withThousands(static_cast<long>(familyNodes_.size())) +
                             " families; PAF 2 holds at most 65,535 marriages");
  }
  // Each id is entered under its own number (or -1 when it has none), and
  // whether every id had a number of its own is noted.
  auto assign = [&](const std::vector<int>& nodes, char letter, int maxNumber, IdTable& numbers,
                    std::vector<std::string_view>& ids) {
    std::vector<bool> taken(maxNumber + 1, false);
    bool kept = true;
    ids.reserve(nodes.size());
    for (int node : nodes) {
      const Node& record = r_.node(node);
      if (record.xref.empty()) {
        throw GedcomError(record.line, std::string("a ") + std::string(record.tag) +
                                           " record without a cross-reference id");
      }
      int n = numberedId(record.xref, letter);
      if (n > maxNumber) n = 0;
      if (n == 0 || taken[n]) kept = false;
      if (n > 0) taken[n] = true;
      if (!numbers.add(record.xref, n > 0 ? n : -1)) {
        throw GedcomError(record.line, "the id @" + std::string(record.xref) + "@ is used twice");
      }
      ids.push_back(record.xref);
    }
    return kept;
  };
  std::vector<std::string_view> individualIds;
  std::vector<std::string_view> familyIds;
  const bool rinsKept = assign(individualNodes_, 'I', kMaxIndividuals, rinOf_, individualIds);
  const bool mrinsKept = assign(familyNodes_, 'F', kMaxMarriages, mrinOf_, familyIds);
  // Both or neither: a file numbered as the export numbers it comes back
  // under its numbers, any other file in its own order.
  keptRins_ = keptMrins_ = rinsKept && mrinsKept;
  if (!keptRins_) {
    int next = 0;
    for (std::string_view id : individualIds) rinOf_.set(id, ++next);
    next = 0;
    for (std::string_view id : familyIds) mrinOf_.set(id, ++next);
  }
  individualCount_ = static_cast<int>(individualNodes_.size());
  marriageCount_ = static_cast<int>(familyNodes_.size());
}

std::vector<std::string> Importer::individualIds() const {
  std::vector<std::string> ids(individuals_.size());
  for (int node : individualNodes_) {
    const std::string_view id = r_.node(node).xref;
    const int rin = rinOf_.find(id);
    if (rin > 0 && static_cast<size_t>(rin) <= ids.size()) ids[rin - 1] = std::string(id);
  }
  return ids;
}

int Importer::piece(std::string_view utf8, bool place) {
  utf8 = trimmed(utf8);
  if (utf8.empty()) return 0;
  auto& known = place ? placePieceOfText_ : pieceOfText_;
  if (auto found = known.find(utf8); found != known.end()) return found->second;

  // "@@" is how GEDCOM writes one "@" in a value.  In a place piece the low
  // quotation mark that the export writes for a comma within a piece is
  // that comma again.
  std::string text;
  text.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (place && utf8.substr(i, kPlaceCommaLength) == kPlaceComma) {
      text.push_back(',');
      i += kPlaceCommaLength - 1;
      continue;
    }
    text.push_back(utf8[i]);
    if (utf8[i] == '@' && i + 1 < utf8.size() && utf8[i + 1] == '@') ++i;
  }
  int approximated = 0;
  std::string bytes = toCp437Piece(text, approximated);
  losses_[kOutsideCp437] += approximated;
  if (bytes.size() > static_cast<size_t>(kPieceTextLength)) {
    ++losses_[kLongPieces];
    bytes.resize(kPieceTextLength);
  }
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  if (bytes.empty()) {
    // Control characters alone (which become blanks) are no text.
    known.emplace(utf8, 0);
    return 0;
  }

  // The UTF-8 text as the code page 437 one has it: controls as blanks,
  // no blank at the end.
  std::string original;
  if (pieces_.keepsOriginals()) {
    original = withoutControls(text);
    while (!original.empty() && original.back() == ' ') original.pop_back();
  }

  PieceStore::Added added = PieceStore::Added::kNew;
  const int link = pieces_.link(bytes, original, &added);
  if (added == PieceStore::Added::kNew) {
    // The charts' piece reader empties a text that reads as a positive
    // number.
    const size_t first = bytes.find_first_not_of(' ');
    const char lead = bytes[first];
    if (((lead >= '0' && lead <= '9') || lead == '+' || lead == '.') && readNumberText(bytes) > 0) {
      ++losses_[kNumberPieces];
    }
  }
  known.emplace(utf8, link);
  return link;
}

void Importer::countDate(DateLoss loss) {
  switch (loss) {
    case DateLoss::kNone:
      break;
    case DateLoss::kRange:
      ++losses_[kDateRanges];
      break;
    case DateLoss::kText:
      ++losses_[kDateTexts];
      break;
    case DateLoss::kYearRange:
      ++losses_[kDateYears];
      break;
    case DateLoss::kCalendar:
      ++losses_[kDateCalendars];
      break;
    case DateLoss::kJulian:
      ++losses_[kJulianDates];
      break;
    case DateLoss::kNotDualYear:
      ++losses_[kNotDualYears];
      break;
  }
}

void Importer::readPlace(std::string_view value, int* place) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    parts.push_back(trimmed(value.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  bool anyAfterThird = false;
  for (size_t i = 3; i < parts.size(); ++i) anyAfterThird |= !parts[i].empty();
  if (anyAfterThird) ++losses_[kPlacePieces];
  for (size_t i = 0; i < 3 && i < parts.size(); ++i) place[i] = piece(parts[i], true);
}

// Looks at the lines directly under the event; what lies deeper, under a source for instance, is
// not counted separately.
void Importer::countUnusedDetails(int node, std::initializer_list<std::string_view> used) {
  for (int c = r_.node(node).firstChild; c >= 0; c = r_.node(c).nextSibling) {
    const std::string_view tag = r_.node(c).tag;
    if (std::find(used.begin(), used.end(), tag) == used.end()) ++unusedEventDetails_;
  }
}

void Importer::readEvent(int node, PafDateBytes& date, int* place) {
  if (const int d = r_.child(node, "DATE"); d >= 0) {
    const ConvertedDate converted = convertGedcomDate(r_.node(d).value);
    // All zero when the date could not be held, which is the stored form of no date; the reason
    // goes to the counters.
    date = converted.bytes;
    countDate(converted.loss);
  }
  if (const int p = r_.child(node, "PLAC"); p >= 0) readPlace(r_.node(p).value, place);
  countUnusedDetails(node, {"DATE", "PLAC"});
}

void Importer::readFamily(int node, int mrin) {
  PafMarriage& marriage = marriages_[mrin - 1];
  auto spouse = [&](std::string_view tag) {
    const int first = r_.child(node, tag);
    if (first < 0) return 0;
    for (int more = r_.nextSame(first); more >= 0; more = r_.nextSame(more)) {
      ++losses_[kFurtherSpouses];
    }
    const int rin = rinOf_.find(pointerOf(r_.node(first).value));
    if (rin == 0) {
      countMissingLink(r_.node(first).value);
      return 0;
    }
    spouseFamilies_[rin].push_back(mrin);
    return rin;
  };
  marriage.husbandRin = spouse("HUSB");
  marriage.wifeRin = spouse("WIFE");
  const int firstMarriage = r_.child(node, "MARR");
  if (firstMarriage >= 0) readEvent(firstMarriage, marriage.marriageDate, marriage.marriagePlace);
  for (int c = r_.node(node).firstChild; c >= 0; c = r_.node(c).nextSibling) {
    const Node& line = r_.node(c);
    if (line.tag == "CHIL") {
      const int rin = rinOf_.find(pointerOf(line.value));
      if (rin == 0) {
        countMissingLink(line.value);
        continue;
      }
      childOf_.emplace(rin, std::make_pair(mrin, c));
      continue;
    }
    if (line.tag == "HUSB" || line.tag == "WIFE") continue;
    if (c == firstMarriage) continue;
    ++unusedFacts_["FAM " + std::string(line.tag)];
  }
}

// The NAME value with the export's fraction slashes as "/".
std::string withSlashes(std::string_view value) {
  std::string out;
  const std::string_view slash = kNameSlash;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value.substr(i, slash.size()) == slash) {
      out.push_back('/');
      i += slash.size() - 1;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

void Importer::readName(int node, PafIndividual& person) {
  const std::string_view value = trimmed(r_.node(node).value);
  const int givn = r_.child(node, "GIVN");
  const int surn = r_.child(node, "SURN");
  const std::string_view givenLine = givn >= 0 ? trimmed(r_.node(givn).value) : std::string_view{};
  const std::string_view surnameLine =
      surn >= 0 ? trimmed(r_.node(surn).value) : std::string_view{};
  std::string_view given;
  std::string_view surname;
  std::string_view after;
  // A NAME value that is its GIVN and SURN lines written out is read from
  // those lines: their pieces may hold a "/", which the value cannot show
  // (GRAMPS writes "Anne/Marie /Brown/", the export "Anne⁄Marie /Brown/").
  const bool writtenOut =
      (givn >= 0 || surn >= 0) &&
      withSlashes(value) == (givenLine.empty() ? "" : std::string(givenLine) + " ") + "/" +
                                std::string(surnameLine) + "/";
  const size_t open = value.find('/');
  if (writtenOut) {
    given = givenLine;
    surname = surnameLine;
  } else if (open == std::string_view::npos) {
    given = value;
    if (surn >= 0) {
      surname = surnameLine;
      if (givn >= 0) {
        given = givenLine;
      } else if (given.size() > surname.size() && given.ends_with(surname) &&
                 given[given.size() - surname.size() - 1] == ' ') {
        // "John Smith" beside SURN Smith: the surname is not a given name.
        given = trimmed(given.substr(0, given.size() - surname.size()));
      } else if (given == surname) {
        given = {};
      }
    }
  } else {
    given = trimmed(value.substr(0, open));
    const size_t close = value.find('/', open + 1);
    surname = value.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
    if (close != std::string_view::npos) after = trimmed(value.substr(close + 1));
    // Written surname first ("/Kovács/ János", as Hungarian, Chinese and
    // other names go): what follows the surname is the given names.
    if (given.empty() && !after.empty()) {
      given = after;
      after = {};
    }
  }
  // The lines say what the value leaves out.
  if (wordsOf(given).empty() && givn >= 0) given = givenLine;
  if (trimmed(surname).empty() && surn >= 0) surname = surnameLine;
  const std::vector<std::string_view> givenNames = wordsOf(given);
  if (!givenNames.empty()) person.givenPiece1 = piece(givenNames[0]);
  if (givenNames.size() > 1) person.givenPiece2 = piece(givenNames[1]);
  if (givenNames.size() > 2) losses_[kMoreGivenNames] += static_cast<long>(givenNames.size() - 2);
  person.surnamePiece = piece(surname);
  if (!after.empty()) ++losses_[kNameSuffixes];
}

void Importer::readIndividual(int node, int rin) {
  PafIndividual& person = individuals_[rin - 1];
  person.sex = 'U';
  bool named = false;
  bool born = false;
  bool died = false;
  bool sexSeen = false;
  std::vector<int> ownFamilies;
  int birthParents = 0;
  for (int c = r_.node(node).firstChild; c >= 0; c = r_.node(c).nextSibling) {
    const Node& line = r_.node(c);
    if (line.tag == "NAME") {
      if (named) {
        ++losses_[kFurtherNames];
      } else {
        readName(c, person);
        named = true;
      }
    } else if (line.tag == "SEX") {
      if (sexSeen) continue;
      sexSeen = true;
      const std::string sex = lowerAscii(trimmed(line.value));
      if (sex == "m" || sex == "male") {
        person.sex = 'M';
      } else if (sex == "f" || sex == "female") {
        person.sex = 'F';
      } else if (!sex.empty() && sex != "u" && sex != "unknown") {
        ++losses_[kOtherSex];
      }
    } else if (line.tag == "BIRT" || line.tag == "DEAT") {
      bool& seen = line.tag == "BIRT" ? born : died;
      if (seen) {
        ++losses_[kFurtherEvents];
        continue;
      }
      seen = true;
      if (line.tag == "BIRT") {
        readEvent(c, person.birthDate, person.birthPlace);
      } else {
        readEvent(c, person.deathDate, person.deathPlace);
      }
    } else if (line.tag == "FAMS") {
      const int mrin = mrinOf_.find(pointerOf(line.value));
      if (mrin == 0) {
        countMissingLink(line.value);
        continue;
      }
      if (listedBy_[mrin] != rin) {
        listedBy_[mrin] = rin;
        ownFamilies.push_back(mrin);
      }
    } else if (line.tag == "FAMC") {
      const int parents = mrinOf_.find(pointerOf(line.value));
      if (parents == 0) {
        countMissingLink(line.value);
        continue;
      }
      // PEDI (GEDCOM 5.5.1) and _FREL / _MREL (GRAMPS, Legacy, Family Tree
      // Maker) say how the child belongs to the family; PAF 2's link is to
      // the birth parents only.
      bool birth = true;
      for (std::string_view tag : {"PEDI", "_FREL", "_MREL"}) {
        const int kind = r_.child(c, tag);
        if (kind < 0) continue;
        const std::string relation = lowerAscii(trimmed(r_.node(kind).value));
        if (!relation.empty() && relation != "birth" && relation != "natural" &&
            relation != "biological") {
          birth = false;
        }
      }
      if (!birth) {
        ++losses_[kNonBirthParents];
      } else if (birthParents != 0) {
        if (birthParents != parents) ++losses_[kFurtherParents];
      } else {
        birthParents = parents;
      }
    } else {
      ++unusedFacts_[std::string(line.tag)];
    }
  }
  // A family that names the person as a child while the person names no
  // family of its own: the family's word counts, with the relationship
  // tags some programs put under CHIL.
  bool namesParents = r_.child(node, "FAMC") >= 0;
  if (!namesParents) {
    if (const auto found = childOf_.find(rin); found != childOf_.end()) {
      bool birth = true;
      for (std::string_view tag : {"_FREL", "_MREL", "PEDI"}) {
        const int kind = r_.child(found->second.second, tag);
        if (kind < 0) continue;
        const std::string relation = lowerAscii(trimmed(r_.node(kind).value));
        if (!relation.empty() && relation != "birth" && relation != "natural" &&
            relation != "biological") {
          birth = false;
        }
      }
      if (birth) {
        birthParents = found->second.first;
      } else {
        ++losses_[kNonBirthParents];
      }
    }
  }
  person.parentsMarriage = birthParents;
  // A FAMS whose family does not name the person as husband or wife (the
  // family's side of the link left out, or given to someone else): the
  // person takes the family's empty place of the person's sex, as the
  // charts read the spouse from it.  Where another stands there, the link
  // is not kept, so that the charts never show that other's wife or
  // husband as the person's.
  std::erase_if(ownFamilies, [&](int mrin) {
    PafMarriage& marriage = marriages_[mrin - 1];
    if (marriage.husbandRin == rin || marriage.wifeRin == rin) return false;
    // A family that names no spouse at all, for a person of no sex: no
    // place is the person's more than the other; the link stays as given.
    if (marriage.husbandRin == 0 && marriage.wifeRin == 0 && person.sex != 'M' &&
        person.sex != 'F') {
      return false;
    }
    int* place = person.sex == 'M'   ? &marriage.husbandRin
                 : person.sex == 'F' ? &marriage.wifeRin
                 : marriage.husbandRin == 0 && marriage.wifeRin != 0 ? &marriage.husbandRin
                 : marriage.wifeRin == 0 && marriage.husbandRin != 0 ? &marriage.wifeRin
                                                                     : nullptr;
    if (place != nullptr && *place == 0) {
      *place = rin;
      return false;
    }
    ++losses_[kSpouseTaken];
    return true;
  });
  // Families that name the person as a spouse without the person naming
  // them come after the person's own FAMS lines.
  for (int mrin : spouseFamilies_[rin]) {
    if (listedBy_[mrin] != rin) {
      listedBy_[mrin] = rin;
      ownFamilies.push_back(mrin);
    }
  }
  if (!ownFamilies.empty()) person.ownMarriage = ownFamilies[0];
  if (ownFamilies.size() > 1)
    losses_[kFurtherMarriages] += static_cast<long>(ownFamilies.size() - 1);
}

void Importer::writeSummary(std::ostream& out) const {
  bool any = false;
  for (int i = 0; i < kLossCount; ++i) {
    if (losses_[i] == 0) continue;
    if (!any) out << "What PAF 2 cannot hold, counted:\n";
    any = true;
    out << "  " << withThousands(losses_[i]) << " " << kLossText[i] << "\n";
  }
  if (!any) out << "Every name, sex, birth, death, parent link and marriage was held.\n";
  if (recordsAfterEnd_ > 0) {
    out << "Not read: " << withThousands(recordsAfterEnd_)
        << " individuals and families after \"0 TRLR\", which ends the file (is a second file "
           "joined on?)\n";
  }
  if (!unusedFacts_.empty() || unusedEventDetails_ > 0) {
    // Facts of other kinds have no field in PAF 2's records as the charts
    // read them; the largest kinds are named.
    std::vector<std::pair<long, std::string>> kinds;
    long total = 0;
    for (const auto& [tag, count] : unusedFacts_) {
      kinds.emplace_back(count, tag);
      total += count;
    }
    std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    out << "Not imported, as they have no place in the fields read: " << withThousands(total)
        << " other facts of individuals and families";
    if (!kinds.empty()) {
      out << " (";
      for (size_t i = 0; i < kinds.size() && i < 8; ++i) {
        out << (i ? ", " : "") << kinds[i].second << " " << withThousands(kinds[i].first);
      }
      out << (kinds.size() > 8 ? ", ...)" : ")");
    }
    out << "; " << withThousands(unusedEventDetails_)
        << " details of births, deaths and marriages other than date and place\n";
  }
}

// --- files ---------------------------------------------------------------

// An input that cannot be opened or read: the message names it and says
// why ("cannot read /tmp: Is a directory").
struct InputError {
  std::string what;
};

// The whole input, in blocks (standard input and pipes have no size).
std::string readInput(const std::string& name) {
  std::ifstream file;
  std::istream* in = &std::cin;
  std::string data;
  const std::string shown = name == "-" ? "standard input" : name;
  // A closed standard input ("<&-"; the program holds its place with
  // /dev/null opened for writing) would read as an empty file.
  if (name == "-" && !standardInputReadable()) {
    throw InputError{std::string("cannot read standard input: ") + std::strerror(EBADF)};
  }
  if (name != "-") {
    file.open(name, std::ios::binary);
    if (!file) throw InputError{"cannot open " + name + ": " + std::strerror(errno)};
    in = &file;
    std::error_code error;
    const auto size = fs::file_size(name, error);
    if (!error) data.reserve(size);
  }
  errno = 0;
  readGedcomInput(*in, data);
  if (in->bad()) {
    const int error = errno;
    throw InputError{"cannot read " + shown + ": " +
                     (error != 0 ? std::strerror(error) : "the read failed")};
  }
  return data;
}

// The entries of `dir` whose names match `name` ignoring case.
std::vector<fs::path> matchingFiles(const fs::path& dir, std::string_view name) {
  std::vector<fs::path> found;
  std::error_code error;
  // A directory that cannot be opened gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    // The entry's name is put in small letters but `name` is not, so callers must pass it in small
    // letters.
    if (lowerAscii(entry.path().filename().string()) == name) found.push_back(entry.path());
  }
  return found;
}

// In the order of `files` in runImport, which pairs names and contents by index.
constexpr const char* kDatabaseFiles[] = {kIndividualsFileName, kMarriagesFileName, kNamesFileName};

// A failure of the replacement: what went wrong, with the system's cause.
struct ReplaceError {
  std::string what;
};

std::string systemCause(int error) { return std::strerror(error); }

// Writes a whole file and forces it to the disk.  A write beyond the
// process's file size limit fails with EFBIG, as SIGXFSZ is ignored.
void writeWhole(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw ReplaceError{"cannot create " + path.string() + ": " + systemCause(errno)};
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      throw ReplaceError{"cannot write " + path.string() + ": " + systemCause(error)};
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    ::close(fd);
    throw ReplaceError{"cannot write " + path.string() + ": " + systemCause(error)};
  }
  if (::close(fd) != 0) {
    throw ReplaceError{"cannot write " + path.string() + ": " + systemCause(errno)};
  }
}

void syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// SIGXFSZ ignored while the files are written, so that a write beyond
// `ulimit -f` is a failure that the import reports and undoes, rather than
// the end of the process with its temporary files left behind.
class IgnoredFileSizeSignal {
 public:
  IgnoredFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~IgnoredFileSizeSignal() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
  IgnoredFileSizeSignal(const IgnoredFileSizeSignal&) = delete;
  IgnoredFileSizeSignal& operator=(const IgnoredFileSizeSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

// Ctrl-C, a hang-up or a kill(1) held back while the database is being
// replaced: the signal takes effect once the directory is whole again (the
// new database in place, or the old one put back), never between the
// renames, where it would leave no database at all.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// The replacement of a database directory's files, whole or not at all.
// The new files are written beside the old ones under passing names; then
// the old files (the three of the database in any spelling, and an
// ancestor index, which belongs to them) are moved aside under passing
// names, the new ones renamed in, and only then the old ones removed.  A
// failure at any step undoes the steps before it.  `onDisk()` says what the
// directory holds afterwards, in every case.
class Replacement {
 public:
  Replacement(fs::path dir, const ImportOptions& options)
      : dir_(std::move(dir)), options_(options), suffix_("-" + std::to_string(::getpid())) {}

  // True when there was a database (any of its three files) to replace.
  bool hadDatabase() const { return hadDatabase_; }
  bool indexRemoved() const { return indexRemoved_; }
  // True when old files could not be removed at the end.
  bool leftBehind() const { return !left_.empty(); }

  void run(const std::string* const files[3]) {
    std::error_code error;
    if (!fs::is_directory(dir_, error)) {
      if (!fs::create_directory(dir_, error)) {
        throw ReplaceError{"cannot make the directory " + dir_.string() + ": " + error.message()};
      }
      madeDirectory_ = true;
    }
    for (const char* name : kDatabaseFiles) {
      for (const fs::path& old : matchingFiles(dir_, name)) {
        old_.push_back(old);
        hadDatabase_ = true;
      }
    }
    for (const fs::path& index : matchingFiles(dir_, kIndexFileName)) old_.push_back(index);

    for (int i = 0; i < 3; ++i) {
      new_.push_back(dir_ / (std::string(kDatabaseFiles[i]) + ".import" + suffix_));
      writeWhole(new_.back(), *files[i]);
      written_ = i + 1;
    }
    for (const fs::path& old : old_) {
      aside_.push_back(old.string() + ".replaced" + suffix_);
      rename(old, aside_.back());
      moved_ = static_cast<int>(aside_.size());
    }
    for (int i = 0; i < 3; ++i) {
      rename(new_[i], dir_ / kDatabaseFiles[i]);
      renamedIn_ = i + 1;
    }
    syncDirectory(dir_);
    // The new database is in place: what was moved aside goes.
    for (size_t i = 0; i < aside_.size(); ++i) {
      if (fs::remove(aside_[i], error)) {
        if (lowerAscii(old_[i].filename().string()) == kIndexFileName) indexRemoved_ = true;
      } else {
        left_.push_back(aside_[i]);
      }
    }
    done_ = true;
  }

  // Puts the directory back as it was, as far as it can.
  void undo() {
    std::error_code error;
    for (int i = renamedIn_ - 1; i >= 0; --i) {
      if (!fs::remove(dir_ / kDatabaseFiles[i], error) || error) {
        stuck_.push_back((dir_ / kDatabaseFiles[i]).string() + " (the new file)");
      }
    }
    for (int i = renamedIn_; i < written_; ++i) fs::remove(new_[i], error);
    if (written_ < 3 && written_ < static_cast<int>(new_.size())) fs::remove(new_[written_], error);
    for (int i = moved_ - 1; i >= 0; --i) {
      if (options_.rename(aside_[i].c_str(), old_[i].c_str()) != 0) {
        stuck_.push_back(old_[i].string() + " (kept as " + aside_[i].string() + ")");
      }
    }
    if (madeDirectory_) fs::remove(dir_, error);  // only when empty
  }

  // What the directory holds, for the last line of the messages.
  std::string onDisk() const {
    if (done_) {
      std::string text = dir_.string() + " holds the new database";
      if (hadDatabase_) text += ", in place of the one that was there";
      for (const fs::path& left : left_) {
        text += "; the old file " + left.string() + " could not be removed";
      }
      return text;
    }
    if (!stuck_.empty()) {
      std::string text = dir_.string() + " could not be put back as it was:";
      for (const std::string& s : stuck_) text += " " + s + ";";
      text.back() = '.';
      return text;
    }
    return hadDatabase_ ? dir_.string() + " holds the database that was there, unchanged"
                        : dir_.string() + " holds no database";
  }

 private:
  void rename(const fs::path& from, const fs::path& to) {
    if (options_.rename(from.c_str(), to.c_str()) != 0) {
      throw ReplaceError{"cannot rename " + from.string() + " to " + to.string() + ": " +
                         systemCause(errno)};
    }
  }

  fs::path dir_;
  const ImportOptions& options_;
  std::string suffix_;
  bool madeDirectory_ = false;
  bool hadDatabase_ = false;
  bool indexRemoved_ = false;
  bool done_ = false;
  std::vector<fs::path> old_;    // the files of the old database and its index
  std::vector<fs::path> aside_;  // where each of them is moved
  std::vector<fs::path> new_;    // the new files under their passing names
  int written_ = 0;              // new files written
  int moved_ = 0;                // old files moved aside
  int renamedIn_ = 0;            // new files renamed into place
  std::vector<fs::path> left_;   // old files that could not be removed at the end
  std::vector<std::string> stuck_;
};

}  // namespace

ImportedDatabase importGedcom(std::string bytes, bool keepOriginals) {
  ImportedDatabase out;
  auto decoded = std::make_unique<DecodedFile>(decodeGedcomFile(std::move(bytes)));
  auto records = std::make_unique<GedcomRecords>(readGedcomRecords(decoded->utf8));
  Importer importer(*records, keepOriginals);
  importer.run();
  out.charset = charsetName(decoded->charset);
  if (!decoded->reason.empty()) out.charset += ": " + decoded->reason;
  out.individualIds = importer.individualIds();
  // The file's text and lines are read: their memory goes before the
  // files are laid out (the importer reads nothing of them from here on).
  records.reset();
  decoded.reset();
  out.individuals = importer.individualsFile();
  out.marriages = importer.marriagesFile();
  out.names = importer.namesFile();
  out.individualCount = importer.individualCount();
  out.marriageCount = importer.marriageCount();
  out.numbersKept = importer.numbersKept();
  out.pieceOriginals = importer.takePieceOriginals();
  std::ostringstream summary;
  importer.writeSummary(summary);
  out.summary = summary.str();
  return out;
}

int runImport(const ImportOptions& options, std::ostream& messages) {
  const fs::path dir(options.dataDir.empty() ? "." : options.dataDir);
  const std::string source = options.gedcomFile == "-" ? "standard input" : options.gedcomFile;
  std::error_code error;
  if (fs::exists(dir, error) && !fs::is_directory(dir, error)) {
    messages << "korvel: " << options.dataDir
             << " is not a directory; nothing was written, and it is left as it was\n";
    return 1;
  }
  bool existing = false;
  if (fs::is_directory(dir, error)) {
    for (const char* name : kDatabaseFiles) existing |= !matchingFiles(dir, name).empty();
  }
  if (existing && !options.force) {
    messages << "korvel: " << options.dataDir
             << " already holds a PAF database; nothing was written, and it is left as it was "
                "(--force replaces it)\n";
    return 1;
  }
  const std::string unchanged = existing ? "the database in " + options.dataDir + " is unchanged"
                                         : options.dataDir + " holds no database";

  std::string input;
  try {
    input = readInput(options.gedcomFile);
  } catch (const InputError& e) {
    messages << "korvel: " << e.what << "; nothing was written, and " << unchanged << "\n";
    return 1;
  }
  ImportedDatabase imported;
  try {
    imported = importGedcom(std::move(input));
  } catch (const std::exception& e) {
    messages << "korvel: " << source << ": " << e.what() << "; nothing was written, and "
             << unchanged << "\n";
    return 1;
  }

  const std::string* files[3] = {&imported.individuals, &imported.marriages, &imported.names};
  const IgnoredFileSizeSignal ignored;
  Replacement replacement(dir, options);
  std::string failure;
  {
    const HeldSignals held;
    try {
      replacement.run(files);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (const ReplaceError& e) {
      failure = e.what;
    }
    if (!failure.empty()) replacement.undo();
  }
  if (!failure.empty()) {
    messages << "korvel: " << failure << "; nothing was imported: " << replacement.onDisk() << "\n";
    return 1;
  }

  // "1 individual", "2 individuals".
  const auto counted = [](long n, const char* one, const char* many) {
    return withThousands(n) + (n == 1 ? one : many);
  };
  messages << "korvel: imported " << counted(imported.individualCount, " individual", " individuals")
           << " and " << counted(imported.marriageCount, " marriage", " marriages") << " from "
           << source << " ("
           << imported.charset << ") into " << options.dataDir << "\n";
  messages << (imported.numbersKept ? "RINs and MRINs are the numbers of the file's ids.\n"
                                    : "RINs and MRINs are given in the order of the file.\n");
  if (replacement.hadDatabase() || replacement.leftBehind())
    messages << replacement.onDisk() << ".\n";
  if (replacement.indexRemoved()) {
    messages << "The ancestor index KORVEL.IDX that was there was removed.\n";
  }
  messages << imported.summary;
  return 0;
}

}  // namespace korvel::gedcom
