/*
 * Builds the three PAF files in memory as fixed-length records and writes them out. person(),
 * marriage() and piece() append records, and PersonRef and MarriageRef then fill in fields by
 * record number. Each name or place text becomes a piece that records refer to by its link, and
 * new pieces are hung in a binary tree inside the name records. Deliberate damage through
 * setBytes(), append() and truncate() is only queued; bytes() lays out a file afresh and replays
 * the queue on it, and both build() and write() take their content from there.
 */
#include "support/paf_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "paf/dates.h"
#include "paf/records.h"

namespace korvel::test {
namespace {

// The builder keeps its own copy of the comparison rules, so that a fault in
// the program's versions does not build a tree that hides it.
std::string comparisonForm(std::string_view text) {
  // Trailing bytes outside 33 to 127 are dropped, blanks and codes from 128 up alike, but the
  // first byte always stays, so a text of blanks becomes one blank and not an empty key.
  while (text.size() > 1) {
    const auto last = static_cast<uint8_t>(text.back());
    if (last >= 33 && last <= 127) break;
    text.remove_suffix(1);
  }
  std::string folded(text);
  for (char& c : folded) {
    // Every code above 'Z' moves down by 32, not just the small letters: 'a' (97) becomes 'A'
    // (65), but '[' (91) becomes ';' (59). Different texts can therefore share a key, as "Smith"
    // and "SMITH" do.
    if (static_cast<uint8_t>(c) > 'Z') c = static_cast<char>(static_cast<uint8_t>(c) - 32);
  }
  return folded;
}

// Unsigned codes, the shorter text first when one begins the other.
bool sortsAfter(std::string_view a, std::string_view b) {
  // The arguments are swapped, so this asks whether b comes before a. Equal texts give false,
  // which sends an equal key to the left in the tree. Plain char may be signed and would put codes
  // from 128 up before the letters.
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
    return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
  });
}

// The root is compared by this key even after rootText() has changed its stored text, so the shape
// of the tree does not depend on that text.
constexpr std::string_view kRootKey = "NAME";

void putInt16(uint8_t* at, int value) {
  // Both signed and unsigned values are let through: -1 and 65535 are each stored as FF FF. The
  // low byte goes first, so 258 becomes 02 01.
  if (value < -32768 || value > 65535) throw std::out_of_range("16-bit value out of range");
  const auto bits = static_cast<uint16_t>(value);
  at[0] = static_cast<uint8_t>(bits & 0xFF);
  at[1] = static_cast<uint8_t>(bits >> 8);
}

void putDate(uint8_t* at, const DateBytes& when) { std::copy(when.begin(), when.end(), at); }

int recordLength(PafFile file) {
  switch (file) {
    case PafFile::kIndividuals:
      return kIndividualRecordLength;
    case PafFile::kMarriages:
      return kMarriageRecordLength;
    case PafFile::kNames:
      return kNamePieceRecordLength;
  }
  return 1;
}

// A header record: blanks, with " <number>" in the `fieldLength` bytes from
// byte 1 on (cut to the field when longer).
std::string headerRecord(int length, int fieldLength, int number) {
  // Byte 0 stays blank, and a number that is not negative has a blank before its digits: 12 puts
  // its digits in bytes 2 and 3. As many bytes are replaced as are put in, so the record keeps its
  // length.
  std::string record(length, ' ');
  const std::string text = (number >= 0 ? " " : "") + std::to_string(number);
  record.replace(1, std::min<size_t>(text.size(), fieldLength), text.substr(0, fieldLength));
  return record;
}

// Widths of the numbers in the headers.
constexpr int kHighestRinLength = 10;
constexpr int kCountLength = 20;

template <size_t N>
void appendRecord(std::string& out, const std::array<uint8_t, N>& record) {
  out.append(reinterpret_cast<const char*>(record.data()), N);
}

}  // namespace

DateBytes date(int year, int month, int day, Qualifier qualifier, int dualOffset) {
  return packPafDate(year, month, day, static_cast<int>(qualifier), dualOffset);
}

// --- PersonRef ---------------------------------------------------------------

PersonRef& PersonRef::sex(char sex) {
  return byteAt(IndividualRecord::kSex, static_cast<uint8_t>(sex));
}

