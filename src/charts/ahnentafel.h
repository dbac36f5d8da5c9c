// The Ahnentafel chart: every ancestor of the index, generation by
// generation, to the screen and to the chosen report destinations (the
// report file, the printer, or a command's output in place of the file).
#pragma once

#include "run/program.h"

namespace korvel {

// Runs the whole chart from the destination dialogue to the report closing.
// Afterwards the restart dialogue follows.
void runAhnentafelChart(Program& p);

// The chart after its destination is chosen (p.destination): the index on
// channel 4 listed to the screen and the destinations, then the report
// closing.  The one chart writer of the dialogue and of `korvel
// ahnentafel`, whose output is the report file's lines (p.reportLines).
void writeAhnentafelChart(Program& p);

}  // namespace korvel
