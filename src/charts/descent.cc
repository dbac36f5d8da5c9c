#include "charts/descent.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "charts/descent_entry.h"
#include "charts/relationship.h"
#include "charts/report.h"
#include "console/console.h"
#include "run/steps.h"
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
  double resumeAfterStart = 0;  // where the walk reads first after the start entry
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

// An index entry and the record number at which it stands.
struct PlacedEntry {
  IndexEntry entry;
  double position = 0;
};

// The ancestor's start entry: the last entry of the ancestor whose number
// halves down to the descendant's.
std::optional<PlacedEntry> findStartEntry(Chart& chart) {
  chart.p.step(step::kAncestorScan);
  for (double i = chart.entries; i >= 1; --i) {
    const IndexEntry entry = readIndexEntry(chart.p, i);
    if (entry.rin != chart.ancestorRin) continue;
    if (halvesDownTo(entry.ahnentafelNumber, chart.descendantNumber)) return PlacedEntry{entry, i};
  }
  return std::nullopt;
}

// The first entry with Ahnentafel number `number`, reading the index
// backward from record `from` (which may lie one past the end) down to
// record 1, as the walk reads it.
std::optional<PlacedEntry> findNumberBelow(Chart& chart, double number, double from) {
  for (double i = from; i >= 1; --i) {
    const IndexEntry entry = entryAt(chart, i);
    if (entry.ahnentafelNumber == number) return PlacedEntry{entry, i};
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
DescentOutcome endPrompt(Program& p) {
  Console& c = p.console;
  p.step(step::kDescentEndPrompt);
  p.files.closeAll();
  p.printer.release();
  c.writeLine();
  c.moveToColumn(kEndPromptColumn);
  c.setColour(kNormal, 0);
  c.writePrompt({"<", "R", ">e-enter or <", "Q", ">uit ? "});
  return c.waitChoice("RrQq") == 1 ? DescentOutcome::Reenter : DescentOutcome::EndQuit;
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

// The date and place texts of a marriage, shown in the spouse's entry.
MarriageTexts marriageTexts(Program& p, const MarriageRecord& record) {
  MarriageTexts texts;
  texts.dateText = formatPafDate(record.marriageDate());
  const uint16_t places[3] = {record.marriagePlace(1), record.marriagePlace(2),
                             record.marriagePlace(3)};
  for (int i = 0; i < 3; ++i) texts.placePieces[i] = readNamePiece(p, places[i]);
  return texts;
}

// The base individual's marriage and spouse: its own marriage, and the
// partner in it who is not the base individual itself; only a marriage that
// names it as neither partner is read by its sex byte.
WalkStep baseMarriageAndSpouse(Chart& chart, double rin, uint8_t sex, uint16_t ownMarriage) {
  Program& p = chart.p;
  p.step(step::kDescentMarriage);
  chart.marriage = MarriageTexts{};
  if (ownMarriage <= 0) return WalkStep::Complete;
  const MarriageRecord record = readMarriage(p, ownMarriage);
  // A person of neither sex "M" nor "F" has no spouse link of its own.
  uint16_t spouseRin = 0;
  if (sex == 'M') spouseRin = record.wifeRin();
  if (sex == 'F') spouseRin = record.husbandRin();
  spouseRin = partnerIn(record, rin).value_or(spouseRin);
  chart.marriage = marriageTexts(p, record);
  p.step(step::kDescentMarriage);
  chart.lastLineRin = rin;
  if (spouseRin == 0) return stepDown(chart);
  // The base individual's spouse has no index entry: it comes from the
  // marriage record.
  chart.spouseEntry = true;
  return printPerson(chart, spouseRin);
}

// The spouse of a line person above the base individual: the other parent
// of the next person on the line, whose Ahnentafel number is the line
// person's other one of the pair (2k and 2k + 1), whatever the sex bytes
// say; the marriage shown is that of the next person's parents.  Without an
// entry of that number, or when the next person has no parents' marriage,
// no spouse is shown and the walk goes on down the line.  `position` is the
// line person's record in the index.
//
// The entries are looked for where the walk reads them: the spouse's from
// one record above the line person's down (from the end of the index after
// the start entry), the next person's below the spouse's.  When an index out
// of order holds the next person elsewhere, the spouse is shown without a
// marriage and the walk runs out after it.
WalkStep lineMarriageAndSpouse(Chart& chart, double rin, double position) {
  Program& p = chart.p;
  p.step(step::kDescentMarriage);
  chart.marriage = MarriageTexts{};
  chart.lastLineRin = rin;
  const bool startEntry = chart.generationCount == 1;
  const double number = chart.currentNumber;
  const double spouseNumber = std::fmod(number, 2) == 0 ? number + 1 : number - 1;
  // From 2^53 on a double cannot tell 2k from 2k + 1, so the partner's
  // number would be the line person's own: such numbers come only from a
  // damaged index, and the person is not shown as its own spouse.
  if (spouseNumber == number) return stepDown(chart);
  const std::optional<PlacedEntry> spouse =
      findNumberBelow(chart, spouseNumber, startEntry ? chart.entries : position + 1);
  if (!spouse) return stepDown(chart);
  const std::optional<PlacedEntry> next =
      findNumberBelow(chart, std::floor(number / 2), spouse->position - 1);
  if (next) {
    const uint16_t parentsMarriage = readIndividual(p, next->entry.rin).parentsMarriage();
    if (parentsMarriage <= 0) return stepDown(chart);
    chart.marriage = marriageTexts(p, readMarriage(p, parentsMarriage));
  }
  p.step(step::kDescentMarriage);
  chart.spouseEntry = true;
  // The walk goes on below the spouse's entry, as it does after meeting it;
  // where the next person's entry has been found already, it goes on there,
  // since no record in between holds that number.
  const double readNext = next ? next->position : spouse->position - 1;
  if (startEntry) {
    chart.resumeAfterStart = readNext;
  } else {
    chart.scanPosition = readNext + 1;  // the walk lowers it before reading
  }
  return printPerson(chart, spouse->entry.rin);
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
  // The record at which the walk stands: the line person's entry.
  const double linePosition = chart.scanPosition;
  p.step(step::kDescentEntry);
  const IndividualRecord record = readPersonFields(p, chart.fields, rin);
  const uint8_t sex = record.sex();
  const uint16_t ownMarriage = record.ownMarriage();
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
  if (chart.currentNumber == 1) return baseMarriageAndSpouse(chart, rin, sex, ownMarriage);
  return lineMarriageAndSpouse(chart, rin, linePosition);
}

// Prints the start entry and walks the index backward down the line.
WalkStep walkLine(Chart& chart, const PlacedEntry& start) {
  chart.currentNumber = start.entry.ahnentafelNumber;
  chart.scanPosition = start.position;
  chart.resumeAfterStart = chart.entries;
  WalkStep next = printPerson(chart, start.entry.rin);
  // The walk reads the index from its end down, or from below the start
  // entry's spouse.
  chart.scanPosition = chart.resumeAfterStart;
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

DescentOutcome runDescentChart(Program& p) {
  const std::optional<double> ancestor = lookupIndividual(p);
  if (!ancestor) return DescentOutcome::LookupQuit;
  p.console.clear();
  p.roleWord = "Descendant";
  const std::optional<double> descendant = lookupIndividual(p);
  if (!descendant) return DescentOutcome::LookupQuit;
  return drawDescentLine(p, *ancestor, *descendant, nullptr);
}

DescentOutcome drawDescentLine(Program& p, double ancestorRin, double descendantRin,
                               const std::string* title) {
  Chart chart(p);
  chart.ancestorRin = ancestorRin;
  chart.descendantRin = descendantRin;

  prepare(chart);
  const std::optional<double> descendantNumber = findDescendantNumber(chart);
  std::optional<PlacedEntry> start;
  if (descendantNumber) {
    chart.descendantNumber = *descendantNumber;
    start = findStartEntry(chart);
  }
  if (!start) {
    showFailure(chart);
    if (title != nullptr) {
      p.files.closeAll();
      return DescentOutcome::NoLine;
    }
    return endPrompt(p);
  }

  if (title == nullptr) {
    chooseDescentDestination(p);
  } else {
    // The title block of a chart sent to the disk, as the destination
    // dialogue writes it.
    p.destination = ReportDestination{};
    p.destination.diskOn = true;
    const std::string centred = centreTitle(*title);
    writeFileLine(p, centred);
    writeFileLine(p, " ");
    p.console.clear();
  }
  if (walkLine(chart, *start) != WalkStep::Complete) {
    if (title != nullptr) {
      p.files.closeAll();
      return DescentOutcome::NoLine;
    }
    return endPrompt(p);
  }
  printRelationship(p, chart.generationCount, chart.firstPersonSex, chart.firstPersonName,
                    chart.lastPersonName);
  finishReport(p);
  return DescentOutcome::Complete;
}

}  // namespace korvel
