// A new PAF 2 database laid out in memory: INDIV2.DAT, MARR2.DAT and
// NAME2.DAT as the record readers of the charts read them.
//
//   INDIV2.DAT  record 1 a header of blanks with highestRin from byte 1 as
//               " <digits>"; record RIN + 1 the individual (bytes that the
//               program does not read are 0; a RIN that nobody has is an
//               all-zero record).
//   MARR2.DAT   record 1 a header of blanks with the number of marriages in
//               the same form; record MRIN + 1 the marriage.
//   NAME2.DAT   record 1 a header of blanks with the number of records
//               (header and root included) from byte 1, so that its text
//               bytes read as a positive number and link 0 gives no piece;
//               record 2 the root of the name tree, with the text "NAME";
//               from record 3 on (links 2, 3, ...) every distinct piece once,
//               in order of first use.
//
// The name tree is built balanced over the comparison form of each piece
// (its 17 stored bytes trimmed and folded to capitals, as the search reads
// them): at the root a key is compared with "NAME", so the forms up to and
// including "NAME" make the left subtree and the others the right one; each
// subtree is rooted at the middle of its sorted forms.  Two texts with the
// same form could not both be found, so a text whose form is already stored
// ("SMITH" after "Smith") shares that piece.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gedcom/gedcom_dates.h"

namespace korvel::gedcom {

constexpr int kPieceTextLength = 17;
// Links are 16-bit signed: links 2 to 32767 are left for pieces.
constexpr int kMaxPieces = 32766;

struct PafIndividual {
  int surnamePiece = 0;
  int givenPiece1 = 0;
  int givenPiece2 = 0;
  uint8_t sex = 0;
  PafDateBytes birthDate{};
  int birthPlace[3] = {0, 0, 0};
  PafDateBytes deathDate{};
  int deathPlace[3] = {0, 0, 0};
  int ownMarriage = 0;
  int parentsMarriage = 0;
};

struct PafMarriage {
  int husbandRin = 0;
  int wifeRin = 0;
  PafDateBytes marriageDate{};
  int marriagePlace[3] = {0, 0, 0};
};

// The pieces of NAME2.DAT.
class PieceStore {
 public:
  enum class Added { kNew, kExisting, kSameForm };

  // The link of a piece text (code page 437, 1 to 17 bytes), storing it on
  // first use; `added` says whether it was new, stored before, or stored
  // before in another spelling of the same form.  The empty text is link 0.
  // Throws GedcomError when a piece would be the 32,767th.
  int link(std::string_view text, Added* added = nullptr);
  int size() const { return static_cast<int>(texts_.size()); }
  const std::string& text(int link) const { return texts_[link - 2]; }

 private:
  std::vector<std::string> texts_;  // [0] is link 2
  std::vector<std::string> forms_;
  std::unordered_map<std::string, int> byText_;
  std::unordered_map<std::string, int> byForm_;
  friend std::string layOutNames(const PieceStore& pieces);
};

// The files' bytes.  `individuals[r - 1]` is RIN r, `marriages[m - 1]` MRIN m.
std::string layOutIndividuals(const std::vector<PafIndividual>& individuals);
std::string layOutMarriages(const std::vector<PafMarriage>& marriages);
std::string layOutNames(const PieceStore& pieces);

}  // namespace korvel::gedcom
