// The display texts of one person, as both charts print them.
#pragma once

#include <string>

#include "run/program.h"
#include "paf/records.h"

namespace korvel {

struct PersonFields {
  std::string surnameText;     // capitals, or eight "_" when there is none
  std::string givenText1;      // ", " + first given name, or empty
  std::string givenText2;      // ", " or " " + second given name, or empty
  std::string birthDateText;   // formatPafDate of birthDate
  std::string birthPlaceText;  // up to three pieces joined
  std::string deathDateText;
  std::string deathPlaceText;
};

// Reads individual `rin` (channel 1) and fills `fields` from it; returns the
// record, which stays the current individual record of channel 1.
IndividualRecord readPersonFields(Program& p, PersonFields& fields, double rin);
// Fills `fields` from a record the caller has just read (nine piece reads on
// channel 3).
void fillPersonFields(Program& p, PersonFields& fields, const IndividualRecord& record);
// The surname text that fillPersonFields forms from the piece of link
// `link` (channel 3), in `text`: for a list that forms each piece's text
// once rather than once per person.
void surnameTextOf(Program& p, uint16_t link, std::string& text);

}  // namespace korvel