PersonRef& PersonRef::born(const DateBytes& when, const Place& where) {
  dateAt(IndividualRecord::kBirthDate, when);
  // storePlace() may add pieces, but that grows names_ and not individuals_, so the record pointer
  // passed here stays valid.
  builder_->storePlace(builder_->individualBytes(rin_).data(), IndividualRecord::kBirthPlace1,
                       where);
  return *this;
}

PersonRef& PersonRef::died(const DateBytes& when, const Place& where) {
  dateAt(IndividualRecord::kDeathDate, when);
  builder_->storePlace(builder_->individualBytes(rin_).data(), IndividualRecord::kDeathPlace1,
                       where);
  return *this;
}

PersonRef& PersonRef::secondDate(const DateBytes& when) {
  return dateAt(IndividualRecord::kSecondDate, when);
}

PersonRef& PersonRef::ownMarriage(int mrin) {
  return int16At(IndividualRecord::kOwnMarriage, mrin);
}

PersonRef& PersonRef::parentsMarriage(int mrin) {
  return int16At(IndividualRecord::kParentsMarriage, mrin);
}

// The record is looked up by RIN at each call and no pointer to it is kept, so a PersonRef can
// still be used after more persons have been added.
PersonRef& PersonRef::int16At(int offset, int value) {
  putInt16(builder_->individualBytes(rin_).data() + offset, value);
  return *this;
}

PersonRef& PersonRef::byteAt(int offset, uint8_t value) {
  // at() throws for an offset outside the record, a negative one included, since it turns into a
  // huge unsigned index.
  builder_->individualBytes(rin_).at(offset) = value;
  return *this;
}

PersonRef& PersonRef::dateAt(int offset, const DateBytes& when) {
  auto& record = builder_->individualBytes(rin_);
  // A date takes four bytes, so the last offset accepted is the record's size less 4.
  if (offset < 0 || offset + 4 > static_cast<int>(record.size())) {
    throw std::out_of_range("date offset");
  }
  putDate(record.data() + offset, when);
  return *this;
}

// --- MarriageRef -------------------------------------------------------------

MarriageRef& MarriageRef::on(const DateBytes& when) {
  putDate(builder_->marriageBytes(mrin_).data() + MarriageRecord::kMarriageDate, when);
  return *this;
}

MarriageRef& MarriageRef::at(const Place& where) {
  builder_->storePlace(builder_->marriageBytes(mrin_).data(), MarriageRecord::kMarriagePlace1,
                       where);
  return *this;
}

MarriageRef& MarriageRef::int16At(int offset, int value) {
  putInt16(builder_->marriageBytes(mrin_).data() + offset, value);
  return *this;
}

MarriageRef& MarriageRef::byteAt(int offset, uint8_t value) {
  builder_->marriageBytes(mrin_).at(offset) = value;
  return *this;
}

// --- PafBuilder --------------------------------------------------------------

PafBuilder::PafBuilder() {
  addPieceRecord(kRootKey);  // the root, link 1, compared as "NAME"
  // The root goes into inOrder_ but not into links_. piece("NAME") therefore makes a record of its
  // own, to the left of the root, and does not hand out link 1.
  inOrder_.emplace(kRootKey, 1);
}

PafBuilder::IndividualBytes& PafBuilder::individualBytes(int rin) {
  if (rin < 1 || rin > individualCount()) throw std::out_of_range("no individual with that RIN");
  return individuals_[rin - 1];
}

PafBuilder::MarriageBytes& PafBuilder::marriageBytes(int mrin) {
  if (mrin < 1 || mrin > marriageCount()) throw std::out_of_range("no marriage with that MRIN");
  return marriages_[mrin - 1];
}

PersonRef PafBuilder::person(std::string_view surname, std::string_view given1,
                             std::string_view given2, char sex) {
  if (individualCount() >= kMaxRecords) throw std::length_error("too many individuals");
  // The pieces are added in the order a reader meets them.
  const int surnameLink = piece(surname);
  const int given1Link = piece(given1);
  const int given2Link = piece(given2);
  // The record is added only after its pieces, so a text that is too long throws before a person
  // without names exists.
  individuals_.emplace_back();
  individuals_.back().fill(0);
  PersonRef ref(*this, individualCount());
  ref.int16At(IndividualRecord::kSurnamePiece, surnameLink)
      .int16At(IndividualRecord::kGivenPiece1, given1Link)
      .int16At(IndividualRecord::kGivenPiece2, given2Link)
      .sex(sex);
  return ref;
}

