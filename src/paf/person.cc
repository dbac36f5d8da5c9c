#include "paf/person.h"

#include "run/steps.h"
#include "paf/dates.h"
#include "paf/names.h"

namespace korvel {
namespace {

// What a chart shows in place of a missing or unknown surname.
constexpr std::string_view kNoSurname = "________";

// `lead` and the text of the piece of link `link`, in `text`; empty when
// there is no piece.
void givenText(Program& p, uint16_t link, std::string_view lead, std::string& text) {
  text = lead;
  if (!appendNamePiece(p, link, text)) text.clear();
}

// The three pieces of a place, in `text`; the second and third get their
// ", " even when the first is missing.
void placeText(Program& p, uint16_t link1, uint16_t link2, uint16_t link3, std::string& text) {
  text.clear();
  appendNamePiece(p, link1, text);
  for (uint16_t link : {link2, link3}) {
    const size_t before = text.size();
    text += ", ";
    if (!appendNamePiece(p, link, text)) text.resize(before);
  }
}

}  // namespace

void surnameTextOf(Program& p, uint16_t link, std::string& text) {
  text.clear();
  appendNamePiece(p, link, text);
  const std::string_view piece = text;
  // Tested on the piece as stored: "Unknown" is a name, "UNKNOWN" is not.
  if (piece.empty() || piece == " " || piece.starts_with("UNKNOWN") ||
      piece.starts_with(" UNKNOWN")) {
    text = kNoSurname;
    return;
  }
  makeCapitals(text);
}

IndividualRecord readPersonFields(Program& p, PersonFields& fields, double rin) {
  p.step(step::kPersonRead);
  const IndividualRecord record = readIndividual(p, rin);
  fillPersonFields(p, fields, record);
  return record;
}

void fillPersonFields(Program& p, PersonFields& fields, const IndividualRecord& record) {
  p.step(step::kPersonFill);
  p.step(step::kDateDecode);
  // Each text is formed in place, so that its storage serves every person
  // of a chart.
  fields.birthDateText.clear();
  appendPafDate(fields.birthDateText, record.birthDate());
  fields.deathDateText.clear();
  appendPafDate(fields.deathDateText, record.deathDate());

  surnameTextOf(p, record.surnamePiece(), fields.surnameText);
  givenText(p, record.givenPiece1(), ", ", fields.givenText1);
  givenText(p, record.givenPiece2(), fields.givenText1.empty() ? ", " : " ", fields.givenText2);

  placeText(p, record.birthPlace(1), record.birthPlace(2), record.birthPlace(3),
            fields.birthPlaceText);
  placeText(p, record.deathPlace(1), record.deathPlace(2), record.deathPlace(3),
            fields.deathPlaceText);
}

}  // namespace korvel
