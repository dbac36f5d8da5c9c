// Packed PAF dates and their display text.
//
// A date is 4 bytes b1..b4 (b1 most significant):
//   year      = b1 * 16 + b2 / 16        (0: no date)
//   month     = (b2 & 15) * 2 + (b3 & 128) / 128   (0: none, 1..12)
//   day       = (b3 & 124) / 4           (0: none)
//   qualifier = b3 & 3                   (0 before, 1 about, 2 none, 3 after)
//   offset    = b4                       (dual year = year + offset; 0 none)
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

// The fields of a packed date, as stored.
struct PafDateFields {
  int year = 0;       // 0 to 4095; 0 means no date
  int month = 0;      // 0 to 31; 0 none, 1 to 12 January to December
  int day = 0;        // 0 to 31; 0 none
  int qualifier = 0;  // 0 before, 1 about, 2 none, 3 after
  int offset = 0;     // 0 to 255; the dual year is year + offset, 0 none
};

// The five fields of a date, none of them checked.
PafDateFields decodePafDate(const uint8_t* bytes);

// The 4 bytes of a date from its fields (month and day 0 for none, offset 0
// for no dual year); each field is cut to its width.
std::array<uint8_t, 4> packPafDate(int year, int month, int day, int qualifier, int dualOffset);

// The display text: qualifier, day, month, year, dual year; empty for year 0
// (no date).  Every year from 1 to 4095 is shown.  A valid date begins with
// a space.
std::string formatPafDate(const uint8_t* bytes);
// The same text appended to `out` (a chart formats two dates per person:
// this spares it the temporary strings).
void appendPafDate(std::string& out, const uint8_t* bytes);

}  // namespace korvel
