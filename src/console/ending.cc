/*
 * Keeps the pending-signal flags and passes a job-control request to the installed handler, if
 * any.
 */
#include "console/ending.h"

namespace korvel {

volatile std::sig_atomic_t gPendingSignal = 0;
volatile std::sig_atomic_t gPendingJobControl = 0;

namespace {
JobControlHandler gJobControlHandler = nullptr;
}  // namespace

void setJobControlHandler(JobControlHandler handler) { gJobControlHandler = handler; }

void handleJobControl() {
  if (gJobControlHandler != nullptr) {
    // The flag is not cleared here; that falls to the handler.
    gJobControlHandler();
  } else {
    gPendingJobControl = 0;
  }
}

}  // namespace korvel
