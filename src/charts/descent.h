// The descent-line chart: the line from a chosen ancestor down to a chosen
// descendant, found through the ancestor index, with each line person's
// spouse and marriage, ending with the relationship sentence.
#pragma once

#include "flow/main_flow.h"
#include "run/program.h"

namespace korvel {

// Runs the chart from the choice of the ancestor (p.roleWord is "Ancestor")
// to its end.  Returns FlowStep::Restart after a complete chart or Q at the
// end prompt, FlowStep::ChartMenu after R at the end prompt.  Quit on the
// lookup screen ends the program.
FlowStep runDescentChart(Program& p);

}  // namespace korvel
