// The Ahnentafel chart: every ancestor of the index, generation by
// generation, to the screen and to the chosen report destinations (the
// report file, the printer, or a command's output in place of the file).
#pragma once

#include "index/ancestor_index.h"
#include "run/program.h"

namespace korvel {

// Runs the whole chart from the destination dialogue to the report closing.
// Afterwards the restart dialogue follows.
void runAhnentafelChart(Program& p);

// The entries that a chart lists, in the index's order (increasing
// Ahnentafel numbers).
class AhnentafelEntries {
 public:
  virtual ~AhnentafelEntries() = default;
  // The next entry; false after the last.
  virtual bool next(IndexEntry& entry) = 0;
};

// The chart after its destination is chosen (p.destination): the entries
// listed to the screen and the destinations, then the report closing.  The
// entries are the index file on channel 4 unless `entries` gives them (a
// command, which makes them as they are listed).  The one chart writer of
// the dialogue and of `korvel ahnentafel`, whose output is the report
// file's lines (p.reportLines).
void writeAhnentafelChart(Program& p, AhnentafelEntries* entries = nullptr);

}  // namespace korvel
