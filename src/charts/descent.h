// The descent-line chart: the line from a chosen ancestor down to a chosen
// descendant, found through the ancestor index, with each line person's
// spouse and marriage, ending with the relationship sentence.
#pragma once

#include <string>

#include "run/program.h"

namespace korvel {

// How a descent-line chart in the dialogue ended.
enum class DescentOutcome {
  Complete,    // the chart and its report closing: the restart dialogue follows
  Reenter,     // R at the end prompt of a chart cut short: the chart menu
  EndQuit,     // Q at that end prompt: the restart dialogue
  LookupQuit,  // Quit on the lookup screen: the program ends (the close-down)
  NoLine,      // a command's chart: no line in the index (nothing written)
};

// Runs the chart from the choice of the ancestor (p.roleWord is "Ancestor")
// to its end.
DescentOutcome runDescentChart(Program& p);

// The chart between two chosen individuals, from the search for their line
// in the index on to its end.  With `title` null it is the dialogue's (the
// destination dialogue, the end prompt of a chart cut short); with a title
// it is a command's: the report lines (p.reportLines) get the title block
// and the chart, and a missing line or one that runs out is NoLine, without
// a question.  The one descent-line writer of both.
DescentOutcome drawDescentLine(Program& p, double ancestorRin, double descendantRin,
                               const std::string* title);

}  // namespace korvel
