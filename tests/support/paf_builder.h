// Builds small PAF version 2 databases (INDIV2.DAT, MARR2.DAT, NAME2.DAT)
// for tests and for the database maker tool.
//
// A test describes the people, their marriages and their parents; the
// builder lays out the three files as the program reads them:
//
//   PafBuilder db;
//   const int john = db.person("Smith", "John", "William", 'M')
//                        .born(date(1890, 1, 12), {"Dover", "", "Kent"})
//                        .died(date(1950, 3, 0, Qualifier::kAbout))
//                        .rin();                                  // 1
//   const int mary = db.person("Jones", "Mary", "", 'F').rin();   // 2
//   const int m = db.marriage(john, mary).on(date(1912)).at({"Leeds"}).mrin();  // 1
//   db.parents(db.person("Smith", "Ann", "", 'F'), m);          // RIN 3, child of m
//   db.write(dir.path());                       // indiv2.dat, marr2.dat, name2.dat
//   openPafFiles(h.files, dir.path());          // channels 1, 2, 3, read-only
//
// The pieces of the API:
//   - person(surname, given1, given2, sex) adds an individual and returns a
//     PersonRef: born(), died(), secondDate(), sex(), ownMarriage(),
//     parentsMarriage(), and raw rawLink(), int16At(), byteAt(), dateAt();
//     rin() (or the handle itself, which converts to int) is its RIN.
//   - marriage(husband, wife) returns a MarriageRef: on(), at(), int16At(),
//     byteAt(); mrin() is its MRIN.  parents(child, mrin) links a child.
//   - date(year, month, day, qualifier, dualOffset) packs a date; rawDate()
//     gives the four bytes as they are; kNoDate is the empty field.
//   - piece(text) stores a piece (once) and gives its link; unlinkedPiece()
//     stores one outside the tree; linkOf() finds the link of a stored text.
//   - rootText(), highestRin(), setLinks() change what the layout writes;
//     setByte(), setBytes(), setInt16(), append(), truncate() damage the
//     files after the layout.
//   - build() and bytes() give the files in memory; write() writes them, in
//     lower or upper case names.
//
// What the files hold:
//
// INDIV2.DAT: record 1 is the header, record RIN + 1 the individual with that
//   RIN; RINs are handed out 1, 2, 3, ... in order of person() calls.  The
//   header is 92 blanks with highestRin in bytes 1 to 10 (0-based) as a blank
//   and the decimal digits: highestRin 12 makes the header begin "  12" (a
//   blank at byte 0, a blank at byte 1, the digits from byte 2).  highestRin
//   is the number of individuals unless highestRin() overrides it.  Bytes of
//   an individual that the program does not read are 0.
//
// MARR2.DAT: record 1 is the header, made like the others (the number of
//   marriages from byte 1); record MRIN + 1 is the marriage; MRINs are 1, 2,
//   3, ... in order of marriage() calls.
//
// NAME2.DAT: record 1 is the header: 21 blanks with, in bytes 1 to 20, a blank
//   and the number of records of the file (header and root included), e.g.
//   "  9" followed by blanks.  Its text bytes (2 to 18) therefore begin with
//   the digits, so link 0 reads as a number and gives no piece.  Record 2 is
//   the root of the name tree; its own text ("NAME" unless rootText() says
//   otherwise) takes no part in a search.  Every distinct piece text (names
//   and places alike) is stored once, in order of first use, from record 3 on
//   (link 2, 3, ...), and is linked into the tree as it is added: at the root
//   by comparison with "NAME" (greater goes right, otherwise left), below it
//   by comparison with each record's text; the comparison form of a text is
//   foldToUpper(trimPieceText(text)), what the search uses (the builder keeps
//   its own copy of these rules, so it does not share a fault with the code
//   under test).  A text whose comparison form equals one already in the tree
//   goes to the left of it; the search finds only the first of such texts.
//   Texts are padded with blanks to 17 bytes; to store other filler, put it
//   in the text ("Smith\0").  Individuals and marriages refer to a piece by
//   its link: record number - 1.  Texts that are added in sorted order make a
//   tree as deep as they are many, as in a real file.
//
// Texts are bytes (code page 437 as stored by PAF); an empty text means "no
// piece" and stores link 0.  A text longer than 17 bytes is refused with
// std::length_error, as are more pieces or records than 16-bit numbers reach.
//
// Damaged data: every field can be given a raw value (rawLink(), int16At(),
// byteAt() on a person or marriage), and any byte of any record, headers
// included, can be overwritten after the layout (setByte(), setBytes(),
// setInt16()); files can be extended with garbage (append()) or cut
// (truncate()).  These edits are applied in the order they were made, after
// the regular records have been laid out, each time the files are built.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/files.h"
#include "run/program.h"

