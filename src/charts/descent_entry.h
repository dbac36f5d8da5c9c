// One person's entry in the descent-line chart: the name line, the birth
// and death lines and, for a spouse, the marriage line.  Each line is built
// twice: a screen form (an empty line before the entry, the line person's
// name in bright white, places from screen column 38) and a file-and-printer
// form (its own leading blanks, places after padding to 38 characters, an
// empty line after the entry).
#pragma once

#include <string>

#include "run/program.h"
#include "paf/person.h"

namespace korvel {

// The marriage of the line person just printed, shown in the entry of the
// spouse that follows.
struct MarriageTexts {
  std::string dateText;
  std::string placePieces[3];
};

// Where an entry stands in the chart.
struct DescentEntry {
  double rin = 0;
  bool spouseEntry = false;
  int generationCount = 1;  // shown before a line person
  int entryIndent = 8;      // screen column of the detail lines
};

// "given1 given2 SURNAME", joined by single blanks even where a given name
// is empty; the given names have lost their leading separators already.
std::string descentNameText(const PersonFields& fields);

// The marriage place: "Dover, Kent, England"; the third piece is shown only
// after a first or second one.
std::string marriagePlaceText(const MarriageTexts& marriage);

// Prints the entry of the person whose fields are given to the screen and,
// through the report destinations, to the file and the printer; every line
// sent to the printer raises p.printerLineCount.
void printDescentEntry(Program& p, const PersonFields& fields, const DescentEntry& entry,
                       const MarriageTexts& marriage);

}  // namespace korvel
