// The descent-line chart: the line from a chosen ancestor down to a chosen
// descendant, found through the ancestor index, with each line person's
// spouse and marriage, ending with the relationship sentence.
#pragma once

#include "run/program.h"

namespace korvel {

// How a descent-line chart in the dialogue ended.
enum class DescentOutcome {
  Complete,    // the chart and its report closing: the restart dialogue follows
  Reenter,     // R at the end prompt of a chart cut short: the chart menu
  EndQuit,     // Q at that end prompt: the restart dialogue
  LookupQuit,  // Quit on the lookup screen: the program ends (the close-down)
};

// Runs the chart from the choice of the ancestor (p.roleWord is "Ancestor")
// to its end.
DescentOutcome runDescentChart(Program& p);

}  // namespace korvel
