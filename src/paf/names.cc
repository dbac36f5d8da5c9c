#include "paf/names.h"

#include "console/console.h"
#include "flow/steps.h"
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

}  // namespace

namespace {
std::string_view trimmedPieceText(std::string_view text) {
  while (text.size() > 1) {
    const auto last = static_cast<uint8_t>(text.back());
    if (last >= 33 && last <= 127) break;
    text.remove_suffix(1);
  }
  return text;
}
}  // namespace

std::string trimPieceText(std::string_view text) { return std::string(trimmedPieceText(text)); }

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
    const int order = compareTexts(key, foldToUpper(trimPieceText(record.pieceText())));
    if (order == 0) return link + 1;
    link = order > 0 ? record.rightLink() : record.leftLink();
  }
  return std::nullopt;
}

}  // namespace korvel
