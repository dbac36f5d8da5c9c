// Name pieces: the texts of NAME2.DAT records, their comparison form, and
// the search tree that the records form.
//
// The records form a binary search tree rooted at record 2, ordered by their
// tree form (treeOrderForm); at the root a key is compared with the fixed
// text "NAME" instead of the root's own text.  Texts compare on unsigned
// character codes, the shorter first when one begins the other.
//
// Texts are code page 437.  Two case rules serve two purposes: foldToUpper
// is the comparison form by which stored trees are ordered (it shifts every
// code above "Z"), and capitalsOf is how a surname is shown in capitals (it
// changes letters only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/program.h"

namespace korvel {

// Removes filler from the end: while longer than one character and the last
// character is below 33 or is 255, drop it.  Never shorter than one
// character.  Accented letters (128 to 254) are part of the text and stay.
std::string trimPieceText(std::string_view text);

// Every character above "Z" (90) lowered by 32 codes: the comparison form of
// the name tree.
std::string foldToUpper(std::string_view text);

// The text in capitals as a surname is shown: "a" to "z" become "A" to "Z",
// and the code page 437 small letters that have a capital there get it
// (\x81 u-umlaut, \x82 e-acute, \x84 a-umlaut, \x86 a-ring, \x87 c-cedilla,
// \x91 ae, \x94 o-umlaut, \xA4 n-tilde); every other byte stays.
std::string capitalsOf(std::string_view text);
// capitalsOf in place.
void makeCapitals(std::string& text);

// The code page 437 letter of the other case of an accented letter (both
// cases of the eight pairs above), or 0 for any other byte.
uint8_t otherCaseOf(uint8_t code);

// The form by which a stored tree is ordered and searched: trailing filler
// and trailing codes above 127 left out (never shorter than one character),
// then foldToUpper.
std::string treeOrderForm(std::string_view text);

// Compares two texts on unsigned codes; negative, 0 or positive.
int compareTexts(std::string_view a, std::string_view b);

// The text of the piece with link `link` (record link + 1 of channel 3): the
// empty text when its text reads as a number above 0 (so link 0, the header,
// gives no piece), when the link is negative (no stored link is: links are
// read unsigned, 0 to 65535) or when the record lies past the end of the
// file; otherwise trimPieceText of the 17 text bytes.
std::string readNamePiece(Program& p, int link);
// The same text appended to `out`; returns false (and appends nothing) when
// there is no piece.  For the charts, which read nine pieces per person.
bool appendNamePiece(Program& p, int link, std::string& out);

// Searches the name tree (channel 3) for a piece whose tree form equals
// `key` (already folded by the caller), one record per level, stopping at
// the first equal text.  Yields the record number of that piece (link + 1),
// or nothing.  The number of records visited is bounded, so a tree whose
// links run in a circle ends the search.
std::optional<int> findNamePiece(Program& p, std::string_view key);

// Whether `typed` names the stored piece text `piece` (trimmed): the same
// length, and at each position the same character or the other case of the
// same letter: "a" to "z" and "A" to "Z", and the code page 437 pairs
// \x81/\x9A u-umlaut, \x82/\x90 e-acute, \x84/\x8E a-umlaut, \x86/\x8F a-ring,
// \x87/\x80 c-cedilla, \x91/\x92 ae, \x94/\x99 o-umlaut, \xA4/\xA5 n-tilde.
// "MÜLLER", "müller" and "Müller" all name "Müller"; "DUPR" does not name
// "Dupré", and no other character stands for another ("?" is not "_").
bool namesPiece(std::string_view typed, std::string_view piece);

// The NAME2.DAT record numbers of a set of pieces (2 to 65536: what a
// 16-bit link designates).
class PieceSet {
 public:
  void add(int record);
  bool contains(int record) const {
    const auto at = static_cast<size_t>(record) >> 6;
    return record >= 0 && at < bits_.size() && (bits_[at] >> (record & 63) & 1) != 0;
  }
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }

 private:
  std::vector<uint64_t> bits_;
  int count_ = 0;
};

// Every piece of NAME2.DAT (channel 3) that a typed text names (namesPiece),
// for each text of `typed` (code page 437; an empty text names nothing):
// found[i] for typed[i].  PAF keeps each distinct text as a piece of its
// own, so one name may stand in several pieces ("Müller" and "MÜLLER"), on
// any branch of the tree, or outside it in a damaged file; so the records
// are read in one pass over the file, from record 3 (after the header and
// the root, whose text takes no part in a search) up to the last record
// that a link can designate.  The cost is that one pass whatever is typed,
// and no link is followed, so a tree whose links run in a circle costs no
// more.
std::vector<PieceSet> findNamedPieces(Program& p, const std::vector<std::string>& typed);

}  // namespace korvel
