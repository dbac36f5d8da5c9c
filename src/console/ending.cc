#include "console/ending.h"

namespace korvel {
volatile std::sig_atomic_t gPendingSignal = 0;
}  // namespace korvel
