// The lookup screen: the three-field form, the RIN range test, the name
// search through the name tree and the pass over all individuals, the
// not-found message and the search-again prompt.
#include "lookup/lookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "run/steps.h"
#include "paf/names.h"
#include "paf/records.h"
#include "lookup/typed_name.h"

namespace korvel {
namespace {

constexpr int kTitleRow = 1;
constexpr int kTitleColumn = 30;
constexpr int kFormRow = 3;
constexpr int kFormColumn = 10;
constexpr int kRinBlanks = 10;
constexpr int kMessageRow = 10;
constexpr int kSearchingColumn = 30;
constexpr int kNotFoundColumn = 24;
constexpr int kNotFoundBlanks = 40;
constexpr int kNoticeRow = 4;
constexpr int kNoticeColumn = 15;
constexpr int kNoticeRangeColumn = 24;
constexpr int kSearchAgainRow = 14;
constexpr int kSearchAgainColumn = 20;

struct Position {
  int row = 1;
  int column = 1;
};

// What the user typed on one showing of the form, and where.
struct Form {
  Position rinAt;
  Position surnameAt;
  Position givenAt;
  std::string rinText;
  std::vector<TypedChar> surname;
  std::vector<TypedChar> given;
  double rin = 0;
  bool rinMode() const { return !rinText.empty(); }
};

Position cursorOf(const Console& c) { return {c.row(), c.column()}; }

void placeAt(Console& c, Position at) { c.placeCursor(at.row, at.column); }

void showForm(Program& p, Form& form) {
  Console& c = p.console;
  p.step(step::kLookupForm);
  p.files.closeAll();
  c.clear();
  c.placeCursor(kTitleRow, kTitleColumn);
  c.setColour(kBright);
  c.writeLine(p.roleWord);
  c.setColour(kNormal);
  c.setColour(kNormal, 0);
  c.placeCursor(kFormRow, kFormColumn);
  c.write("1> RIN if known, else [ENTER]  : ");
  form.rinAt = cursorOf(c);
  c.moveToColumn(kFormColumn);
  c.write("2> Last NAME if RIN unknown    : ");
  form.surnameAt = cursorOf(c);
  c.moveToColumn(kFormColumn);
  c.write("3> First NAME                  : ");
  form.givenAt = cursorOf(c);
}

// Reads the RIN, or the surname and first name when the RIN is left empty.
// A RIN that reads as 0 is blanked and asked for again.  The typed names
// leave colour 15 in force.
void readAnswers(Program& p, Form& form) {
  Console& c = p.console;
  for (;;) {
    p.step(step::kLookupRin);
    placeAt(c, form.rinAt);
    c.setColour(kBright, 0);
    form.rinText = c.readLine();
    c.setColour(kNormal, 0);

    p.step(step::kLookupName);
    if (!form.rinMode()) break;

    p.step(step::kLookupRinValue);
    form.rin = readNumberText(form.rinText);
    if (form.rin != 0) return;
    placeAt(c, form.rinAt);
    c.write(std::string(kRinBlanks, ' '));
  }
  placeAt(c, form.surnameAt);
  c.setColour(kBright, 0);
  while (c.readLine().empty()) placeAt(c, form.surnameAt);
  form.surname = typedChars(c.lastLineUtf8());
  placeAt(c, form.givenAt);
  c.readLine();
  form.given = typedChars(c.lastLineUtf8());
}

// Opens the individuals and names files and reads highestRin from the
// individuals header.  A damaged header, which gives no number of 1 or
// more, stands for the file's last record, as for the base RIN of the
// index: otherwise no RIN would be in range and no name found.
double openLookupFiles(Program& p) {
  p.step(step::kLookupOpen);
  p.files.openRandom(kIndividualsChannel, p.individualsName, kIndividualRecordLength,
                     Access::ReadOnly);
  p.files.openRandom(kNamesChannel, p.namesName, kNamePieceRecordLength, Access::ReadOnly);
  const double highestRin = highestRinOf(p.files.readRecord(kIndividualsChannel, 1));
  if (highestRin >= 1) return highestRin;
  const int64_t records = (p.files.length(kIndividualsChannel) + kIndividualRecordLength - 1) /
                          kIndividualRecordLength;
  return std::max(static_cast<double>(records - 1), 0.0);
}

// Every RIN of an individual is a whole number from 1 to highestRin.
bool rinInRange(double rin, double highestRin) {
  return rin >= 1 && rin <= highestRin && rin == std::floor(rin);
}

void showOutOfRange(Program& p, double highestRin) {
  Console& c = p.console;
  p.step(step::kLookupOutOfRange);
  c.clear();
  c.placeCursor(kNoticeRow, kNoticeColumn);
  c.writeLine("***  RIN out of range, Press any key to continue  ***");
  c.placeCursor(kNoticeRow + 1, kNoticeRangeColumn);
  c.setColour(kNormal);
  c.write(" RIN must be between ");
  c.setColour(kBright);
  c.write("1 ");
  c.setColour(kNormal);
  c.write("and ");
  c.setColour(kBright);
  c.writeNumber(highestRin);
  c.writeLine();
  c.setColour(kNormal, 0);
  p.step(step::kLookupOutOfRangeKey);
  c.waitKey();
  p.files.closeAll();
  c.clear();
}

void showSearching(Console& c) {
  c.placeCursor(kMessageRow, kSearchingColumn);
  c.setColour(kBright);
  c.writeLine("** SEARCHING **");
  c.setColour(kNormal, 0);
}

// The not-found message, in the colour in force: bright when no pass took
// place (the typed names left colour 15), normal after a pass.  The
// surname is shown in capitals, the first name with its first character
// so; characters that code page 437 lacks as they were typed.
void showNotFound(Program& p, const Form& form) {
  Console& c = p.console;
  p.step(step::kNotFoundMessage);
  c.placeCursor(kMessageRow, kNotFoundColumn);
  c.writeLine(std::string(kNotFoundBlanks, ' '));
  c.placeCursor(kMessageRow, kNotFoundColumn);
  writeTypedName(c, form.surname, TypedShown::kCapitals);
  c.write(", ");
  writeTypedName(c, form.given, TypedShown::kFirstCapital);
  c.writeLine(" not found.");
}

// The last RIN that the pass reads: highestRin, but never beyond the
// records that the file holds (a record past the end reads as zeros, whose
// surname link designates the header and so can match no piece).
int64_t lastRinToScan(Program& p, double highestRin) {
  const int64_t length = p.files.length(kIndividualsChannel);
  // A partial record at the end is read like any other.
  const int64_t records = (length + kIndividualRecordLength - 1) / kIndividualRecordLength;
  const double bound = std::min(std::floor(highestRin), static_cast<double>(records - 1));
  return bound < 1 ? 0 : static_cast<int64_t>(bound);
}

// The name search: the accepted RIN, or nothing when the search-again
// prompt follows (after the not-found message, or straight from a
// candidate).  Every piece that the typed surname names is collected, and
// so for the first name; an individual is a candidate when its surname
// piece is one of the first set and, with a first name typed, its first
// given name piece one of the second.
std::optional<double> searchByName(Program& p, Form& form, double highestRin) {
  Console& c = p.console;
  p.step(step::kLookupKeys);
  const bool givenTyped = !form.given.empty();
  // Each name is searched as typed and, where that differs, also as the
  // import stores it (pieces 2 and 3).
  const std::string surnameText = searchTextOf(form.surname);
  const std::string givenText = searchTextOf(form.given);
  std::string surnameImported = importedTextOf(form.surname);
  std::string givenImported = importedTextOf(form.given);
  if (surnameImported == surnameText) surnameImported.clear();
  if (givenImported == givenText) givenImported.clear();
  const std::vector<PieceSet> pieces =
      findNamedPieces(p, {surnameText, givenText, surnameImported, givenImported});
  const auto named = [&pieces](size_t name, int record) {
    return pieces[name].contains(record) || pieces[name + 2].contains(record);
  };
  if (pieces[0].empty() && pieces[2].empty()) {
    showNotFound(p, form);
    return std::nullopt;
  }
  p.step(step::kLookupGiven);
  if (givenTyped && pieces[1].empty() && pieces[3].empty()) {
    showNotFound(p, form);
    return std::nullopt;
  }

  p.step(step::kScan);
  showSearching(c);
  c.screen().flush();
  const int64_t last = lastRinToScan(p, highestRin);
  for (int64_t rin = 1; rin <= last; ++rin) {
    const IndividualRecord record = readIndividual(p, static_cast<double>(rin));
    if (!named(0, record.surnamePiece() + 1)) continue;
    if (givenTyped && !named(1, record.givenPiece1() + 1)) continue;
    const double candidate = static_cast<double>(rin);
    switch (confirmCandidate(p, candidate, LookupMode::Name, &record)) {
      case CandidateOutcome::Accepted:
        return candidate;
      case CandidateOutcome::SearchAgain:
        return std::nullopt;
      case CandidateOutcome::Continue:
        p.step(step::kScan);
        break;
    }
  }
  showNotFound(p, form);
  return std::nullopt;
}

// Search again (true) or Quit (false).
bool searchAgain(Program& p) {
  Console& c = p.console;
  p.step(step::kSearchAgain);
  c.placeCursor(kSearchAgainRow, kSearchAgainColumn);
  c.writePrompt({"Press <", "S", ">earch again or <", "Q", ">uit."});
  c.writeLine();
  p.step(step::kSearchAgainChoice);
  return c.waitChoice("SsQq") == 1;
}

}  // namespace

std::optional<double> lookupIndividual(Program& p) {
  p.step(step::kLookupEntry);
  p.console.clear();
  for (;;) {
    Form form;
    showForm(p, form);
    readAnswers(p, form);
    const double highestRin = openLookupFiles(p);
    if (form.rinMode()) {
      if (!rinInRange(form.rin, highestRin)) {
        showOutOfRange(p, highestRin);
        continue;
      }
      p.step(step::kLookupCandidate);
      if (confirmCandidate(p, form.rin, LookupMode::Rin) == CandidateOutcome::Accepted) {
        return form.rin;
      }
    } else if (const std::optional<double> found = searchByName(p, form, highestRin)) {
      return *found;
    }
    if (!searchAgain(p)) return std::nullopt;
  }
}

}  // namespace korvel
