#include "paf/person.h"

#include "flow/steps.h"
#include "paf/dates.h"
#include "paf/names.h"

namespace korvel {
namespace {

// What a chart shows in place of a missing or unknown surname.
constexpr std::string_view kNoSurname = "________";

std::string surnameText(std::string_view piece) {
  if (piece.empty() || piece == " ") return std::string(kNoSurname);
  // Tested on the piece as stored: "Unknown" is a name, "UNKNOWN" is not.
  if (piece.starts_with("UNKNOWN") || piece.starts_with(" UNKNOWN")) {
    return std::string(kNoSurname);
  }
  return capitalsOf(piece);
}

// The three pieces of a place; the second and third get their ", " even
// when the first is missing.
std::string placeText(Program& p, int16_t link1, int16_t link2, int16_t link3) {
  std::string text = readNamePiece(p, link1);
  for (int16_t link : {link2, link3}) {
    const std::string piece = readNamePiece(p, link);
    if (!piece.empty()) text += ", " + piece;
  }
  return text;
}

}  // namespace

IndividualRecord readPersonFields(Program& p, PersonFields& fields, double rin) {
  p.step(step::kPersonRead);
  const IndividualRecord record = readIndividual(p, rin);
  fillPersonFields(p, fields, record);
  return record;
}

void fillPersonFields(Program& p, PersonFields& fields, const IndividualRecord& record) {
  p.step(step::kPersonFill);
  p.step(step::kDateDecode);
  fields.birthDateText = formatPafDate(record.birthDate());
  fields.deathDateText = formatPafDate(record.deathDate());

  fields.surnameText = surnameText(readNamePiece(p, record.surnamePiece()));

  const std::string given1 = readNamePiece(p, record.givenPiece1());
  fields.givenText1 = given1.empty() ? "" : ", " + given1;
  const std::string given2 = readNamePiece(p, record.givenPiece2());
  if (given2.empty()) {
    fields.givenText2.clear();
  } else {
    fields.givenText2 = (fields.givenText1.empty() ? ", " : " ") + given2;
  }

  fields.birthPlaceText =
      placeText(p, record.birthPlace(1), record.birthPlace(2), record.birthPlace(3));
  fields.deathPlaceText =
      placeText(p, record.deathPlace(1), record.deathPlace(2), record.deathPlace(3));
}

}  // namespace korvel
