// The records of a PAF version 2 database, as far as the program reads them.
//
// All three files are sequences of fixed-length records; record 1 of each is
// a header.  A number stored in a record (a RIN, an MRIN, a piece link)
// designates record number + 1, so a stored 0 points at the header and
// means none.  Numbers are 16 bits, low byte first.  Piece links, MRINs and
// spouse RINs are unsigned (0 to 65535): a database of more than 32,767
// individuals, marriages or pieces refers to its later records with numbers
// of 32,768 and up, which a signed reading would turn negative.
//
// INDIV2.DAT, 92 bytes per individual (0-based offsets):
//    0  2  surnamePiece      piece link of the surname
//    2  2  givenPiece1       piece link of the first given name
//    4  2  givenPiece2       piece link of the second given name
//   10  1  sex               "M" or "F"
//   11  4  birthDate         packed date
//   15  6  birthPlace1..3    piece links of the birth place
//   23  4  secondDate        packed date (never shown)
//   35  4  deathDate         packed date
//   39  6  deathPlace1..3    piece links of the death place
//   76  2  ownMarriage       MRIN of the individual's own marriage, 0 none
//   78  2  parentsMarriage   MRIN of the parents' marriage, 0 none
// Header record 1: bytes 1 to 10 hold highestRin as decimal digits.
//
// MARR2.DAT, 28 bytes per marriage:
//    0  2  husbandRin        unsigned, 0 none
//    2  2  wifeRin           unsigned, 0 none
//    6  4  marriageDate      packed date
//   10  6  marriagePlace1..3 piece links of the marriage place
//
// NAME2.DAT, 21 bytes per name or place piece:
//    0  2  leftLink          subtree of texts that sort below
//    2 17  pieceText         the text, padded on the right
//   19  2  rightLink         subtree of texts that sort above
// Header record 1: bytes 1 to 20 hold a record count as decimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "run/program.h"

namespace korvel {

inline int16_t decodeInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline uint16_t decodeUint16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The record number that a stored number designates.
inline double recordOf(double stored) { return stored + 1; }

class IndividualRecord {
 public:
  static constexpr int kSurnamePiece = 0;
  static constexpr int kGivenPiece1 = 2;
  static constexpr int kGivenPiece2 = 4;
  static constexpr int kSex = 10;
  static constexpr int kBirthDate = 11;
  static constexpr int kBirthPlace1 = 15;
  static constexpr int kSecondDate = 23;
  static constexpr int kDeathDate = 35;
  static constexpr int kDeathPlace1 = 39;
  static constexpr int kOwnMarriage = 76;
  static constexpr int kParentsMarriage = 78;

  explicit IndividualRecord(const uint8_t* bytes) : b_(bytes) {}
  const uint8_t* bytes() const { return b_; }

  uint16_t surnamePiece() const { return decodeUint16(b_ + kSurnamePiece); }
  uint16_t givenPiece1() const { return decodeUint16(b_ + kGivenPiece1); }
  uint16_t givenPiece2() const { return decodeUint16(b_ + kGivenPiece2); }
  uint8_t sex() const { return b_[kSex]; }
  const uint8_t* birthDate() const { return b_ + kBirthDate; }
  // i = 1, 2, 3
  uint16_t birthPlace(int i) const { return decodeUint16(b_ + kBirthPlace1 + 2 * (i - 1)); }
  const uint8_t* secondDate() const { return b_ + kSecondDate; }
  const uint8_t* deathDate() const { return b_ + kDeathDate; }
  uint16_t deathPlace(int i) const { return decodeUint16(b_ + kDeathPlace1 + 2 * (i - 1)); }
  uint16_t ownMarriage() const { return decodeUint16(b_ + kOwnMarriage); }
  uint16_t parentsMarriage() const { return decodeUint16(b_ + kParentsMarriage); }

 private:
  const uint8_t* b_;
};

class MarriageRecord {
 public:
  static constexpr int kHusbandRin = 0;
  static constexpr int kWifeRin = 2;
  static constexpr int kMarriageDate = 6;
  static constexpr int kMarriagePlace1 = 10;

  explicit MarriageRecord(const uint8_t* bytes) : b_(bytes) {}
  // RINs reach 65535: the spouse links are unsigned (0 = none).
  uint16_t husbandRin() const { return decodeUint16(b_ + kHusbandRin); }
  uint16_t wifeRin() const { return decodeUint16(b_ + kWifeRin); }
  const uint8_t* marriageDate() const { return b_ + kMarriageDate; }
  uint16_t marriagePlace(int i) const { return decodeUint16(b_ + kMarriagePlace1 + 2 * (i - 1)); }

 private:
  const uint8_t* b_;
};

// The partner of individual `rin` in `marriage`: of the two RINs it holds,
// the one that is not `rin`, whatever the sex bytes say (0 when the other is
// none, or is `rin` too).  Nothing when the marriage names `rin` as neither
// husband nor wife; the caller then decides by the sex byte.
inline std::optional<uint16_t> partnerIn(const MarriageRecord& marriage, double rin) {
  const uint16_t husband = marriage.husbandRin();
  const uint16_t wife = marriage.wifeRin();
  if (husband == rin) return wife == rin ? 0 : wife;
  if (wife == rin) return husband;
  return std::nullopt;
}

class NamePieceRecord {
 public:
  static constexpr int kLeftLink = 0;
  static constexpr int kPieceText = 2;
  static constexpr int kPieceTextLength = 17;
  static constexpr int kRightLink = kPieceText + kPieceTextLength;

  explicit NamePieceRecord(const uint8_t* bytes) : b_(bytes) {}
  uint16_t leftLink() const { return decodeUint16(b_ + kLeftLink); }
  uint16_t rightLink() const { return decodeUint16(b_ + kRightLink); }
  std::string_view pieceText() const {
    return {reinterpret_cast<const char*>(b_ + kPieceText), kPieceTextLength};
  }

 private:
  const uint8_t* b_;
};

// Record reads on the fixed channels (the files must be open there).
// Individual with RIN `rin`: record rin + 1 of channel 1.
IndividualRecord readIndividual(Program& p, double rin);
// Marriage with MRIN `mrin`: record mrin + 1 of channel 2.
MarriageRecord readMarriage(Program& p, double mrin);
// Name piece with link `link`: record link + 1 of channel 3.
NamePieceRecord readPiece(Program& p, double link);

// highestRin from header record 1 of INDIV2.DAT: bytes 1 to 10 read as a
// number (0 when they hold no digits).
double highestRinOf(const uint8_t* header);

}  // namespace korvel
