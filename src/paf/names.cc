#include "paf/names.h"

#include <algorithm>
#include <utility>

#include "console/console.h"
#include "run/steps.h"
#include "paf/records.h"

namespace korvel {
namespace {

// The text that a key is compared with at the root, in place of the root's
// own text.
constexpr std::string_view kRootKey = "NAME";

// Record 2, the root of the tree, is designated by link 1.
constexpr int kRootLink = 1;

// Links other than 0 reach at most 65535 distinct records.  A search that
// visits more records than that has met one of them twice, and since each
// step depends only on the record and the key, it would go round that
// circle for ever; so the bound cuts off no search that could still succeed.
constexpr int kMaxVisits = 65535;

// The first record that holds a piece (after the header and the root), and
// the last one that a 16-bit link designates.
constexpr int64_t kFirstPieceRecord = 3;
constexpr int64_t kLastLinkedRecord = 65536;

// The code page 437 accented letters that have both cases: small, capital.
constexpr std::pair<uint8_t, uint8_t> kAccentedCases[] = {
    {0x81, 0x9A},  // u-umlaut
    {0x82, 0x90},  // e-acute
    {0x84, 0x8E},  // a-umlaut
    {0x86, 0x8F},  // a-ring
    {0x87, 0x80},  // c-cedilla
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o-umlaut
    {0xA4, 0xA5},  // n-tilde
};

// Filler that a stored text may carry at its end: blanks, control bytes and
// code 255 (a blank too on the PC).
bool isFiller(uint8_t code) { return code < 33 || code == 255; }

// The trailing characters that the tree's order leaves out: filler and every
// code above 127.
bool isOutsideTreeOrder(uint8_t code) { return code < 33 || code > 127; }

// Drops trailing characters for which `drop` holds, never below one
// character.
template <typename Drop>
std::string_view dropTrailing(std::string_view text, Drop drop) {
  while (text.size() > 1 && drop(static_cast<uint8_t>(text.back()))) text.remove_suffix(1);
  return text;
}

// Whether two codes are the two cases of one letter: "a" to "z" with "A"
// to "Z", or one of the accented pairs.
bool otherCaseMatches(uint8_t a, uint8_t b) {
  const auto small = static_cast<uint8_t>(a | 0x20);
  if ((a ^ b) == 0x20 && small >= 'a' && small <= 'z') return true;
  return a >= 0x80 && otherCaseOf(a) == b;
}

}  // namespace

std::string trimPieceText(std::string_view text) {
  return std::string(dropTrailing(text, isFiller));
}

void makeCapitals(std::string& text) {
  for (char& c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (code >= 'a' && code <= 'z') {
      c = static_cast<char>(code - 32);
      continue;
    }
    if (code < 0x80) continue;
    for (const auto& [small, capital] : kAccentedCases) {
      if (code == small) c = static_cast<char>(capital);
    }
  }
}

std::string capitalsOf(std::string_view text) {
  std::string capitals(text);
  makeCapitals(capitals);
  return capitals;
}

uint8_t otherCaseOf(uint8_t code) {
  for (const auto& [small, capital] : kAccentedCases) {
    if (code == small) return capital;
    if (code == capital) return small;
  }
  return 0;
}

std::string treeOrderForm(std::string_view text) {
  return foldToUpper(dropTrailing(text, isOutsideTreeOrder));
}

bool namesPiece(std::string_view typed, std::string_view piece) {
  if (typed.size() != piece.size()) return false;
  for (size_t i = 0; i < typed.size(); ++i) {
    const auto a = static_cast<uint8_t>(typed[i]);
    const auto b = static_cast<uint8_t>(piece[i]);
    if (a != b && !otherCaseMatches(a, b)) return false;
  }
  return true;
}

void PieceSet::add(int record) {
  if (record < 0) return;
  const auto at = static_cast<size_t>(record) >> 6;
  if (at >= bits_.size()) bits_.resize(at + 1, 0);
  const uint64_t bit = uint64_t{1} << (record & 63);
  if ((bits_[at] & bit) == 0) ++count_;
  bits_[at] |= bit;
}

namespace {
// The stored text without its trailing filler, as a view of it.
std::string_view trimmedPieceText(std::string_view text) { return dropTrailing(text, isFiller); }
}  // namespace

std::string foldToUpper(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    const auto code = static_cast<uint8_t>(c);
    if (code > 'Z') c = static_cast<char>(code - 32);
  }
  return folded;
}