namespace korvel::test {

// A packed date as stored: 4 bytes, the first the most significant.
using DateBytes = std::array<uint8_t, 4>;

// Date qualifiers with their stored values.
enum class Qualifier : uint8_t { kBefore = 0, kAbout = 1, kNone = 2, kAfter = 3 };

// Encodes a date field by field: year 0 to 4095 (0: no date), month 0 to 31
// (0: none; 13 to 31 are out of the month table but can be stored), day 0 to
// 31 (0: none), the qualifier, and the dual-year offset 0 to 255 (the second
// year is year + offset).  Values beyond a field's width are cut to it.
// date(1890, 1, 12) is 76 20 B2 00.
DateBytes date(int year, int month = 0, int day = 0, Qualifier qualifier = Qualifier::kNone,
               int dualOffset = 0);
// The four bytes as given, for dates that date() would not produce.
constexpr DateBytes rawDate(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
  return {b1, b2, b3, b4};
}
// The empty field: four zero bytes.
constexpr DateBytes kNoDate = {0, 0, 0, 0};

// Up to three place pieces, e.g. {"Dover", "", "Kent"}; an empty piece is
// link 0.
struct Place {
  Place(std::string first = "", std::string second = "", std::string third = "")
      : piece1(std::move(first)), piece2(std::move(second)), piece3(std::move(third)) {}
  std::string piece1;
  std::string piece2;
  std::string piece3;
};

enum class PafFile { kIndividuals, kMarriages, kNames };

// How the three file names are spelt when written.
enum class NameCase { kLower, kUpper };  // indiv2.dat or INDIV2.DAT

// The three files' bytes.
struct PafDatabase {
  std::string individuals;
  std::string marriages;
  std::string names;
};

class PafBuilder;

// A handle on one individual, for chaining; it stays valid as long as its
// builder lives (it holds the RIN, not the record).
class PersonRef {
 public:
  PersonRef(PafBuilder& builder, int rin) : builder_(&builder), rin_(rin) {}

  int rin() const { return rin_; }
  operator int() const { return rin_; }  // so a handle can be passed as a RIN

  PersonRef& sex(char sex);
  // Birth or death date and place (a missing place stores three 0 links).
  PersonRef& born(const DateBytes& when, const Place& where = {});
  PersonRef& died(const DateBytes& when, const Place& where = {});
  PersonRef& secondDate(const DateBytes& when);
  // Raw MRINs (marriage() and parents() set them for the usual cases).
  PersonRef& ownMarriage(int mrin);
  PersonRef& parentsMarriage(int mrin);
  // Raw field values for damaged data.  `offset` is a 0-based position in the
  // 92-byte record (IndividualRecord::kSurnamePiece, ...); int16At takes
  // -32768 to 65535 and stores it as 16 bits, low byte first.
  PersonRef& int16At(int offset, int value);
  PersonRef& byteAt(int offset, uint8_t value);
  PersonRef& dateAt(int offset, const DateBytes& when);
  // A piece link given as a number instead of a text, e.g.
  // rawLink(IndividualRecord::kSurnamePiece, -5).
  PersonRef& rawLink(int offset, int link) { return int16At(offset, link); }

 private:
  PafBuilder* builder_;
  int rin_;
};

// A handle on one marriage, for chaining.
class MarriageRef {
 public:
  MarriageRef(PafBuilder& builder, int mrin) : builder_(&builder), mrin_(mrin) {}

  int mrin() const { return mrin_; }
  operator int() const { return mrin_; }

  MarriageRef& on(const DateBytes& when);
  MarriageRef& at(const Place& where);
  // Raw fields (MarriageRecord::kHusbandRin, ...), as for PersonRef.
  MarriageRef& int16At(int offset, int value);
  MarriageRef& byteAt(int offset, uint8_t value);

 private:
  PafBuilder* builder_;
  int mrin_;
};

class PafBuilder {
 public:
  static constexpr int kMaxPieceLength = 17;
  // Links and RINs are stored in 16 bits: at most 65534 pieces besides the
  // header and the root (links 2 to 65535), and RINs and MRINs up to 65535
  // (from 32768 on they read as negative numbers when read signed, which is
  // itself a case worth testing).
  static constexpr int kMaxPieces = 65534;
  static constexpr int kMaxRecords = 65535;

  PafBuilder();

  // Adds an individual with the next RIN.  Empty texts store link 0.
  PersonRef person(std::string_view surname = "", std::string_view given1 = "",
                   std::string_view given2 = "", char sex = 'M');
  // The handle of an individual already added.
  PersonRef individual(int rin) { return PersonRef(*this, rin); }
  int individualCount() const { return static_cast<int>(individuals_.size()); }

