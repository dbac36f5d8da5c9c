// Name pieces: the texts of NAME2.DAT records, their comparison form, and
// the search tree that the records form.
//
// The records form a binary search tree rooted at record 2, ordered by their
// folded text; at the root a key is compared with the fixed text "NAME"
// instead of the root's own text.  Texts compare on unsigned character
// codes, the shorter first when one begins the other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "flow/program.h"

namespace korvel {

// Removes filler from the end: while longer than one character and the last
// character is below 33 or above 127, drop it.  Never shorter than one
// character.
std::string trimPieceText(std::string_view text);

// Every character above "Z" (90) lowered by 32 codes.
std::string foldToUpper(std::string_view text);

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

// Searches the name tree (channel 3) for a piece whose folded, trimmed text
// equals `key` (already folded by the caller).  Yields the record number of
// that piece (link + 1), or nothing.  The number of records visited is
// bounded, so a tree whose links run in a circle ends the search.
std::optional<int> findNamePiece(Program& p, std::string_view key);

}  // namespace korvel
