// The sentence that ends a complete descent-line chart: how the ancestor is
// related to the descendant («John SMITH is the grandfather of Ann SMITH»).
#pragma once

#include <cstdint>
#include <string>

#include "run/program.h"

namespace korvel {

// The relation words for a chart whose descendant stands at generation
// `generationCount` (2 for a parent) and whose ancestor has the sex byte
// `sex`: "father of ", "grandmother of ", " 2 ggrandfather of " and so on;
// empty for a sex other than "M" and "F" or a count below 2.
std::string relationText(int generationCount, uint8_t sex);

// Shows the sentence (from column 6) and sends an empty line and the
// sentence (after six blanks) to the report destinations.  These lines are
// not counted as printer lines of the page.
void printRelationship(Program& p, int generationCount, uint8_t firstPersonSex,
                       const std::string& firstPersonName, const std::string& lastPersonName);

}  // namespace korvel
