/*
 * Turns one person's fields into the lines of a chart entry. The name is composed once, then
 * detailLine writes each date and place straight to the console and builds a separate string for
 * the report. Report lines go through sendLine, which keeps the printer line count that the
 * descent walk tests before a page break. Screen and report have their own indents, so a layout
 * change must be made in both.
 */
#include "charts/descent_entry.h"

#include <string>
#include <string_view>

#include "charts/report.h"
#include "console/console.h"
#include "run/steps.h"

namespace korvel {
namespace {

// Screen column of the places.
constexpr int kPlaceColumn = 38;
// File lines are padded to this length before the place.
constexpr size_t kPlaceLead = 38;

std::string rinText(double rin) { return "  (" + numberDigits(rin) + ")"; }

// The count rises only with the printer on; a line sent around this function would make the page
// break come late.
void sendLine(Program& p, std::string_view line) {
  writeReportLine(p, line);
  if (p.destination.printerOn) ++p.printerLineCount;
}

// One detail line ("Born:", "Died:" or "Marr:") in both forms.
void detailLine(Program& p, int indent, std::string_view label, const std::string& date,
                const std::string& place) {
  Console& c = p.console;
  c.moveToColumn(indent);
  c.write(label);
  c.write(date);
  c.moveToColumn(kPlaceColumn);
  c.writeLine(place);

  // With indent 8 the label ends at 18 characters, so a date of up to 19 is padded to 38 and a
  // longer one gets the single blank.
  std::string line(static_cast<size_t>(indent) + 5, ' ');
  line += label;
  line += date;
  // A label and date that fill the lead already get one blank before the
  // place, so that the two never run together.
  if (line.size() < kPlaceLead) {
    line.resize(kPlaceLead, ' ');
  } else {
    line += ' ';
  }
  line += place;
  sendLine(p, line);
}

}  // namespace

std::string descentNameText(const PersonFields& fields) {
  return fields.givenText1 + " " + fields.givenText2 + " " + fields.surnameText;
}

std::string marriagePlaceText(const MarriageTexts& marriage) {
  const std::string& first = marriage.placePieces[0];
  const std::string& second = marriage.placePieces[1];
  const std::string& third = marriage.placePieces[2];
  std::string place = first;
  if (!first.empty() && !second.empty()) place += ", ";
  place += second;
  // An empty first piece leaves no stray comma: "", "Kent", "England" gives "Kent, England", while
  // "England" as the third piece alone gives an empty text.
  if (!third.empty() && !(first.empty() && second.empty())) place += ", " + third;
  return place;
}

void printDescentEntry(Program& p, const PersonFields& fields, const DescentEntry& entry,
                       const MarriageTexts& marriage) {
  Console& c = p.console;
  p.step(step::kDescentEntryPrint);
  const std::string name = descentNameText(fields) + rinText(entry.rin);

  c.writeLine();
  if (entry.spouseEntry) {
    // With indent 8 the label stands at column 6 here and after 11 blanks in the report, two to
    // the left of the detail lines in both.
    c.moveToColumn(entry.entryIndent - 2);
    c.writeLine("Spouse: " + name);
    sendLine(
        p, std::string(static_cast<size_t>(entry.entryIndent) + 3, ' ') + "Spouse: " + " " + name);
  } else {
    c.writeNumber(entry.generationCount);
    c.write("> ");
    c.setColour(kBright, 0);
    c.writeLine(name);
    c.setColour(kNormal, 0);
    sendLine(p, "     " + numberDigits(entry.generationCount) + "> " + name);
  }

  detailLine(p, entry.entryIndent, "Born:", fields.birthDateText, fields.birthPlaceText);
  detailLine(p, entry.entryIndent, "Died:", fields.deathDateText, fields.deathPlaceText);
  if (entry.spouseEntry) {
    detailLine(p, entry.entryIndent, "Marr:", marriage.dateText, marriagePlaceText(marriage));
  }
  // This blank line counts too: a line person takes four printer lines, a spouse five.
  sendLine(p, "");
}

}  // namespace korvel
