// GEDCOM dates as PAF 2 stores them.
//
// PAF 2 keeps a date in 4 bytes: a year 1 to 4095, an optional month and
// day, a qualifier (before, about, none, after) and a dual year as an offset
// of 1 to 255 from the year.  GEDCOM's forms map onto it so:
//   "12 JAN 1890"              the date as written
//   "ABT 1850", "EST", "CAL"   about
//   "BEF ..." / "AFT ..."      before / after
//   "INT 1850 (a phrase)"      the date, without the phrase
//   "MAR 1740/41"              year 1740 with the dual year 1741 (only
//                              the next year is a dual year: "1647/16"
//                              keeps 1647 and says so)
//   "(Abt 1056/1060)"          the export's own phrase for a stored dual
//                              year further on than the next: as stored
//   "@#DGREGORIAN@ ..."        the date; "@#DJULIAN@ ..." the date as
//                              written, the calendar not held
// Ranges and periods (BET .. AND .., FROM .. TO ..), phrases "(...)", other
// calendars, years above 4095 and anything else a PAF 2 date cannot hold
// keep no date and say why.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "paf/dates.h"

namespace korvel::gedcom {

using PafDateBytes = std::array<uint8_t, 4>;

enum class DateLoss {
  kNone,         // held as written (or no date at all)
  kRange,        // BET .. AND .., FROM .. TO ..: not kept
  kText,         // a phrase or words that are no date: not kept
  kYearRange,    // a year above 4095, year 0 or B.C.: not kept
  kCalendar,     // a Hebrew or French republican date: not kept
  kJulian,       // a Julian date: kept as written, the calendar not held
  kNotDualYear,  // "1647/16": a second year that is not the next: the first kept
};

struct ConvertedDate {
  PafDateBytes bytes{};  // all zero: no date
  DateLoss loss = DateLoss::kNone;
};

// Qualifier values as stored.
constexpr int kQualifierBefore = 0;
constexpr int kQualifierAbout = 1;
constexpr int kQualifierNone = 2;
constexpr int kQualifierAfter = 3;

// The PAF 2 form of a GEDCOM DATE value.  The empty value is no date and no
// loss.
ConvertedDate convertGedcomDate(std::string_view value);

}  // namespace korvel::gedcom
