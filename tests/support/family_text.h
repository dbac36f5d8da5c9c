// Reads a family written as plain text and lays it out as a PAF database
// through the PafBuilder.  The database maker tool and the sample's test use
// it; the sample family in sample/family.txt is written in this form.
//
// The text is UTF-8, one statement a line; "#" starts a comment line and
// blank lines are ignored.  Leading blanks only make the text readable.
//
//   person KEY SEX SURNAME / GIVEN1 / GIVEN2
//     born DATE [in PLACE]
//     died DATE [in PLACE]
//   marriage HUSBAND + WIFE
//     married DATE [in PLACE]
//     children KEY KEY ...
//
// - KEY is any word without blanks, unique among persons; SEX is one
//   character (M or F, anything else is stored as it is).  The names after
//   the sex are split at "/": "Smith / John" has no second given name,
//   "/ John" no surname.  A piece keeps its inner blanks.
// - born, died, married and children belong to the person or marriage above
//   them.  HUSBAND or WIFE "-" means none.  A person is the child of one
//   marriage at most.
// - DATE: [Bef|Abt|Aft] [[DAY] MONTH] YEAR[/YEAR2], e.g. "12 Jan 1890",
//   "Abt 1850", "Mar 1750/51" (1750/1751), "Bef 3 Feb 1699/1700"; MONTH is
//   the three-letter English name; "-" or nothing is no date
//   ("born in Dover").
// - PLACE: up to three pieces separated by commas, any of them empty:
//   "Dover, , Kent" or ", Kent, England".
//
// Persons get RINs 1, 2, 3, ... in the order they are written, marriages
// MRINs in theirs, whatever the order of the statements; each spouse's own
// marriage is the first marriage it appears in.  Texts are stored in code
// page 437; a character that has no code there, or a piece longer than 17
// bytes once converted, is an error.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/paf_builder.h"

namespace korvel::test {

// A statement that cannot be read; what() begins with "line N: ".
class FamilyTextError : public std::runtime_error {
 public:
  FamilyTextError(int line, const std::string& message);
  int line() const { return line_; }

 private:
  int line_;
};

// The database described by `text`.
PafBuilder buildFamily(std::string_view text);

// One DATE as above (without the "in" part); nothing when it is not a date.
// "-" and the empty text give kNoDate.
std::optional<DateBytes> parseFamilyDate(std::string_view text);

}  // namespace korvel::test
