/*
 * Words the closing sentence of a finished descent line from its generation count and the first
 * person's sex byte, then sends it to the screen and the report.
 */
#include "charts/relationship.h"

#include <string_view>

#include "charts/report.h"
#include "console/console.h"
#include "run/steps.h"

namespace korvel {
namespace {

constexpr int kSentenceColumn = 6;
constexpr std::string_view kSentenceLead = "      ";
// From this generation on, the relation is a numbered ggrandparent.
constexpr int kFirstNumbered = 5;

}  // namespace

std::string relationText(int generationCount, uint8_t sex) {
  const bool male = sex == 'M';
  // With no relation words the sentence still prints, as "A is the B".
  if (!male && sex != 'F') return {};
  switch (generationCount) {
    case 2:
      return male ? "father of " : "mother of ";
    case 3:
      return male ? "grandfather of " : "grandmother of ";
    case 4:
      return male ? "greatgrandfather of " : "greatgrandmother of ";
    default:
      break;
  }
  // The switch has taken 2 to 4, so this catches counts of 1 or less.
  if (generationCount < kFirstNumbered) return {};
  // Generation 5 gives 2, the number of greats; generation 4 would give 1 but is spelled out
  // above.
  return numberText(generationCount - 3) + (male ? " ggrandfather of " : " ggrandmother of ");
}

void printRelationship(Program& p, int generationCount, uint8_t firstPersonSex,
                       const std::string& firstPersonName, const std::string& lastPersonName) {
  Console& c = p.console;
  p.step(step::kRelationship);
  const std::string sentence =
      firstPersonName + " is the " + relationText(generationCount, firstPersonSex) + lastPersonName;
  c.writeLine();
  c.moveToColumn(kSentenceColumn);
  c.writeLine(sentence);
  writeReportLine(p, "");
  writeReportLine(p, std::string(kSentenceLead) + sentence);
}

}  // namespace korvel
