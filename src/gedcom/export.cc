#include "gedcom/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "console/cp437.h"
#include "console/files.h"
#include "console/whole_file.h"
#include "gedcom/writer.h"
#include "paf/dates.h"
#include "paf/records.h"
#include "run/program.h"
#include "run/version.h"

namespace korvel::gedcom {
namespace {

// Stored numbers are read as unsigned 16-bit values: records 2 to 65,536 of
// a file can be designated.
constexpr int kHighestNumber = 65535;

// How many warnings are shown; a badly damaged file could give one for every
// field of every record.
constexpr size_t kShownWarnings = 100;

// Indexed by the month number itself; the empty entry 0 keeps month 1 at JAN.
constexpr const char* kMonthNames[] = {"",    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kMonthPhrase[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kLastMonth = 12;
// By qualifier: 0 before, 1 about, 2 none, 3 after.
constexpr const char* kQualifierWords[] = {"BEF ", "ABT ", "", "AFT "};
// In the order of kQualifierWords. Both tables are indexed without a check, so the decoded
// qualifier must lie between 0 and 3.
constexpr const char* kQualifierPhrase[] = {"Bef ", "Abt ", "", "Aft "};

// The records of one file: record n (from 1) is bytes (n - 1) * L to
// n * L - 1.  A partial record at the end reads with zeros for the missing
// bytes, as the charts read it; records that no stored number reaches are
// not counted.
class RecordFile {
 public:
  RecordFile(std::string_view bytes, int recordLength)
      : bytes_(bytes), length_(recordLength), partial_(bytes.size() % recordLength) {
    // With a record length of 100, a file of 250 bytes has 3 records, the last one partial with 50
    // bytes. Record 1 is the header with number 0, so the highest number is 2.
    const size_t records = bytes.size() / recordLength + (partial_ > 0 ? 1 : 0);
    // Number 65,535 designates record 65,536. Of 65,600 records the last 64 are therefore
    // unreachable, and highest_ stops at 65,535.
    unreachable_ = records > kHighestNumber + 1 ? records - (kHighestNumber + 1) : 0;
    highest_ = records == 0 ? 0 : static_cast<int>(std::min<size_t>(records - 1, kHighestNumber));
    // With unreachable records the partial one lies among them and is never asked for, so no
    // filled copy is made.
    if (partial_ > 0 && unreachable_ == 0) {
      last_.assign(recordLength, '\0');
      std::memcpy(last_.data(), bytes.data() + (records - 1) * recordLength, partial_);
    }
  }

  // The highest number that designates a record of the file (records - 1):
  // 0 when the file holds no more than its header.
  int highest() const { return highest_; }
  // Bytes of a partial last record (0 when the records are whole).
  size_t partial() const { return partial_; }
  // Records past number 65,535, which no link reaches.
  size_t unreachable() const { return unreachable_; }
  // The record that number `number` (0 to highest()) designates.
  const uint8_t* designated(int number) const {
    // Number 0 is the header record. The file must hold at least one byte even for that: an empty
    // file has highest() 0 but no record, and the loops over records start at 1 for this reason as
    // well.
    const size_t start = static_cast<size_t>(number) * length_;
    // Within 0 to highest() only a partial last record can run past the end, and last_ holds its
    // bytes padded to the full length.
    if (start + length_ > bytes_.size()) return reinterpret_cast<const uint8_t*>(last_.data());
    return reinterpret_cast<const uint8_t*>(bytes_.data() + start);
  }

 private:
  // A view, not a copy: the bytes passed to the constructor must outlive this object and the
  // pointers that designated() returns.
  std::string_view bytes_;
  int length_;
  size_t partial_;
  size_t unreachable_ = 0;
  int highest_ = 0;
  std::string last_;
};

// Tests the half-open range from `from` up to, but not including, `to`.
bool anyByte(const uint8_t* record, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (record[i] != 0) return true;
  }
  return false;
}

// An individual record holds a person when any field that is read is set.
bool holdsPerson(const uint8_t* r) {
  using R = IndividualRecord;
  const uint8_t sex = r[R::kSex];
  // Each range ends behind its last field: 2 bytes for one link, 6 for the three links of a place.
  // A blank as the sex counts as not set, so a record with nothing but that blank is unused.
  return anyByte(r, R::kSurnamePiece, R::kGivenPiece2 + 2) || (sex != 0 && sex != ' ') ||
         anyByte(r, R::kBirthDate, R::kBirthPlace1 + 6) ||
         anyByte(r, R::kDeathDate, R::kDeathPlace1 + 6) ||
         anyByte(r, R::kOwnMarriage, R::kParentsMarriage + 2);
}

// A marriage counts as used when it names a spouse or has a date or place. Since a spouse link is
// enough, each marriage that a FAMS line points to passes this test; run() adds those that only
// children refer to.
bool holdsMarriage(const uint8_t* r) {
  using M = MarriageRecord;
  return anyByte(r, M::kHusbandRin, M::kWifeRin + 2) ||
         anyByte(r, M::kMarriageDate, M::kMarriagePlace1 + 6);
}

uint16_t unsignedAt(const uint8_t* record, int offset) { return decodeUint16(record + offset); }

// A name piece's "/" as NAME values have it ("/" marks the surname there).
std::string withSlashesReplaced(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '/') {
      out += kNameSlash;
    } else {
      out += c;
    }
  }
  return out;
}

// A piece text without its filler: codes below 33 and code 255 (a hard
// blank) at either end.  Every other code is text, the accented letters
// above 127 included.
std::string_view withoutFiller(std::string_view text) {
  // The cast matters: where char is signed, the accented letters above 127 would be negative and
  // pass as codes below 33.
  const auto filler = [](char c) {
    const auto code = static_cast<uint8_t>(c);
    return code < 33 || code == 255;
  };
  while (!text.empty() && filler(text.back())) text.remove_suffix(1);
  while (!text.empty() && filler(text.front())) text.remove_prefix(1);
  return text;
}

// The GEDCOM text of a date ("" for no date).  `problem` tells what of the
// stored date the GEDCOM forms cannot hold.
std::string gedcomDate(const uint8_t* bytes, std::string& problem) {
  const PafDateFields d = decodePafDate(bytes);
  problem.clear();
  // The year decides whether there is a date at all: a day or month without a year gives "" and no
  // problem.
  if (d.year == 0) return {};
  if (d.offset > 1) {
    // GEDCOM's dual year is the next year only: keep the stored date as a
    // phrase, which every program shows as written.
    problem = "the second year of the dual year is " + std::to_string(d.offset) +
              " years on, not one: written as a date phrase";
    // Parentheses mark a GEDCOM date phrase. Qualifier 1, 5 March 1750 and an offset of 3 give
    // "(Abt 5 Mar 1750/1753)", with the second year in full.
    std::string phrase = "(";
    phrase += kQualifierPhrase[d.qualifier];
    if (d.day > 0) phrase += std::to_string(d.day) + " ";
    if (d.month >= 1 && d.month <= kLastMonth) phrase += std::string(kMonthPhrase[d.month]) + " ";
    phrase += std::to_string(d.year) + "/" + std::to_string(d.year + d.offset) + ")";
    return phrase;
  }
  std::string text = kQualifierWords[d.qualifier];
  // The order of these tests keeps kMonthNames within its bounds: month 13 or more ends here, with
  // the day dropped too, and the name is looked up only for 1 to 12.
  if (d.month > kLastMonth) {
    problem = "month " + std::to_string(d.month) + " is no month: written as the year alone";
  } else if (d.month == 0 && d.day > 0) {
    problem = "day " + std::to_string(d.day) + " has no month: written without the day";
  } else if (d.month > 0) {
    if (d.day > 0) text += std::to_string(d.day) + " ";
    text += kMonthNames[d.month];
    text += ' ';
  }
  text += std::to_string(d.year);
  if (d.offset == 1) {
    // Two digits, with the century wrapping round: 1750 gives "1750/51" and 1699 gives "1699/00".
    const int next = (d.year + 1) % 100;
    text += '/';
    text += static_cast<char>('0' + next / 10);
    text += static_cast<char>('0' + next % 10);
  }
  return text;
}

std::string versionNumber() {
  // The version line reads "Version N  date".
  std::string_view line = kVersionLine;
  // Takes the second word of the line: "Version 3.2  date" gives "3.2". A line without a space is
  // returned whole.
  const size_t start = line.find(' ');
  if (start == std::string_view::npos) return std::string(line);
  line.remove_prefix(start + 1);
  return std::string(line.substr(0, line.find(' ')));
}

// The record that a warning names, formed only when there is one.
struct Owner {
  bool marriage;
  int number;
  std::string name() const {
    return (marriage ? "MARR2.DAT MRIN " : "INDIV2.DAT RIN ") + std::to_string(number);
  }
};

// Holds the state of one export and is meant for a single run(). It keeps views of the PafFiles
// and a reference to the result, so both must outlive it. Warnings reach the result as they are
// found, the GEDCOM text only at the end of run().
class Exporter {
 public:
  Exporter(const PafFiles& files, ExportResult& result)
      : individuals_(files.individuals, kIndividualRecordLength),
        marriages_(files.marriages, kMarriageRecordLength),
        names_(files.names, kNamePieceRecordLength),
        result_(result) {}

