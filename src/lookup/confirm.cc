// The candidate screen: RIN, name and birth date of one individual, and the
// Y/N question (with Continue/Quit after N in name mode).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "run/steps.h"
#include "lookup/lookup.h"
#include "paf/dates.h"
#include "paf/names.h"
#include "paf/records.h"

namespace korvel {
namespace {

// Link + 1 below this designates the header (or nothing): no piece is read.
constexpr int kFirstPieceRecord = 2;

constexpr int kNameRow = 4;
constexpr int kNameColumn = 10;
constexpr int kNameTextColumn = 25;
constexpr int kQuestionRow = 10;
constexpr int kQuestionColumn = 16;
constexpr int kClearColumn = 15;
constexpr int kContinueColumn = 24;
constexpr int kSearchingColumn = 30;
constexpr int kClearWidth = 40;

// The piece text as stored (trimmed, no numeric test), or empty for a link
// that designates no piece record: the header, or a record wholly past the
// end of the file (a damaged link, which would read as zeros).
std::string candidatePiece(Program& p, uint16_t link) {
  const int record = link + 1;
  if (record < kFirstPieceRecord) return {};
  if (static_cast<int64_t>(link) * kNamePieceRecordLength >= p.files.length(kNamesChannel)) {
    return {};
  }
  return trimPieceText(readPiece(p, link).pieceText());
}

// Blanks the question line at row 10 from column 15.
void clearQuestion(Console& c) {
  c.placeCursor(kQuestionRow, kClearColumn);
  c.writeLine(std::string(kClearWidth, ' '));
}

}  // namespace

CandidateOutcome confirmCandidate(Program& p, double rin, LookupMode mode,
                                  const IndividualRecord* current) {
  Console& c = p.console;
  std::array<uint8_t, kIndividualRecordLength> bytes;
  if (mode == LookupMode::Rin || current == nullptr) {
    p.step(step::kCandidateRead);
    const IndividualRecord read = readIndividual(p, rin);
    std::copy(read.bytes(), read.bytes() + kIndividualRecordLength, bytes.begin());
  } else {
    std::copy(current->bytes(), current->bytes() + kIndividualRecordLength, bytes.begin());
  }
  const IndividualRecord record(bytes.data());

  p.step(step::kCandidateSurname);
  std::string surname = candidatePiece(p, record.surnamePiece());
  p.step(step::kCandidateGiven1);
  const std::string given1 = candidatePiece(p, record.givenPiece1());
  p.step(step::kCandidateGiven2);
  const std::string given2 = candidatePiece(p, record.givenPiece2());

  p.step(step::kCandidateDate);
  const std::string birth = formatPafDate(record.birthDate());
  surname = capitalsOf(surname);

  p.step(step::kCandidateScreen);
  c.clear();
  c.placeCursor(kNameRow, kNameColumn);
  c.setColour(kBright, 0);
  c.write("RIN ");
  c.writeNumber(rin);
  c.moveToColumn(kNameTextColumn);
  c.writeLine(surname + ", " + given1 + " " + given2);
  c.setColour(kNormal, 0);
  c.moveToColumn(kNameTextColumn);
  c.writeLine(birth);
  c.placeCursor(kQuestionRow, kQuestionColumn);
  c.writePrompt({"Is this the individual you want [", "Y", "/N] ? "});
  c.writeLine();

  p.step(step::kCandidateAnswer);
  for (;;) {
    const Key key = c.waitKey();
    const bool no = key.isChar('N') || key.isChar('n');
    if (mode == LookupMode::Rin && no) {
      p.files.closeAll();
      return CandidateOutcome::SearchAgain;
    }
    if (key.isChar('Y') || key.isChar('y')) return CandidateOutcome::Accepted;
    if (no) break;
    // Any other key, Enter included, is ignored.
  }

  p.step(step::kCandidateContinue);
  clearQuestion(c);
  c.placeCursor(kQuestionRow, kContinueColumn);
  c.setColour(kNormal, 0);
  c.writePrompt({"<", "C", ">ontinue or <", "Q", ">uit ?"});
  p.step(step::kCandidateContinueChoice);
  if (c.waitChoice("CcQq") == 2) return CandidateOutcome::SearchAgain;

  p.step(step::kCandidateBackToPass);
  clearQuestion(c);
  c.placeCursor(kQuestionRow, kSearchingColumn);
  c.setColour(kBright);
  c.writeLine("** SEARCHING **");
  c.setColour(kNormal, 0);
  return CandidateOutcome::Continue;
}

}  // namespace korvel
