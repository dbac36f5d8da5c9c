// The ancestor index KORVEL.IDX: its reuse, and its breadth-first build from
// a base individual.
//
// The file is a sequence of 12-byte entries and nothing else:
//   bytes 0-7   ahnentafelNumber  IEEE 754 double, little-endian
//   bytes 8-11  rin               IEEE 754 single, little-endian
// in strictly increasing Ahnentafel order (base 1, father of n 2n, mother
// 2n + 1); an ancestor reached along several lines stands under each of its
// numbers.
#pragma once

#include <cstdint>

#include "paf/records.h"
#include "run/program.h"

namespace korvel {

struct IndexEntry {
  double ahnentafelNumber = 0;
  float rin = 0;
};

// Whether an individual record holds a person: any field that the charts
// read is set (an unused record is all zeros, or blanks for the sex).  The
// base RIN of an index, and a command's PERSON given by RIN, must name one.
bool holdsPerson(const IndividualRecord& record);

void encodeIndexEntry(const IndexEntry& entry, uint8_t* bytes);
IndexEntry decodeIndexEntry(const uint8_t* bytes);

// Reads entry `n` (from 1) of the index on channel 4; an entry beyond the
// end of the file reads as number 0, RIN 0.
IndexEntry readIndexEntry(Program& p, double n);

// Builds the index p.indexName for base `baseRin` and `generations`
// generations (as the dialogue's answers give them: 53 at the most, a
// number below 1 the base alone), without a question or the standby
// screen; the charts' files are open on channels 1 and 2 afterwards.
void buildAncestorIndex(Program& p, float baseRin, double generations);

// The index step: forms the index file name, asks about an existing index
// (Existing or Create) or builds a new one.  The chart menu follows.
void runIndexStep(Program& p);

}  // namespace korvel
