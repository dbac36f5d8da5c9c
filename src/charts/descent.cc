#include "charts/descent.h"

namespace korvel {

FlowStep runDescentChart(Program&) { return FlowStep::Restart; }

}  // namespace korvel
