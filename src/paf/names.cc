#include "paf/names.h"

#include <algorithm>
#include <utility>
#include <vector>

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

// Positive links reach at most 32767 distinct records.  A search that visits
// more records than that has met one of them twice, and since each step
// depends only on the record and the key, it would go round that circle for
// ever; so the bound cuts off no search that could still succeed.
constexpr int kMaxVisits = 32767;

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

uint8_t foldCode(uint8_t code) { return code > 'Z' ? static_cast<uint8_t>(code - 32) : code; }

// The tree forms of every case variant of the accented letters in `typed`
// (those that the tree form keeps), the text's own form among them, each
// once.
std::vector<std::string> caseVariantForms(std::string_view typed) {
  const std::string_view kept = dropTrailing(typed, isOutsideTreeOrder);
  std::vector<std::string> variants{std::string(kept)};
  for (size_t i = 0; i < kept.size(); ++i) {
    const uint8_t other = otherCaseOf(static_cast<uint8_t>(kept[i]));
    if (other == 0) continue;
    const size_t count = variants.size();
    for (size_t v = 0; v < count; ++v) {
      std::string variant = variants[v];
      variant[i] = static_cast<char>(other);
      variants.push_back(std::move(variant));
    }
  }
  for (std::string& variant : variants) variant = foldToUpper(variant);
  std::sort(variants.begin(), variants.end());
  variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
  return variants;
}

// One branch still to walk: a link and the keys that lead into it.
struct Branch {
  int link;
  std::vector<std::string> keys;
};

// Walks the tree with every key of `keys` at once, each by the tree's own
// order, and yields the first piece met whose tree form equals a key and
// which `typed` names.  A key equal to a form that `typed` does not name
// goes on down both branches.  Left branches are walked before right ones.
std::optional<int> walkWithKeys(Program& p, std::string_view typed,
                                std::vector<std::string> keys) {
  p.step(step::kTreeRoot);
  const NamePieceRecord root = readPiece(p, kRootLink);
  Branch left{root.leftLink(), {}};
  Branch right{root.rightLink(), {}};
  for (std::string& key : keys) {
    (compareTexts(key, kRootKey) > 0 ? right : left).keys.push_back(std::move(key));
  }
  std::vector<Branch> pending;
  pending.push_back(std::move(right));
  pending.push_back(std::move(left));
  // In a sound tree every record is reached by one path only; a record met
  // again comes from links that run in a circle.
  std::vector<bool> visited(static_cast<size_t>(kMaxVisits) + 1, false);
  while (!pending.empty()) {
    Branch branch = std::move(pending.back());
    pending.pop_back();
    if (branch.link <= 0 || branch.keys.empty() || visited[static_cast<size_t>(branch.link)]) {
      continue;
    }
    visited[static_cast<size_t>(branch.link)] = true;
    p.step(step::kTreeRecord);
    const NamePieceRecord record = readPiece(p, branch.link);
    // The record is a view of the channel's buffer: take what is needed now.
    const std::string stored(record.pieceText());
    Branch below{record.leftLink(), {}};
    Branch above{record.rightLink(), {}};
    p.step(step::kTreeCompare);
    const std::string form = treeOrderForm(stored);
    for (std::string& key : branch.keys) {
      const int order = compareTexts(key, form);
      if (order == 0) {
        if (namesPiece(typed, trimPieceText(stored))) return branch.link + 1;
        above.keys.push_back(key);
      }
      (order > 0 ? above : below).keys.push_back(std::move(key));
    }
    pending.push_back(std::move(above));
    pending.push_back(std::move(below));
  }
  return std::nullopt;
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
    if (foldCode(a) != foldCode(b) && otherCaseOf(a) != b) return false;
  }
  return true;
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
  for (int visits = 0; link > 0 && visits < kMaxVisits; ++visits) {
    p.step(step::kTreeRecord);
    const NamePieceRecord record = readPiece(p, link);
    p.step(step::kTreeCompare);
    const int order = compareTexts(key, treeOrderForm(record.pieceText()));
    if (order == 0) return link + 1;
    link = order > 0 ? record.rightLink() : record.leftLink();
  }
  return std::nullopt;
}

std::optional<int> findTypedName(Program& p, std::string_view typed) {
  // No stored piece is longer than its record's text; such a text is walked
  // as typed and found nowhere.
  if (typed.size() > static_cast<size_t>(NamePieceRecord::kPieceTextLength)) {
    return findNamePiece(p, foldToUpper(typed));
  }
  if (const std::optional<int> found = walkWithKeys(p, typed, {treeOrderForm(typed)})) {
    return found;
  }
  std::vector<std::string> variants = caseVariantForms(typed);
  if (variants.size() < 2) return std::nullopt;
  return walkWithKeys(p, typed, std::move(variants));
}

}  // namespace korvel