  // Adds a marriage with the next MRIN.  A RIN of 0 means no husband or no
  // wife.  Each spouse that has no own marriage yet gets this one as its
  // ownMarriage.  Any RIN may be given, also one that does not exist.
  MarriageRef marriage(int husbandRin, int wifeRin);
  MarriageRef marriageOf(int mrin) { return MarriageRef(*this, mrin); }
  int marriageCount() const { return static_cast<int>(marriages_.size()); }
  // Makes `mrin` the marriage of `child`'s parents.
  PafBuilder& parents(int childRin, int mrin);

  // The link of a piece text, adding the piece to NAME2.DAT and the tree on
  // first use; 0 for the empty text.
  int piece(std::string_view text);
  // Adds a piece record that is not linked into the tree (and not reused by
  // piece()); returns its link.
  int unlinkedPiece(std::string_view text);
  // The link of a text added before; -1 when it was never added.
  int linkOf(std::string_view text) const;
  // The number of NAME2.DAT records, header and root included.
  int nameRecordCount() const { return static_cast<int>(names_.size()) + 1; }

  // Stored root text (default "NAME"); it never decides a search.
  PafBuilder& rootText(std::string_view text);
  // Overrides the highestRin written to the INDIV2.DAT header.
  PafBuilder& highestRin(int rin);
  // Sets a NAME2.DAT record's links (record = link + 1), e.g. to make a
  // circle: setLinks(a, b, 0) with b's subtree pointing back at a.
  PafBuilder& setLinks(int link, int left, int right);

  // Raw edits of the built files; `record` counts from 1 (the header), so an
  // individual is record RIN + 1; `offset` is 0-based in the record.  A write
  // beyond the end of the file extends it with zeros.
  PafBuilder& setByte(PafFile file, int record, int offset, uint8_t value);
  PafBuilder& setBytes(PafFile file, int record, int offset, std::string_view bytes);
  PafBuilder& setInt16(PafFile file, int record, int offset, int value);
  // Appends bytes at the end of a file (a partial record, garbage).
  PafBuilder& append(PafFile file, std::string_view bytes);
  // Cuts a file to `length` bytes (no effect when it is shorter).
  PafBuilder& truncate(PafFile file, size_t length);

  // The files' bytes.
  PafDatabase build() const;
  std::string bytes(PafFile file) const;

  // Writes the three files into `directory` (with or without a trailing
  // "/"), replacing them.
  void write(const std::string& directory, NameCase nameCase = NameCase::kLower) const;
  // The file name as written: "indiv2.dat" or "INDIV2.DAT" and so on.
  static std::string fileName(PafFile file, NameCase nameCase = NameCase::kLower);

 private:
  friend class PersonRef;
  friend class MarriageRef;
  using IndividualBytes = std::array<uint8_t, kIndividualRecordLength>;
  using MarriageBytes = std::array<uint8_t, kMarriageRecordLength>;
  using PieceBytes = std::array<uint8_t, kNamePieceRecordLength>;

  struct Edit {
    enum Kind { kWrite, kAppend, kTruncate } kind;
    PafFile file;
    size_t position;  // kWrite: byte offset in the file; kTruncate: length
    std::string bytes;
  };

  IndividualBytes& individualBytes(int rin);
  MarriageBytes& marriageBytes(int mrin);
  int addPieceRecord(std::string_view text);
  void insertIntoTree(int link);
  void storePlace(uint8_t* record, int firstOffset, const Place& where);
  std::string layOut(PafFile file) const;

  std::vector<IndividualBytes> individuals_;       // [0] is RIN 1
  std::vector<MarriageBytes> marriages_;           // [0] is MRIN 1
  std::vector<PieceBytes> names_;                  // [0] is the root, link 1
  std::vector<std::string> keys_;                  // comparison form, parallel to names_
  std::map<std::string, int, std::less<>> links_;  // text -> link

  // The tree's records in their in-order sequence, for inserting in
  // logarithmic time: ordered by comparison form, and among equal forms the
  // later (larger link) first, since a later text goes to the left.
  struct TreeOrder {
    bool operator()(const std::pair<std::string, int>& a,
                    const std::pair<std::string, int>& b) const;
  };
  std::set<std::pair<std::string, int>, TreeOrder> inOrder_;
  // Set once setLinks() has changed links: from then on a piece is inserted
  // by walking the links as they are.
  bool linksEdited_ = false;
  int highestRin_ = -1;  // -1: the number of individuals
  std::vector<Edit> edits_;
};

// Opens the three files of `directory` read-only on their channels (1, 2, 3)
// with their record lengths, as the charts and the lookup do; the names are
// matched ignoring case.
void openPafFiles(Files& files, const std::string& directory);

}  // namespace korvel::test