MarriageRef PafBuilder::marriage(int husbandRin, int wifeRin) {
  if (marriageCount() >= kMaxRecords) throw std::length_error("too many marriages");
  marriages_.emplace_back();
  marriages_.back().fill(0);
  MarriageRef ref(*this, marriageCount());
  ref.int16At(MarriageRecord::kHusbandRin, husbandRin).int16At(MarriageRecord::kWifeRin, wifeRin);
  // Only a spouse whose own marriage is still 0 gets this one, so a person in MRINs 1 and 3 keeps
  // 1. A RIN that names no individual stays in the marriage record but gets no link back; persons
  // must be added before their marriage to get one.
  for (int spouse : {husbandRin, wifeRin}) {
    if (spouse < 1 || spouse > individualCount()) continue;
    IndividualRecord record(individualBytes(spouse).data());
    if (record.ownMarriage() == 0) individual(spouse).ownMarriage(ref.mrin());
  }
  return ref;
}

PafBuilder& PafBuilder::parents(int childRin, int mrin) {
  individual(childRin).parentsMarriage(mrin);
  return *this;
}

int PafBuilder::piece(std::string_view text) {
  // Link 0 means no piece, so an empty text takes no record.
  if (text.empty()) return 0;
  if (auto found = links_.find(text); found != links_.end()) return found->second;
  const int link = addPieceRecord(text);
  links_.emplace(std::string(text), link);
  // keys_ already holds the new record's key at this point; insertIntoTree() reads it from there.
  insertIntoTree(link);
  return link;
}

// The record takes a link number, but neither links_ nor the tree learns of it: linkOf() does not
// find it, and a later piece() with the same text adds another record.
int PafBuilder::unlinkedPiece(std::string_view text) { return addPieceRecord(text); }

int PafBuilder::linkOf(std::string_view text) const {
  const auto found = links_.find(text);
  return found == links_.end() ? -1 : found->second;
}

int PafBuilder::addPieceRecord(std::string_view text) {
  if (text.size() > kMaxPieceLength) {
    throw std::length_error("piece text longer than 17 bytes: " + std::string(text));
  }
  // The root is already in names_ and does not count towards the limit, hence > and not >=.
  if (static_cast<int>(names_.size()) > kMaxPieces) throw std::length_error("too many pieces");
  PieceBytes record{};
  // The text field ends where the right link begins and is padded with blanks. Links stay zero,
  // which means no child.
  std::fill(record.begin() + NamePieceRecord::kPieceText,
            record.begin() + NamePieceRecord::kRightLink, ' ');
  std::copy(text.begin(), text.end(), record.begin() + NamePieceRecord::kPieceText);
  names_.push_back(record);
  // keys_ runs parallel to names_: the key of a link is at link - 1 in both.
  keys_.push_back(comparisonForm(text));
  return static_cast<int>(names_.size());  // names_[0] is link 1
}

// Orders by key, and among equal keys puts the higher link first. This matches the tree, where an
// equal key goes left and so comes before the ones inserted earlier.
bool PafBuilder::TreeOrder::operator()(const std::pair<std::string, int>& a,
                                       const std::pair<std::string, int>& b) const {
  if (sortsAfter(b.first, a.first)) return true;
  if (sortsAfter(a.first, b.first)) return false;
  return a.second > b.second;
}

