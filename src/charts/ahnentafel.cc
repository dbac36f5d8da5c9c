#include "charts/ahnentafel.h"

namespace korvel {

void runAhnentafelChart(Program&) {}

}  // namespace korvel
