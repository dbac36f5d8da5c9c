/*
 * Turns numbered name pieces, individuals and marriages held in memory into the bytes of three
 * fixed-length-record files, each returned as one string. Pieces go through PieceStore first: the
 * link it returns is what the individual and marriage records carry, and layOutNames later writes
 * each piece at the record which that link addresses. The name file is laid out from the finished
 * store, since its header count and balanced search tree depend on the whole set of pieces.
 */
#include "gedcom/paf_image.h"

#include <algorithm>

#include "gedcom/gedcom_error.h"
#include "paf/names.h"
#include "paf/records.h"
#include "run/program.h"

namespace korvel::gedcom {
namespace {

constexpr std::string_view kRootText = "NAME";
constexpr int kRootLink = 1;

// Widths of the numbers in the headers.
constexpr int kHighestRinWidth = 10;
constexpr int kCountWidth = 20;

// Low byte first, whatever the machine's byte order. The cast keeps the low 16 bits, so link 40000
// (0x9C40) is stored as 40 9C and reads back whole only as an unsigned number.
void putInt16(uint8_t* at, int value) {
  const auto bits = static_cast<uint16_t>(value);
  at[0] = static_cast<uint8_t>(bits & 0xFF);
  at[1] = static_cast<uint8_t>(bits >> 8);
}

void putDate(uint8_t* at, const PafDateBytes& date) { std::copy(date.begin(), date.end(), at); }

// A header record: blanks, with " <number>" in the `width` bytes from byte
// 1 on.
std::string headerRecord(int length, int width, long number) {
  std::string record(length, ' ');
  std::string text(1, ' ');
  text += std::to_string(number);
  // As many bytes are replaced as are put in, so the record keeps its length. The width includes
  // the leading blank: a width of 10 leaves room for nine digits, and further ones are cut.
  record.replace(1, std::min<size_t>(text.size(), width), text.substr(0, width));
  return record;
}

std::string padded(std::string_view text) {
  std::string bytes(text.substr(0, kPieceTextLength));
  bytes.resize(kPieceTextLength, ' ');
  return bytes;
}

// The form by which the name tree is ordered and walked.
std::string orderForm(std::string_view text) { return treeOrderForm(padded(text)); }

}  // namespace

void PieceOriginals::add(std::string_view utf8) {
  bytes_.append(utf8);
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
}

// A text runs from the end of the one before it to its own end. After "Paris" and "Ren" the ends
// are 5 and 8, so link 3 (i = 1) gives the 3 bytes from byte 5.
std::string_view PieceOriginals::text(int link) const {
  if (link < 2 || link - 2 >= size()) return {};
  const size_t i = static_cast<size_t>(link - 2);
  const size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(bytes_).substr(begin, ends_[i] - begin);
}

int PieceStore::link(std::string_view text, std::string_view original, Added* added) {
  if (text.empty()) return 0;
  std::string key(keepOriginals_ ? original : text);
  // Looked up before the limit is checked, so a full store still gives the links of pieces it
  // already holds.
  if (auto found = byText_.find(key); found != byText_.end()) {
    if (added) *added = Added::kExisting;
    return found->second;
  }
  if (size() >= kMaxPieces) {
    throw GedcomError(0,
                      "more than 65,534 different name and place pieces: "
                      "PAF 2's piece links reach no further");
  }
  // Taken before the text is appended, because size() counts the texts: the first piece gets link
  // 2, the 65,534th link 65535.
  const int link = size() + 2;
  byText_.emplace(std::move(key), link);
  texts_.emplace_back(text);
  // Added in step with texts_, so that both lists answer to the same link.
  if (keepOriginals_) originals_.add(original);
  if (added) *added = Added::kNew;
  return link;
}

std::string layOutIndividuals(const std::vector<PafIndividual>& individuals) {
  std::string out = headerRecord(kIndividualRecordLength, kHighestRinWidth,
                                 static_cast<long>(individuals.size()));
  // The zero fill gives every field not written below its 0. The record pointer is taken only
  // afterwards, as growing the string may move its bytes.
  out.resize(out.size() + individuals.size() * kIndividualRecordLength, '\0');
  auto* record = reinterpret_cast<uint8_t*>(out.data()) + kIndividualRecordLength;
  for (const PafIndividual& person : individuals) {
    putInt16(record + IndividualRecord::kSurnamePiece, person.surnamePiece);
    putInt16(record + IndividualRecord::kGivenPiece1, person.givenPiece1);
    putInt16(record + IndividualRecord::kGivenPiece2, person.givenPiece2);
    record[IndividualRecord::kSex] = person.sex;
    putDate(record + IndividualRecord::kBirthDate, person.birthDate);
    putDate(record + IndividualRecord::kDeathDate, person.deathDate);
    // Three links of two bytes each, side by side: offsets 0, 2 and 4 from the first place field.
    for (int i = 0; i < 3; ++i) {
      putInt16(record + IndividualRecord::kBirthPlace1 + 2 * i, person.birthPlace[i]);
      putInt16(record + IndividualRecord::kDeathPlace1 + 2 * i, person.deathPlace[i]);
    }
    putInt16(record + IndividualRecord::kOwnMarriage, person.ownMarriage);
    putInt16(record + IndividualRecord::kParentsMarriage, person.parentsMarriage);
    record += kIndividualRecordLength;
  }
  return out;
}

std::string layOutMarriages(const std::vector<PafMarriage>& marriages) {
  std::string out =
      headerRecord(kMarriageRecordLength, kCountWidth, static_cast<long>(marriages.size()));
  out.resize(out.size() + marriages.size() * kMarriageRecordLength, '\0');
  auto* record = reinterpret_cast<uint8_t*>(out.data()) + kMarriageRecordLength;
  for (const PafMarriage& marriage : marriages) {
    putInt16(record + MarriageRecord::kHusbandRin, marriage.husbandRin);
    putInt16(record + MarriageRecord::kWifeRin, marriage.wifeRin);
    putDate(record + MarriageRecord::kMarriageDate, marriage.marriageDate);
    for (int i = 0; i < 3; ++i) {
      putInt16(record + MarriageRecord::kMarriagePlace1 + 2 * i, marriage.marriagePlace[i]);
    }
    record += kMarriageRecordLength;
  }
  return out;
}

std::string layOutNames(const PieceStore& pieces) {
  const int count = pieces.size();
  std::string out = headerRecord(kNamePieceRecordLength, kCountWidth, count + 2);
  // With 3 pieces this makes 5 records. The string keeps this size from here on, so the pointers
  // that recordOfLink gives stay valid while the tree is built.
  out.resize(static_cast<size_t>(count + 2) * kNamePieceRecordLength, '\0');
  auto recordOfLink = [&](int link) {
    return reinterpret_cast<uint8_t*>(out.data()) +
           static_cast<size_t>(link) * kNamePieceRecordLength;
  };
  for (int link = 1; link <= count + 1; ++link) {
    const std::string text = padded(link == kRootLink ? kRootText : pieces.text(link));
    std::copy(text.begin(), text.end(), recordOfLink(link) + NamePieceRecord::kPieceText);
  }

  // The pieces' links in the order of the tree's forms (unsigned codes,
  // shorter first, as std::string compares).  Pieces whose forms are equal
  // ("Paris" and "PARIS", "Ren" and "René") stand side by side, in order of
  // first use; the name search reads every piece, wherever it stands.
  std::vector<std::string> forms(count);
  // Forms are made once, not at each comparison; forms[i] belongs to link i + 2, hence the "- 2"
  // wherever a link looks one up.
  for (int i = 0; i < count; ++i) forms[i] = orderForm(pieces.text(i + 2));
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i + 2;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return forms[a - 2] < forms[b - 2]; });
  // The search halves the range, so it relies on compareTexts agreeing with the sort order: all
  // forms up to "NAME" must stand before the others.
  const auto split = std::partition_point(order.begin(), order.end(), [&](int link) {
    return compareTexts(forms[link - 2], kRootText) <= 0;
  });

  // Each subtree rooted at its middle; the depth is at most 16, so the
  // recursion stays shallow.
  auto build = [&](auto& self, std::vector<int>::const_iterator begin,
                   std::vector<int>::const_iterator end) -> int {
    // An empty range gives link 0, which marks a missing child. Of four links the third becomes
    // the root, with two to its left and one to its right.
    if (begin == end) return 0;
    const auto middle = begin + (end - begin) / 2;
    uint8_t* record = recordOfLink(*middle);
    putInt16(record + NamePieceRecord::kLeftLink, self(self, begin, middle));
    putInt16(record + NamePieceRecord::kRightLink, self(self, middle + 1, end));
    return *middle;
  };
  const std::vector<int>& sorted = order;
  uint8_t* root = recordOfLink(kRootLink);
  putInt16(root + NamePieceRecord::kLeftLink, build(build, sorted.begin(), split));
  putInt16(root + NamePieceRecord::kRightLink, build(build, split, sorted.end()));
  return out;
}

}  // namespace korvel::gedcom
