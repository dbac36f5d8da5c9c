// The individual lookup: choosing one individual by RIN, or by surname and
// first given name, and confirming each candidate on a screen of its own.
//
// A name is found as every piece of NAME2.DAT that the typed text names,
// whatever the case of its letters (one pass over the file); individuals are
// then matched by the record number that their surname (and first given
// name) link designates, against those sets, in one pass over INDIV2.DAT in
// RIN order.  No NAME2.DAT record is read during that pass.
#pragma once

#include <optional>

#include "run/program.h"
#include "paf/records.h"

namespace korvel {

// How the candidate was found: the user typed its RIN, or the name pass met
// it.
enum class LookupMode { Rin, Name };

enum class CandidateOutcome {
  Accepted,     // the individual wanted
  Continue,     // name mode: go on with the next match
  SearchAgain,  // show the search-again prompt
};

// Runs the lookup screen under the title p.roleWord until a candidate is
// accepted, and yields its RIN; INDIV2.DAT (channel 1) and NAME2.DAT
// (channel 3) are open then.  Quit at the search-again prompt yields
// nothing, at once: the caller ends the program (the close-down), so that
// nothing else is asked.
//
// A RIN with a fractional part is refused with the out-of-range notice,
// like one outside 1 to highestRin: no individual has such a RIN.
std::optional<double> lookupIndividual(Program& p);

// Shows the candidate with RIN `rin` and asks whether it is the one wanted.
// In RIN mode the individual is read here; in name mode `current` is the
// record that the pass has just read (a view of channel 1's buffer).
// Channels 1 and 3 are open.
CandidateOutcome confirmCandidate(Program& p, double rin, LookupMode mode,
                                  const IndividualRecord* current = nullptr);

}  // namespace korvel