int compareTexts(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<uint8_t>(a[i]);
    const auto cb = static_cast<uint8_t>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string readNamePiece(Program& p, int link) {
  std::string text;
  appendNamePiece(p, link, text);
  return text;
}

bool appendNamePiece(Program& p, int link, std::string& out) {
  // A negative link designates no record; damaged data must not end the run.
  if (link < 0) return false;
  p.step(step::kPieceRead);
  // A record wholly past the end of the file would read as zero bytes and
  // trim to a single 0 byte: it is no piece, rather than a 0 byte in a
  // report.  (A piece that is stored so is shown as stored.)
  if (static_cast<int64_t>(link) * kNamePieceRecordLength >= p.files.length(kNamesChannel)) {
    return false;
  }
  const NamePieceRecord record = readPiece(p, link);
  p.step(step::kPieceNumber);
  // The header (link 0) holds the record count here, so it gives no piece.
  // Only a text that begins (after blanks) with a digit, a sign or a point
  // can read as a number; names and places are passed without parsing.
  const std::string_view stored = record.pieceText();
  const size_t first = stored.find_first_not_of(' ');
  const char lead = first == std::string_view::npos ? ' ' : stored[first];
  if (((lead >= '0' && lead <= '9') || lead == '+' || lead == '-' || lead == '.') &&
      readNumberText(stored) > 0) {
    return false;
  }
  p.step(step::kPieceTrim);
  out += trimmedPieceText(stored);
  p.step(step::kPieceDone);
  return true;
}

std::optional<int> findNamePiece(Program& p, std::string_view key) {
  p.step(step::kTreeRoot);
  const NamePieceRecord root = readPiece(p, kRootLink);
  int link = compareTexts(key, kRootKey) > 0 ? root.rightLink() : root.leftLink();
  for (int visits = 0; link != 0 && visits < kMaxVisits; ++visits) {
    p.step(step::kTreeRecord);
    const NamePieceRecord record = readPiece(p, link);
    p.step(step::kTreeCompare);
    const int order = compareTexts(key, treeOrderForm(record.pieceText()));
    if (order == 0) return link + 1;
    link = order > 0 ? record.rightLink() : record.leftLink();
  }
  return std::nullopt;
}

std::vector<PieceSet> findNamedPieces(Program& p, const std::vector<std::string>& typed) {
  std::vector<PieceSet> found(typed.size());
  // No stored text is longer than its record's; an empty one names nothing.
  std::vector<size_t> wanted;
  for (size_t i = 0; i < typed.size(); ++i) {
    if (!typed[i].empty() && typed[i].size() <= NamePieceRecord::kPieceTextLength) {
      wanted.push_back(i);
    }
  }
  p.step(step::kTreeRoot);
  if (wanted.empty()) return found;
  const int64_t length = p.files.length(kNamesChannel);
  // A partial record at the end is read like any other.
  const int64_t records =
      std::min((length + kNamePieceRecordLength - 1) / kNamePieceRecordLength, kLastLinkedRecord);
  for (int64_t record = kFirstPieceRecord; record <= records; ++record) {
    p.step(step::kTreeRecord);
    const NamePieceRecord piece = readPiece(p, static_cast<double>(record - 1));
    p.step(step::kTreeCompare);
    const std::string_view text = trimmedPieceText(piece.pieceText());
    for (const size_t i : wanted) {
      if (namesPiece(typed[i], text)) found[i].add(static_cast<int>(record));
    }
  }
  return found;
}

}  // namespace korvel