  void run();

 private:
  void warn(std::string text) { result_.warnings.push_back(std::move(text)); }
  void checkFiles();
  void checkNameTree();
  void linkFamilies();
  void writeHeader();
  void writeIndividual(int rin);
  void writeFamily(int mrin);

  // The text of the piece that `link` designates (UTF-8, "" for none).
  // `owner` and `field` name the link in a warning.
  const std::string& piece(uint16_t link, const Owner& owner, const char* field);
  std::string place(const uint8_t* record, int firstLink, const Owner& owner, const char* field);
  void event(int level, const char* tag, const uint8_t* date, const std::string& place,
             const Owner& owner, const char* field);
  // A RIN of a marriage record, checked: 0 when it is none or unusable.
  uint16_t spouse(int mrin, int offset, const char* role);

  static std::string individualName(int rin) { return Owner{false, rin}.name(); }
  static std::string marriageName(int mrin) { return Owner{true, mrin}.name(); }

  RecordFile individuals_;
  RecordFile marriages_;
  RecordFile names_;
  ExportResult& result_;
  GedcomWriter out_;

  // The arrays marked [rin] and [mrin] are indexed by the stored number, with slot 0 left for
  // "none". checkFiles fills person_, linkFamilies the others.
  std::vector<uint8_t> person_;           // [rin]: the record holds a person
  std::vector<uint16_t> husband_, wife_;  // [mrin]: checked spouse RINs
  std::vector<uint16_t> parents_;         // [rin]: checked parents' MRIN
  // Marriages of each person and children of each marriage, as ranges of
  // one array each: spouseIn_[spouseStart_[rin] .. spouseStart_[rin + 1]).
  std::vector<int> spouseStart_, spouseIn_;
  // The same layout as spouseStart_ and spouseIn_, with MRINs as the index and the children's RINs
  // as the entries.
  std::vector<int> childStart_, children_;

