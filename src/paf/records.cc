/*
 * Reads typed records: recordOf turns a RIN, MRIN or link into the record number for the matching
 * channel, and highestRinOf parses a number held as header text.
 */
#include "paf/records.h"

#include "console/console.h"

namespace korvel {

IndividualRecord readIndividual(Program& p, double rin) {
  return IndividualRecord(p.files.readRecord(kIndividualsChannel, recordOf(rin)));
}

MarriageRecord readMarriage(Program& p, double mrin) {
  return MarriageRecord(p.files.readRecord(kMarriagesChannel, recordOf(mrin)));
}

NamePieceRecord readPiece(Program& p, double link) {
  return NamePieceRecord(p.files.readRecord(kNamesChannel, recordOf(link)));
}

double highestRinOf(const uint8_t* header) {
  constexpr int kHighestRinOffset = 1;
  constexpr int kHighestRinLength = 10;
  // The explicit length means no terminator is needed, but the header must have 11 readable bytes.
  return readNumberText(
      {reinterpret_cast<const char*>(header + kHighestRinOffset), kHighestRinLength});
}

}  // namespace korvel
