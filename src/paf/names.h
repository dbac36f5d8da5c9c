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
// gives no piece) or when the link is negative; otherwise trimPieceText of
// the 17 text bytes.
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
// length, and at each position the same character under foldToUpper or the
// two cases of one accented letter.  "MÜLLER", "müller" and "Müller" all
// name "Müller"; "DUPR" does not name "Dupré".
bool namesPiece(std::string_view typed, std::string_view piece);

// Finds the piece that a name typed by the user names (namesPiece), whatever
// the case of its letters, accented ones included.  The tree is walked by
// its own order: the typed text's tree form leads the way, and when the text
// holds accented letters, the tree forms of their other cases lead as well
// (they may lie on other branches).  A text whose tree form matches a stored
// one that it does not name (a stored "Dupré" for a typed "Dupr") goes on
// down both branches, where equal forms lie.  The first walk is that of the
// text as typed, so a piece stored in exactly that form is the one found.
// Every record is read at most once per walk, so circles end the search.
std::optional<int> findTypedName(Program& p, std::string_view typed);

}  // namespace korvel
