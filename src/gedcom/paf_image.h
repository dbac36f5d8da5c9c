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
// The name tree is built balanced over the tree form of each piece (its 17
// stored bytes with trailing filler and accented letters left out, folded to
// capitals: the order of a PAF tree): at the root a key is compared with
// "NAME", so the forms up to and including "NAME" make the left subtree and
// the others the right one; each subtree is rooted at the middle of its
// sorted forms.  Every distinct text is a piece of its own, as PAF keeps
// them: "Smith" and "SMITH" are two pieces, and the name search finds both.
//
// Links are 16-bit numbers, read unsigned: link 0 is the header, link 1 the
// root, and links 2 to 65535 the pieces, so a database holds at most 65,534
// of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gedcom/gedcom_dates.h"

namespace korvel::gedcom {

constexpr int kPieceTextLength = 17;
// Links 2 to 65535 are left for pieces (link 0 is the header, 1 the root).
constexpr int kMaxPieces = 65534;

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

// The texts of the pieces in UTF-8, as the GEDCOM file wrote them (before
// they became code page 437, not cut to 17 characters), by link.
class PieceOriginals {
 public:
  // The text of the next link (links 2, 3, ... in order).
  void add(std::string_view utf8);
  // The text of `link`; empty for links 0 and 1 and a link past the last.
  std::string_view text(int link) const;
  int size() const { return static_cast<int>(ends_.size()); }

 private:
  std::string bytes_;           // the texts one after another
  std::vector<uint32_t> ends_;  // [i]: where the text of link i + 2 ends
};

// The pieces of NAME2.DAT.
class PieceStore {
 public:
  enum class Added { kNew, kExisting };

  // With `keepOriginals`, each piece keeps the UTF-8 text it was made from
  // (originals()), and pieces are told apart by those texts: "Łukasz" and
  // "Lukasz" are two pieces although both are "Lukasz" in code page 437, so
  // that neither takes the other's letters.  Without, the code page 437
  // text alone makes a piece, as the database on disk holds them.
  explicit PieceStore(bool keepOriginals = false) : keepOriginals_(keepOriginals) {}

  // The link of a piece: `text` its code page 437 form (1 to 17 bytes),
  // `original` the UTF-8 text it was made from, storing it on first use;
  // `added` says whether it was new or stored before.  The empty text is
  // link 0.  Throws GedcomError when a piece would be the 65,535th.
  int link(std::string_view text, std::string_view original, Added* added = nullptr);
  int size() const { return static_cast<int>(texts_.size()); }
  const std::string& text(int link) const { return texts_[link - 2]; }
  bool keepsOriginals() const { return keepOriginals_; }
  // The UTF-8 texts (empty unless kept).
  const PieceOriginals& originals() const { return originals_; }
  PieceOriginals takeOriginals() { return std::move(originals_); }

 private:
  bool keepOriginals_;
  std::vector<std::string> texts_;  // [0] is link 2
  // Links by code page 437 text, or by UTF-8 text when the originals are
  // kept.
  std::unordered_map<std::string, int> byText_;
  PieceOriginals originals_;
  friend std::string layOutNames(const PieceStore& pieces);
};

// The files' bytes.  `individuals[r - 1]` is RIN r, `marriages[m - 1]` MRIN m.
std::string layOutIndividuals(const std::vector<PafIndividual>& individuals);
std::string layOutMarriages(const std::vector<PafMarriage>& marriages);
std::string layOutNames(const PieceStore& pieces);

}  // namespace korvel::gedcom