  // Sized once for all links and never resized afterwards, because piece() returns references into
  // it that callers keep across further calls.
  std::vector<std::string> pieceText_;  // [link], filled on first use
  std::vector<uint8_t> pieceRead_;
  // What piece() returns for a missing link; a member, so that the reference stays valid as long
  // as the others do.
  const std::string none_;
};

// The order is fixed: linkFamilies needs person_ from checkFiles, and the writers need the spouse
// and child arrays from linkFamilies. checkNameTree only adds warnings.
void Exporter::run() {
  checkFiles();
  checkNameTree();
  linkFamilies();
  // A rough guess at the size of the text, to save reallocations; nothing depends on its being
  // right.
  out_.reserve(static_cast<size_t>(individuals_.highest()) * 160 +
               static_cast<size_t>(marriages_.highest()) * 80 + 1024);
  writeHeader();
  for (int rin = 1; rin <= individuals_.highest(); ++rin) {
    if (person_[rin]) writeIndividual(rin);
  }
  for (int mrin = 1; mrin <= marriages_.highest(); ++mrin) {
    // A marriage record with no content is still written when a child names it as the parents'
    // marriage. Otherwise that child's FAMC pointer would lead to no record.
    if (holdsMarriage(marriages_.designated(mrin)) || childStart_[mrin + 1] > childStart_[mrin]) {
      writeFamily(mrin);
    }
  }
  out_.line(0, "TRLR");
  result_.gedcom = out_.take();
}

void Exporter::checkFiles() {
  const struct {
    const RecordFile& file;
    const char* name;
    int length;
  } files[] = {{individuals_, "INDIV2.DAT", kIndividualRecordLength},
               {marriages_, "MARR2.DAT", kMarriageRecordLength},
               {names_, "NAME2.DAT", kNamePieceRecordLength}};
  for (const auto& f : files) {
    // When records are out of reach, a partial last record is one of them, so the first warning
    // covers it.
    if (f.file.unreachable() > 0) {
      warn(std::string(f.name) + ": " + std::to_string(f.file.unreachable()) +
           " records past record 65,536, which no stored number reaches, are left out");
    } else if (f.file.partial() > 0) {
      warn(std::string(f.name) + ": its last record, record " +
           std::to_string(f.file.highest() + 1) + ", has only " + std::to_string(f.file.partial()) +
           " of its " + std::to_string(f.length) + " bytes; the rest reads as zeros");
    }
  }

  person_.assign(individuals_.highest() + 1, 0);
  int pastHighest = 0;
  // The header's ten characters may read as any number, a fraction or an
  // exponent included; whole RINs are compared, within a range of int64_t.
  const double stated = highestRinOf(individuals_.designated(0));
  // The limit comes before the conversion, because converting a double beyond the range of int64_t
  // is undefined. 12.7 becomes 12, while a negative value, or one that is not a number, fails both
  // tests and becomes 0.
  const int64_t highestRin = stated >= 1e15 ? static_cast<int64_t>(1e15)
                             : stated >= 0  ? static_cast<int64_t>(stated)
                                            : 0;
  for (int rin = 1; rin <= individuals_.highest(); ++rin) {
    person_[rin] = holdsPerson(individuals_.designated(rin));
    // Unused records past the header's number are not counted; only persons are.
    if (person_[rin] && rin > highestRin) ++pastHighest;
  }
  if (highestRin > individuals_.highest()) {
    warn("INDIV2.DAT: the header gives the highest RIN as " + std::to_string(highestRin) +
         ", but the file ends at RIN " + std::to_string(individuals_.highest()));
  }
  if (pastHighest > 0) {
    warn("INDIV2.DAT: " + std::to_string(pastHighest) +
         " individuals have RINs above the header's highest RIN " + std::to_string(highestRin) +
         "; they are written too");
  }
}

// The name search walks the tree from record 2; a link past the end or one
// that leads back into the tree would keep it from finding names.
void Exporter::checkNameTree() {
  const int highest = names_.highest();
  // Without record 2 there is no root, and so no tree to walk.
  if (highest < 1) return;
  // A record is marked when it is put on the stack, not when it is taken off, so it gets there at
  // most once. The walk therefore ends even if the links form a circle. The explicit stack also
  // keeps a tree that has grown into one long chain from using deep recursion.
  std::vector<uint8_t> reached(highest + 1, 0);
  std::vector<int> pending{1};  // record 2, the root
  reached[1] = 1;
  bool circleTold = false;
  while (!pending.empty()) {
    const int link = pending.back();
    pending.pop_back();
    const uint8_t* record = names_.designated(link);
    const struct {
      const char* side;
      uint16_t next;
    } branches[] = {{"left", unsignedAt(record, NamePieceRecord::kLeftLink)},
                    {"right", unsignedAt(record, NamePieceRecord::kRightLink)}};
    for (const auto& b : branches) {
      if (b.next == 0) continue;
      const std::string where = "NAME2.DAT record " + std::to_string(link + 1) + ": the " + b.side +
                                " link " + std::to_string(b.next);
      // This test must come first, since `reached` has no slot for a number above the highest.
      if (b.next > highest) {
        warn(where + " points past the end of the file");
      } else if (reached[b.next]) {
        // Only the first such link is reported, while each link past the end gets its own warning.
        // Two links to the same record count as a circle here too.
        if (!circleTold) {
          warn(where + " leads back to record " + std::to_string(b.next + 1) +
               ", which the name tree reaches already: the tree runs in a circle, and the name "
               "search may not find every name");
          circleTold = true;
        }
      } else {
        reached[b.next] = 1;
        pending.push_back(b.next);
      }
    }
  }
}

// Needs person_, so checkFiles must have run. A link to an unused record is dropped because no
// INDI record would be written for its pointer.
uint16_t Exporter::spouse(int mrin, int offset, const char* role) {
  const uint16_t rin = unsignedAt(marriages_.designated(mrin), offset);
  if (rin == 0) return 0;
  // Checked before person_ is indexed with the number.
  if (rin > individuals_.highest()) {
    warn(marriageName(mrin) + ": the " + role + " RIN " + std::to_string(rin) +
         " points past the end of INDIV2.DAT; left out");
    return 0;
  }
  if (!person_[rin]) {
    warn(marriageName(mrin) + ": the " + role + " RIN " + std::to_string(rin) +
         " is an unused record; left out");
    return 0;
  }
  return rin;
}

// Builds both lists by counting. A first pass counts the entries of each person or marriage,
// running sums turn the counts into start positions, and a second pass puts the entries in place.
// The start arrays have two slots more than the highest number, so that [n + 1] exists for the
// last one and ends its range.
void Exporter::linkFamilies() {
  const int people = individuals_.highest();
  const int couples = marriages_.highest();
  husband_.assign(couples + 1, 0);
  wife_.assign(couples + 1, 0);
  spouseStart_.assign(people + 2, 0);
  for (int mrin = 1; mrin <= couples; ++mrin) {
    husband_[mrin] = spouse(mrin, MarriageRecord::kHusbandRin, "husband");
    wife_[mrin] = spouse(mrin, MarriageRecord::kWifeRin, "wife");
    // Cleared before the counting, so that a person is listed at most once for a marriage and gets
    // one FAMS line for it.
    if (wife_[mrin] != 0 && wife_[mrin] == husband_[mrin]) {
      warn(marriageName(mrin) + ": the wife RIN " + std::to_string(wife_[mrin]) +
           " is the husband as well; written as the husband only");
      wife_[mrin] = 0;
    }
    if (husband_[mrin]) ++spouseStart_[husband_[mrin] + 1];
    if (wife_[mrin]) ++spouseStart_[wife_[mrin] + 1];
  }
  // The count for a person was added one slot further on, so the sums give start positions. If
  // marriage 1 joins RINs 1 and 2, and marriage 2 joins RINs 1 and 3, the slots 0, 0, 2, 1, 1
  // become 0, 0, 2, 3, 4. RIN 1 then owns entries 0 and 1, RIN 2 entry 2 and RIN 3 entry 3.
  for (int rin = 1; rin <= people + 1; ++rin) spouseStart_[rin] += spouseStart_[rin - 1];
  spouseIn_.assign(spouseStart_[people + 1], 0);
  {
    // The next free entry of each person. A copy, since the start positions are needed unchanged
    // later. Going through the marriages in MRIN order leaves each person's list in that order.
    std::vector<int> next(spouseStart_.begin(), spouseStart_.end() - 1);
    for (int mrin = 1; mrin <= couples; ++mrin) {
      if (husband_[mrin]) spouseIn_[next[husband_[mrin]]++] = mrin;
      if (wife_[mrin]) spouseIn_[next[wife_[mrin]]++] = mrin;
    }
  }

  parents_.assign(people + 1, 0);
  childStart_.assign(couples + 2, 0);
  for (int rin = 1; rin <= people; ++rin) {
    if (!person_[rin]) continue;
    const uint8_t* record = individuals_.designated(rin);
    // The own marriage creates no link here, it is only compared with the checked spouses.
    // writeIndividual uses it again to choose which family comes first.
    const uint16_t own = unsignedAt(record, IndividualRecord::kOwnMarriage);
    if (own > couples) {
      warn(individualName(rin) + ": the own marriage MRIN " + std::to_string(own) +
           " points past the end of MARR2.DAT");
    } else if (own > 0 && husband_[own] != rin && wife_[own] != rin) {
      warn(individualName(rin) + ": the own marriage MRIN " + std::to_string(own) +
           " does not name the individual as husband or wife");
    }
    const uint16_t mrin = unsignedAt(record, IndividualRecord::kParentsMarriage);
    if (mrin > couples) {
      warn(individualName(rin) + ": the parents' marriage MRIN " + std::to_string(mrin) +
           " points past the end of MARR2.DAT; left out");
    } else if (mrin > 0) {
      // Set only for a usable link. The 0 left in other cases keeps the person out of the second
      // pass and without a FAMC line.
      parents_[rin] = mrin;
      ++childStart_[mrin + 1];
    }
  }
  for (int mrin = 1; mrin <= couples + 1; ++mrin) childStart_[mrin] += childStart_[mrin - 1];
  children_.assign(childStart_[couples + 1], 0);
  // Filled in RIN order, so the children of a marriage appear in the order of their RINs, not by
  // birth date.
  std::vector<int> next(childStart_.begin(), childStart_.end() - 1);
  for (int rin = 1; rin <= people; ++rin) {
    if (parents_[rin]) children_[next[parents_[rin]]++] = rin;
  }
}

// Returns a reference that stays valid while the Exporter lives. A good link is converted once,
// however many records share it; a link past the end is reported for each use, since the owner
// differs.
const std::string& Exporter::piece(uint16_t link, const Owner& owner, const char* field) {
  if (link == 0) return none_;
  if (link > names_.highest()) {
    warn(owner.name() + ": the " + field + " link " + std::to_string(link) +
         " points past the end of NAME2.DAT; left out");
    return none_;
  }
  // The link is at least 1 and within the file here, so the arrays get at least two slots and this
  // branch runs only once.
  if (pieceRead_.empty()) {
    pieceRead_.assign(names_.highest() + 1, 0);
    pieceText_.assign(names_.highest() + 1, std::string());
  }
  // A separate flag is needed because a piece that has been read may well be empty.
  if (!pieceRead_[link]) {
    const NamePieceRecord record(names_.designated(link));
    // The filler goes before the conversion: withoutFiller looks for the single byte 255, which
    // does not occur in UTF-8.
    pieceText_[link] = cp437ToUtf8(withoutFiller(record.pieceText()));
    pieceRead_[link] = 1;
  }
  return pieceText_[link];
}

std::string Exporter::place(const uint8_t* record, int firstLink, const Owner& owner,
                            const char* field) {
  const std::string* pieces[3];
  int used = 0;
  for (int i = 0; i < 3; ++i) {
    pieces[i] = &piece(unsignedAt(record, firstLink + 2 * i), owner, field);
    if (!pieces[i]->empty()) used = i + 1;
  }
  std::string text;
  bool commas = false;
  for (int i = 0; i < used; ++i) {
    if (i > 0) text += ", ";
    // ", " parts the pieces, so a piece that holds a comma would become two
    // and move the later ones: it gets a low comma-like quotation mark
    // instead, which the import reads back as the comma.
    for (char c : *pieces[i]) {
      if (c == ',') {
        text += kPlaceComma;
        commas = true;
      } else {
        text += c;
      }
    }
  }
  if (commas) {
    warn(owner.name() + ": the " + field + " has a piece that holds \",\": written with \"" +
         kPlaceComma + "\" in its place, so that the pieces keep their positions");
  }
  return text;
}

// Writes the tag with its DATE and PLAC one level below, or nothing at all when both are empty: a
// person without death data gets no DEAT line. `place` is the finished text here and hides the
// method of that name.
void Exporter::event(int level, const char* tag, const uint8_t* date, const std::string& place,
                     const Owner& owner, const char* field) {
  std::string problem;
  const std::string when = gedcomDate(date, problem);
  if (!problem.empty()) warn(owner.name() + ": the " + field + " date: " + problem);
  if (when.empty() && place.empty()) return;
  out_.line(level, tag);
  if (!when.empty()) out_.line(level + 1, "DATE", when);
  if (!place.empty()) out_.line(level + 1, "PLAC", place);
}

void Exporter::writeHeader() {
  out_.line(0, "HEAD");
  out_.line(1, "SOUR", "KORVEL");
  out_.line(2, "VERS", versionNumber());
  out_.line(2, "NAME", "KORVEL");
  out_.pointer(1, "SUBM", "U1");
  out_.line(1, "GEDC");
  out_.line(2, "VERS", "5.5.1");
  out_.line(2, "FORM", "LINEAGE-LINKED");
  // Must agree with the text written: names and places pass through cp437ToUtf8 in piece().
  out_.line(1, "CHAR", "UTF-8");
  out_.line(1, "NOTE", "This file holds only the fields that KORVEL reads from a PAF 2 database:");
  out_.line(2, "CONT", "names, sex, birth, death, parents and marriages.");
  out_.line(2, "CONT", "It is not a full copy of the PAF 2 database.");
  // The record that the header's SUBM pointer designates, so both must use the same identifier.
  out_.record("U1", "SUBM");
  out_.line(1, "NAME", "Unknown");
}

void Exporter::writeIndividual(int rin) {
  using R = IndividualRecord;
  const uint8_t* record = individuals_.designated(rin);
  const Owner owner{false, rin};
  ++result_.individuals;
  out_.record("I" + std::to_string(rin), "INDI");

  const std::string& surname = piece(unsignedAt(record, R::kSurnamePiece), owner, "surname");
  std::string given = piece(unsignedAt(record, R::kGivenPiece1), owner, "first given name");
  const std::string& given2 =
      piece(unsignedAt(record, R::kGivenPiece2), owner, "second given name");
  if (!given2.empty()) given += (given.empty() ? "" : " ") + given2;
  if (!given.empty() || !surname.empty()) {
    const std::string value = given.empty() ? "/" + surname + "/" : given + " /" + surname + "/";
    if (given.find('/') == std::string::npos && surname.find('/') == std::string::npos) {
      out_.line(1, "NAME", value);
    } else {
      // "/" marks the surname in a NAME value, so a piece that holds one
      // would move the surname ("Anne/Marie /Brown/" reads as the surname
      // "Marie", and some programs refuse the file).  NAME gets a fraction
      // slash in its place, which looks the same; GIVN and SURN hold the
      // pieces as stored, and the import, as GRAMPS, takes them from there.
      const std::string shown = withSlashesReplaced(given);
      out_.line(1, "NAME",
                (shown.empty() ? "/" : shown + " /") + withSlashesReplaced(surname) + "/");
      if (!given.empty()) out_.line(2, "GIVN", given);
      if (!surname.empty()) out_.line(2, "SURN", surname);
      warn(owner.name() + ": the name \"" + value + "\" holds \"/\" in a piece: NAME has \"" +
           kNameSlash + "\" in its place, GIVN and SURN the pieces as stored");
    }
  }

  const uint8_t sex = record[R::kSex];
  out_.line(1, "SEX", sex == 'M' ? "M" : sex == 'F' ? "F" : "U");

  event(1, "BIRT", record + R::kBirthDate, place(record, R::kBirthPlace1, owner, "birth place"),
        owner, "birth");
  event(1, "DEAT", record + R::kDeathDate, place(record, R::kDeathPlace1, owner, "death place"),
        owner, "death");

  if (parents_[rin]) out_.pointer(1, "FAMC", "F" + std::to_string(parents_[rin]));
  // The own marriage first (GEDCOM's order of a person's families is the
  // order of preference), then the others in MRIN order.
  const uint16_t own = unsignedAt(record, R::kOwnMarriage);
  const int* first = spouseIn_.data() + spouseStart_[rin];
  const int* last = spouseIn_.data() + spouseStart_[rin + 1];
  const bool ownListed = std::find(first, last, own) != last;
  if (ownListed) out_.pointer(1, "FAMS", "F" + std::to_string(own));
  for (const int* m = first; m != last; ++m) {
    if (!(ownListed && *m == own)) out_.pointer(1, "FAMS", "F" + std::to_string(*m));
  }
}

// Uses the spouses and children that linkFamilies has checked, not the raw links, so each pointer
// leads to a person who is written. Both spouses may be absent when only children refer to the
// marriage.
void Exporter::writeFamily(int mrin) {
  using M = MarriageRecord;
  const uint8_t* record = marriages_.designated(mrin);
  const Owner owner{true, mrin};
  ++result_.families;
  out_.record("F" + std::to_string(mrin), "FAM");
  if (husband_[mrin]) out_.pointer(1, "HUSB", "I" + std::to_string(husband_[mrin]));
  if (wife_[mrin]) out_.pointer(1, "WIFE", "I" + std::to_string(wife_[mrin]));
  for (int i = childStart_[mrin]; i < childStart_[mrin + 1]; ++i) {
    out_.pointer(1, "CHIL", "I" + std::to_string(children_[i]));
  }
  event(1, "MARR", record + M::kMarriageDate,
        place(record, M::kMarriagePlace1, owner, "marriage place"), owner, "marriage");
}

// The whole file, or false when it cannot be read.  A missing file is no
// error here: `missing` tells.
bool readWhole(const std::string& path, std::string& bytes, bool& missing, std::string& error) {
  missing = false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      missing = true;
      return true;
    }
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return false;
  }
  // Read with the system's reads, so that a failed read is told with its
  // cause instead of passing for an empty file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  char block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