void PafBuilder::insertIntoTree(int link) {
  const std::string& key = keys_[link - 1];
  auto linkField = [&](int at, bool right) {
    return names_[at - 1].data() +
           (right ? NamePieceRecord::kRightLink : NamePieceRecord::kLeftLink);
  };
  // The shortcut spares a walk down the tree, which would be long when names arrive in sorted
  // order and form a chain. It relies on inOrder_ matching the links in the records, which
  // setLinks() breaks.
  if (!linksEdited_) {
    // In a tree built by insertions alone, a new record hangs below the
    // later-inserted of its two neighbours in order: to the right of the one
    // before it, or to the left of the one after it.
    const auto [next, added] = inOrder_.emplace(key, link);
    // A missing neighbour counts as 0 and loses to any real link; the root is always in the set,
    // so one neighbour exists. With NAME (1) and SMITH (2) present, ROBERT falls between them:
    // before is 1, after is 2, and it goes to the left of 2.
    const int before = next == inOrder_.begin() ? 0 : std::prev(next)->second;
    const int after = std::next(next) == inOrder_.end() ? 0 : std::next(next)->second;
    if (before > after) {
      putInt16(linkField(before, true), link);
    } else {
      putInt16(linkField(after, false), link);
    }
    return;
  }
  // Here the links in the records decide, since they may no longer agree with inOrder_. The set is
  // not updated, as later insertions come this way too.
  int at = 1;  // the root, compared as "NAME"
  // Edited links may run in a circle.
  for (size_t steps = 0; steps <= names_.size(); ++steps) {
    const bool right = sortsAfter(key, at == 1 ? kRootKey : std::string_view(keys_[at - 1]));
    uint8_t* field = linkField(at, right);
    // A zero link is a free place, and the new piece is hung there.
    const int next = decodeUint16(field);
    if (next == 0) {
      putInt16(field, link);
      return;
    }
    at = next;
  }
  // A walk that meets each record at most once finds a free link within names_.size() steps, so
  // running out of steps means that one was met twice.
  throw std::logic_error("the name tree's links run in a circle");
}

void PafBuilder::storePlace(uint8_t* record, int firstOffset, const Place& where) {
  // All three pieces are made before any link is written, so a text that is too long leaves the
  // place fields as they were. An empty piece stores 0 over whatever link was there.
  const int links[] = {piece(where.piece1), piece(where.piece2), piece(where.piece3)};
  for (int i = 0; i < 3; ++i) putInt16(record + firstOffset + 2 * i, links[i]);
}

PafBuilder& PafBuilder::rootText(std::string_view text) {
  if (text.size() > kMaxPieceLength) throw std::length_error("root text longer than 17 bytes");
  auto& root = names_[0];
  // The whole field is blanked first, so a shorter text leaves no rest of the old one.
  std::fill(root.begin() + NamePieceRecord::kPieceText, root.begin() + NamePieceRecord::kRightLink,
            ' ');
  std::copy(text.begin(), text.end(), root.begin() + NamePieceRecord::kPieceText);
  return *this;
}

// Changes only the number in the header of the individuals file, not the records. A negative value
// makes layOut() use the real count.
PafBuilder& PafBuilder::highestRin(int rin) {
  highestRin_ = rin;
  return *this;
}

PafBuilder& PafBuilder::setLinks(int link, int left, int right) {
  if (link < 1 || link > static_cast<int>(names_.size())) throw std::out_of_range("no such piece");
  putInt16(names_[link - 1].data() + NamePieceRecord::kLeftLink, left);
  putInt16(names_[link - 1].data() + NamePieceRecord::kRightLink, right);
  // From now on insertIntoTree() must follow the links in the records; inOrder_ no longer
  // describes them.
  linksEdited_ = true;
  return *this;
}

PafBuilder& PafBuilder::setByte(PafFile file, int record, int offset, uint8_t value) {
  return setBytes(file, record, offset, std::string(1, static_cast<char>(value)));
}

PafBuilder& PafBuilder::setBytes(PafFile file, int record, int offset, std::string_view bytes) {
  if (record < 1 || offset < 0) throw std::out_of_range("record or offset");
  // Records are counted from 1 with the header as the first, so RIN 1 is record 2, and so is the
  // piece with link 1. The offset may reach past the record into those that follow.
  const size_t position =
      static_cast<size_t>(record - 1) * recordLength(file) + static_cast<size_t>(offset);
  // Queued and not applied at once, so the edit also wins over fields set later through a
  // PersonRef or MarriageRef.
  edits_.push_back({Edit::kWrite, file, position, std::string(bytes)});
  return *this;
}

