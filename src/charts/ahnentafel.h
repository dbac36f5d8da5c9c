// The Ahnentafel chart: every ancestor of the index, generation by
// generation, to the screen and to the chosen report destinations.
#pragma once

#include "run/program.h"

namespace korvel {

// Runs the whole chart from the destination dialogue to the report closing.
// Afterwards the restart dialogue follows.
void runAhnentafelChart(Program& p);

}  // namespace korvel