// Works in memory only and reports problems as warnings in the result. `files` needs to live just
// for the call, since the result holds its own text.
ExportResult exportGedcom(const PafFiles& files) {
  ExportResult result;
  Exporter(files, result).run();
  return result;
}

// Returns false with `error` set when there is nothing to export, and adds to `warnings` for what
// the export can do without. An empty directory name means the current directory.
bool readPafFiles(const std::string& dataDir, PafFiles& files, std::vector<std::string>& warnings,
                  std::string& error) {
  std::string dir = dataDir.empty() ? "./" : dataDir;
  if (dir.back() != '/') dir += '/';
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dataDir + ": no such directory";
    return false;
  }
  bool missing = false;
  if (!readWhole(Files::resolve(dir + kIndividualsFileName), files.individuals, missing, error)) {
    return false;
  }
  // The one file that must have content: checkFiles reads its header record without a further
  // test.
  if (missing || files.individuals.empty()) {
    error = "no PAF 2 database in " + dataDir + ": INDIV2.DAT is missing or empty";
    return false;
  }
  const struct {
    const char* name;
    const char* shown;
    std::string& bytes;
    const char* consequence;
  } others[] = {{kMarriagesFileName, "MARR2.DAT", files.marriages, "no marriages"},
                {kNamesFileName, "NAME2.DAT", files.names, "no names or places"}};
  for (const auto& other : others) {
    if (!readWhole(Files::resolve(dir + other.name), other.bytes, missing, error)) return false;
    // The bytes stay empty, so highest() is 0 for that file and any link into it is reported later
    // as pointing past its end.
    if (missing) warnings.push_back(std::string(other.shown) + " is missing: " + other.consequence);
  }
  return true;
}

