#include "charts/descent.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "charts/descent_entry.h"
#include "charts/relationship.h"
#include "charts/report.h"
#include "console/console.h"
#include "flow/steps.h"
#include "index/ancestor_index.h"
#include "lookup/lookup.h"
#include "paf/dates.h"
#include "paf/names.h"
#include "paf/person.h"
#include "paf/records.h"

namespace korvel {
namespace {

// Written over the confirmation question of the last candidate (40
// characters, as long as the question).
constexpr std::string_view kStandby = "         ***  STANDBY  ***              ";
constexpr int kStandbyRow = 10;
constexpr int kStandbyColumn = 16;
constexpr int kFailureColumn = 5;
constexpr int kEndPromptColumn = 23;

// A printed page takes more lines than this before a new page is begun.
constexpr int kPageLines = 52;
// Lines that the page break leaves counted on the new page.
constexpr int kPageBreakLines = 4;

constexpr int kFirstIndent = 8;
constexpr int kLaterIndent = 9;
// From the generation after this one, the detail lines move one column in.
constexpr int kLastShortIndentGeneration = 9;

// The index entries that one scan can address; an index cannot be longer
// while a read one record past its end stays addressable.
constexpr double kMaxEntries = Files::kMaxRecordNumber - 1;

enum class WalkStep {
  Walk,      // go on reading the index backward
  Complete,  // the line is printed: the relationship sentence follows
  RanOut,    // the next number cannot stand in any index
};

// The working values of one chart.
struct Chart {
  explicit Chart(Program& program) : p(program) {}
  Program& p;
  double ancestorRin = 0;
  double descendantRin = 0;
  double entries = 0;  // N: whole entries in the index file
  double descendantNumber = 0;
  double currentNumber = 0;
  double scanPosition = 0;
  int generationCount = 1;
  int entryIndent = kFirstIndent;
  bool spouseEntry = false;
  double lastLineRin = 0;
  MarriageTexts marriage;
  std::string firstPersonName;
  uint8_t firstPersonSex = 0;
  std::string lastPersonName;
  PersonFields fields;
};

// Index entry `position`; positions past the last whole entry read as
// number 0, which no line number equals (the walk reads one record past the
// end when the last entry is a line person with a spouse).
IndexEntry entryAt(Chart& chart, double position) {
  if (position > chart.entries) return IndexEntry{};
  return readIndexEntry(chart.p, position);
}

void prepare(Chart& chart) {
  Program& p = chart.p;
  Console& c = p.console;
  Files& f = p.files;
  p.step(step::kDescentPrepare);
  c.placeCursor(kStandbyRow, kStandbyColumn);
  c.write(kStandby);
  c.screen().flush();
  p.step(step::kDescentOpen);
  for (int channel = 1; channel <= 4; ++channel) f.close(channel);
  f.openRandom(kIndividualsChannel, p.individualsName, kIndividualRecordLength, Access::ReadOnly);
  f.openRandom(kNamesChannel, p.namesName, kNamePieceRecordLength, Access::ReadOnly);
  f.openRandom(kMarriagesChannel, p.marriagesName, kMarriageRecordLength, Access::ReadOnly);
  f.openRandom(kIndexChannel, p.indexName, kIndexEntryLength, Access::ReadOnly);
  const double entries = static_cast<double>(f.length(kIndexChannel) / kIndexEntryLength);
  chart.entries = entries < kMaxEntries ? entries : kMaxEntries;
  chart.generationCount = 1;
  chart.entryIndent = kFirstIndent;
}

// The number of the descendant's first entry in the index.
std::optional<double> findDescendantNumber(Chart& chart) {
  chart.p.step(step::kDescendantScan);
  for (double i = 1; i <= chart.entries; ++i) {
    const IndexEntry entry = readIndexEntry(chart.p, i);
    if (entry.rin == chart.descendantRin) return entry.ahnentafelNumber;
  }
  return std::nullopt;
}

// Whether halving `number` (integer part) meets `target` before it falls to
// or below it.  Numbers below 1, or not finite, come from no sound index and
// end the halving, so that damaged numbers cannot keep it going.
bool halvesDownTo(double number, double target) {
  if (!(target >= 1)) return false;
  while (number > target && number >= 1 && std::isfinite(number)) {
    number = std::floor(number / 2);
    if (number == target) return true;
  }
  return false;
}

// The ancestor's start entry: the last entry of the ancestor whose number
// halves down to the descendant's.
std::optional<IndexEntry> findStartEntry(Chart& chart) {
  chart.p.step(step::kAncestorScan);
  for (double i = chart.entries; i >= 1; --i) {
    const IndexEntry entry = readIndexEntry(chart.p, i);
    if (entry.rin != chart.ancestorRin) continue;
    if (halvesDownTo(entry.ahnentafelNumber, chart.descendantNumber)) return entry;
  }
  return std::nullopt;
}

void showFailure(Chart& chart) {
  Console& c = chart.p.console;
  chart.p.step(step::kDescentFailure);
  c.writeLine();
  c.moveToColumn(kFailureColumn);
  c.setColour(kNormal, 0);
  c.write("Either RIN ");
  c.setColour(kBright, 0);
  c.writeNumber(chart.descendantRin);
  c.setColour(kNormal, 0);
  c.write(" and RIN ");
  c.setColour(kBright, 0);
  c.writeNumber(chart.ancestorRin);
  c.setColour(kNormal, 0);
  c.writeLine("is not in the index descent line.");
}

// The end of a chart cut short: Re-enter (the chart menu) or Quit (the
// restart dialogue).  No closing lines reach the report copies.
FlowStep endPrompt(Program& p) {
  Console& c = p.console;
  p.step(step::kDescentEndPrompt);
  p.files.closeAll();
  p.printer.release();
  c.writeLine();
  c.moveToColumn(kEndPromptColumn);
  c.setColour(kNormal, 0);
  c.writePrompt({"<", "R", ">e-enter or <", "Q", ">uit ? "});
  return c.waitChoice("RrQq") == 1 ? FlowStep::ChartMenu : FlowStep::Restart;
}

// After a line person without a spouse, or after the spouse's entry: the
// end of the line, or one step down it.
WalkStep stepDown(Chart& chart) {
  Program& p = chart.p;
  p.step(step::kDescentStepDown);
  if (chart.lastLineRin == chart.descendantRin) return WalkStep::Complete;
  if (chart.currentNumber == 1) return WalkStep::Complete;
  if (p.destination.printerOn && p.printerLineCount > kPageLines) {
    p.step(step::kDescentPageBreak);
    writePrinterFormFeed(p);
    for (int i = 0; i < kPageBreakLines; ++i) writePrinterLine(p, "");
    p.printerLineCount = kPageBreakLines;
  }
  chart.currentNumber = std::floor(chart.currentNumber / 2);
  // A line number reaches 1 before it could fall below it; below 1 it can
  // only come from a damaged index, and no sound entry would match it.
  if (chart.currentNumber < 1) return WalkStep::RanOut;
  ++chart.generationCount;
  if (chart.generationCount > kLastShortIndentGeneration) chart.entryIndent = kLaterIndent;
  return WalkStep::Walk;
}

WalkStep printPerson(Chart& chart, double rin);

// The line person's own marriage and spouse.
WalkStep marriageAndSpouse(Chart& chart, double rin, uint8_t sex, int16_t ownMarriage) {
  Program& p = chart.p;
  p.step(step::kDescentMarriage);
  chart.marriage = MarriageTexts{};
  const bool married = ownMarriage > 0;
  int16_t spouseLink = 0;
  if (married) {
    const MarriageRecord record = readMarriage(p, ownMarriage);
    chart.marriage.dateText = formatPafDate(record.marriageDate());
    // A person of neither sex "M" nor "F" has no spouse link.
    if (sex == 'M') spouseLink = record.wifeRin();
    if (sex == 'F') spouseLink = record.husbandRin();
    const int16_t places[3] = {record.marriagePlace(1), record.marriagePlace(2),
                               record.marriagePlace(3)};
    for (int i = 0; i < 3; ++i) chart.marriage.placePieces[i] = readNamePiece(p, places[i]);
  }
  p.step(step::kDescentMarriage);
  if (chart.currentNumber == 1 && !married) return WalkStep::Complete;
  chart.lastLineRin = rin;
  // A link stored from 32768 up reads as negative: no spouse.
  if (spouseLink <= 0) return stepDown(chart);
  chart.spouseEntry = true;
  // The base individual's spouse has no index entry: it comes from the
  // marriage record.
  if (chart.currentNumber == 1) return printPerson(chart, spouseLink);
  chart.currentNumber += sex == 'M' ? 1 : -1;
  // The walk lowers the position by one next, so it resumes one record
  // above the line person: the spouse's entry lies just above or below.
  chart.scanPosition += 2;
  return WalkStep::Walk;
}

// Removes the separators that the person reader puts before given names.
void stripSeparators(std::string& given) {
  size_t lead = 0;
  while (lead < given.size() && (given[lead] == ',' || given[lead] == ' ')) ++lead;
  given.erase(0, lead);
}

// The entry of one person: a line person (then its marriage and spouse) or,
// with chart.spouseEntry set, the spouse of the line person just printed.
WalkStep printPerson(Chart& chart, double rin) {
  Program& p = chart.p;
  p.step(step::kDescentEntry);
  const IndividualRecord record = readPersonFields(p, chart.fields, rin);
  const uint8_t sex = record.sex();
  const int16_t ownMarriage = record.ownMarriage();
  stripSeparators(chart.fields.givenText1);
  stripSeparators(chart.fields.givenText2);

  DescentEntry entry;
  entry.rin = rin;
  entry.spouseEntry = chart.spouseEntry;
  entry.generationCount = chart.generationCount;
  entry.entryIndent = chart.entryIndent;
  printDescentEntry(p, chart.fields, entry, chart.marriage);
  p.step(step::kDescentEntry);

  if (chart.spouseEntry) {
    chart.spouseEntry = false;
    return stepDown(chart);
  }
  chart.lastPersonName = descentNameText(chart.fields);
  if (chart.generationCount == 1) {
    chart.firstPersonName = chart.lastPersonName;
    chart.firstPersonSex = sex;
  }
  return marriageAndSpouse(chart, rin, sex, ownMarriage);
}

// Prints the start entry and walks the index backward down the line.
WalkStep walkLine(Chart& chart, const IndexEntry& start) {
  chart.currentNumber = start.ahnentafelNumber;
  WalkStep next = printPerson(chart, start.rin);
  chart.scanPosition = chart.entries;
  if (next != WalkStep::Walk) return next;
  Program& p = chart.p;
  while (chart.scanPosition > 0) {
    p.step(step::kDescentWalk);
    const IndexEntry entry = entryAt(chart, chart.scanPosition);
    if (entry.ahnentafelNumber == chart.currentNumber) {
      next = printPerson(chart, entry.rin);
      if (next != WalkStep::Walk) return next;
    }
    chart.scanPosition -= 1;
    p.console.screen().flushIfDue();
  }
  return WalkStep::RanOut;
}

}  // namespace

FlowStep runDescentChart(Program& p) {
  Chart chart(p);
  chart.ancestorRin = lookupIndividual(p);
  p.console.clear();
  p.roleWord = "Descendant";
  chart.descendantRin = lookupIndividual(p);

  prepare(chart);
  const std::optional<double> descendantNumber = findDescendantNumber(chart);
  std::optional<IndexEntry> start;
  if (descendantNumber) {
    chart.descendantNumber = *descendantNumber;
    start = findStartEntry(chart);
  }
  if (!start) {
    showFailure(chart);
    return endPrompt(p);
  }

  chooseDescentDestination(p);
  if (walkLine(chart, *start) != WalkStep::Complete) return endPrompt(p);
  printRelationship(p, chart.generationCount, chart.firstPersonSex, chart.firstPersonName,
                    chart.lastPersonName);
  finishReport(p);
  return FlowStep::Restart;
}

}  // namespace korvel