PafBuilder& PafBuilder::setInt16(PafFile file, int record, int offset, int value) {
  uint8_t bytes[2];
  putInt16(bytes, value);
  return setBytes(file, record, offset, {reinterpret_cast<const char*>(bytes), 2});
}

PafBuilder& PafBuilder::append(PafFile file, std::string_view bytes) {
  edits_.push_back({Edit::kAppend, file, 0, std::string(bytes)});
  return *this;
}

PafBuilder& PafBuilder::truncate(PafFile file, size_t length) {
  // For a truncation, position holds the new length of the file in bytes.
  edits_.push_back({Edit::kTruncate, file, length, {}});
  return *this;
}

std::string PafBuilder::layOut(PafFile file) const {
  std::string out;
  switch (file) {
    case PafFile::kIndividuals:
      // Header numbers are worked out at each layout, so they include records added since the last
      // one.
      out = headerRecord(kIndividualRecordLength, kHighestRinLength,
                         highestRin_ >= 0 ? highestRin_ : individualCount());
      for (const auto& record : individuals_) appendRecord(out, record);
      break;
    case PafFile::kMarriages:
      out = headerRecord(kMarriageRecordLength, kCountLength, marriageCount());
      for (const auto& record : marriages_) appendRecord(out, record);
      break;
    case PafFile::kNames:
      out = headerRecord(kNamePieceRecordLength, kCountLength, nameRecordCount());
      for (const auto& record : names_) appendRecord(out, record);
      break;
  }
  return out;
}

std::string PafBuilder::bytes(PafFile file) const {
  std::string out = layOut(file);
  // The order of the edits matters: bytes appended before a truncation can be cut off again, those
  // appended after it stay.
  for (const Edit& edit : edits_) {
    if (edit.file != file) continue;
    switch (edit.kind) {
      case Edit::kWrite:
        // A write past the end fills the gap with zero bytes: two bytes written at 150 in a file
        // cut to 100 give a length of 152, with zeros from 100 to 149.
        if (out.size() < edit.position + edit.bytes.size()) {
          out.resize(edit.position + edit.bytes.size(), '\0');
        }
        out.replace(edit.position, edit.bytes.size(), edit.bytes);
        break;
      case Edit::kAppend:
        out += edit.bytes;
        break;
      case Edit::kTruncate:
        // A truncation only shortens; a length beyond the end changes nothing.
        if (out.size() > edit.position) out.resize(edit.position);
        break;
    }
  }
  return out;
}

PafDatabase PafBuilder::build() const {
  return {bytes(PafFile::kIndividuals), bytes(PafFile::kMarriages), bytes(PafFile::kNames)};
}

std::string PafBuilder::fileName(PafFile file, NameCase nameCase) {
  std::string name;
  switch (file) {
    case PafFile::kIndividuals:
      name = kIndividualsFileName;
      break;
    case PafFile::kMarriages:
      name = kMarriagesFileName;
      break;
    case PafFile::kNames:
      name = kNamesFileName;
      break;
  }
  if (nameCase == NameCase::kUpper) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return name;
}

void PafBuilder::write(const std::string& directory, NameCase nameCase) const {
  std::string prefix = directory;
  // An empty directory gets no slash, which would turn it into the root of the file system; the
  // files then go to the current directory.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  for (PafFile file : {PafFile::kIndividuals, PafFile::kMarriages, PafFile::kNames}) {
    const std::string path = prefix + fileName(file, nameCase);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string content = bytes(file);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A file that could not be opened is caught here too, as its stream stays failed. Files
    // written before it remain on disk.
    if (!out) throw std::runtime_error("cannot write " + path);
  }
}

void openPafFiles(Files& files, const std::string& dir) {
  const std::string directory = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  // The record lengths are those used by layOut(), so record 1 is the header in each file.
  files.openRandom(kIndividualsChannel, directory + kIndividualsFileName, kIndividualRecordLength,
                   Access::ReadOnly);
  files.openRandom(kMarriagesChannel, directory + kMarriagesFileName, kMarriageRecordLength,
                   Access::ReadOnly);
  files.openRandom(kNamesChannel, directory + kNamesFileName, kNamePieceRecordLength,
                   Access::ReadOnly);
}

}  // namespace korvel::test