int runExport(const ExportOptions& options, std::ostream& standardOutput, std::ostream& messages) {
  PafFiles files;
  std::vector<std::string> warnings;
  std::string error;
  if (!readPafFiles(options.dataDir, files, warnings, error)) {
    messages << "korvel: " << error << "\n";
    return 1;
  }
  ExportResult result = exportGedcom(files);
  warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
  for (size_t i = 0; i < warnings.size() && i < kShownWarnings; ++i) {
    messages << "korvel: warning: " << warnings[i] << "\n";
  }
  if (warnings.size() > kShownWarnings) {
    messages << "korvel: warning: " << warnings.size() - kShownWarnings
             << " more warnings not shown\n";
  }

  if (options.gedcomFile.empty() || options.gedcomFile == "-") {
    errno = 0;
    standardOutput.write(result.gedcom.data(), static_cast<std::streamsize>(result.gedcom.size()));
    standardOutput.flush();
    if (!standardOutput) {
      const int error = errno;
      messages << "korvel: cannot write the standard output: "
               << (error != 0 ? std::strerror(error) : "the write failed") << "\n";
      return 1;
    }
    return 0;
  }
  // FILE must not be a file of the database just read (a slip of the
  // keyboard such as "korvel export sample sample/INDIV2.DAT").
  std::string dir = options.dataDir.empty() ? "./" : options.dataDir;
  if (dir.back() != '/') dir += '/';
  for (const char* name : {kIndividualsFileName, kMarriagesFileName, kNamesFileName}) {
    if (sameFile(Files::resolve(dir + name), options.gedcomFile) ||
        namesFileOfDirectory(options.gedcomFile, dir, name)) {
      messages << "korvel: " << options.gedcomFile
               << " is a file of the database exported; it is left as it was\n";
      return 1;
    }
  }
  std::string cause;
  if (!writeWholeFile(options.gedcomFile, result.gedcom, cause)) {
    messages << "korvel: cannot write " << options.gedcomFile << ": " << cause
             << "; no GEDCOM file was left there\n";
    return 1;
  }
  return 0;
}

}  // namespace korvel::gedcom
