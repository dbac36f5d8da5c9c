// Fuzz target: every record layout decoded from arbitrary bytes.
//
// The input is taken as one record of each file (individual, marriage, name
// piece, index entry, and the individuals header), zero-filled at the end as
// a read past the end of a file is.  Every field is decoded and every text
// that the program forms from one is formed.  Checks:
//   - a piece text trims to 1 to 17 characters that begin the stored text;
//   - highestRin is finite, and 0 when its ten characters hold no digit;
//   - an index entry encodes back to the same twelve bytes;
//   - the number reader never yields NaN or infinity for a line that can
//     be typed.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz_support.h"
#include "index/ancestor_index.h"
#include "paf/dates.h"
#include "paf/names.h"
#include "paf/records.h"

using namespace korvel;

namespace {

// Keeps a value alive so that the decoding is not optimised away.
volatile unsigned gSink;

void touch(int value) { gSink = gSink + static_cast<unsigned>(value); }
void touch(const std::string& text) { gSink = gSink + static_cast<unsigned>(text.size()); }

void decodeIndividual(const uint8_t* bytes) {
  const IndividualRecord r(bytes);
  touch(r.surnamePiece());
  touch(r.givenPiece1());
  touch(r.givenPiece2());
  touch(r.sex());
  for (int i = 1; i <= 3; ++i) {
    touch(r.birthPlace(i));
    touch(r.deathPlace(i));
  }
  touch(r.ownMarriage());
  touch(r.parentsMarriage());
  touch(formatPafDate(r.birthDate()));
  touch(formatPafDate(r.deathDate()));
  touch(formatPafDate(r.secondDate()));
}

void decodeMarriage(const uint8_t* bytes) {
  const MarriageRecord m(bytes);
  touch(m.husbandRin());
  touch(m.wifeRin());
  touch(static_cast<uint16_t>(m.husbandRin()));
  for (int i = 1; i <= 3; ++i) touch(m.marriagePlace(i));
  touch(formatPafDate(m.marriageDate()));
}

void decodePiece(const uint8_t* bytes) {
  const NamePieceRecord n(bytes);
  touch(n.leftLink());
  touch(n.rightLink());
  const std::string_view stored = n.pieceText();
  KORVEL_FUZZ_CHECK(stored.size() == 17, "piece text of %zu bytes", stored.size());
  const std::string trimmed = trimPieceText(stored);
  KORVEL_FUZZ_CHECK(!trimmed.empty() && trimmed.size() <= 17, "trimmed to %zu", trimmed.size());
  KORVEL_FUZZ_CHECK(stored.substr(0, trimmed.size()) == trimmed, "trim changed the text");
  if (trimmed.size() > 1) {
    const auto last = static_cast<uint8_t>(trimmed.back());
    KORVEL_FUZZ_CHECK(last >= 33 && last != 255, "trimmed text ends in %d", last);
  }
  const std::string folded = foldToUpper(trimmed);
  KORVEL_FUZZ_CHECK(folded.size() == trimmed.size(), "folding changed the length");
  touch(compareTexts(folded, "NAME"));
}

void decodeHeader(const uint8_t* bytes) {
  const double highest = highestRinOf(bytes);
  KORVEL_FUZZ_CHECK(std::isfinite(highest), "highestRin %g", highest);
  bool digits = false;
  for (int i = 1; i <= 10; ++i) digits = digits || (bytes[i] >= '0' && bytes[i] <= '9');
  if (!digits)
    KORVEL_FUZZ_CHECK(highest == 0, "highestRin %g from a header without digits", highest);
  touch(numberText(highest));
}

void decodeEntry(const uint8_t* bytes) {
  const IndexEntry e = decodeIndexEntry(bytes);
  uint8_t again[12];
  encodeIndexEntry(e, again);
  KORVEL_FUZZ_CHECK(std::memcmp(bytes, again, 12) == 0, "index entry does not encode back");
  // The texts the charts make of the two numbers.
  touch(numberDigits(e.ahnentafelNumber));
  touch(numberText(e.ahnentafelNumber));
  touch(numberDigits(e.rin));
  touch(numberText(e.rin));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t record[kIndividualRecordLength] = {};
  std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  decodeIndividual(record);
  decodeMarriage(record);
  decodePiece(record);
  decodeHeader(record);
  decodeEntry(record);

  // The number reader over the input as a typed line would give it: at most
  // the longest line that can be typed.
  const size_t lineLength = size < Console::kMaxLineLength ? size : Console::kMaxLineLength;
  const double value = readNumberText({reinterpret_cast<const char*>(data), lineLength});
  KORVEL_FUZZ_CHECK(std::isfinite(value), "number %g read from the input", value);
  touch(numberText(value));
  return 0;
}
