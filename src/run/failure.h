// The one failure handler of the run.
//
// Every failed file, device or record operation is reported here with an
// error code, in place of the operation.  The handler first writes the
// number of the failed step, then:
//   - step 162 (the existence test of the individuals file): the path report
//     and the Re-enter/Quit prompt; it throws PathFailure, which the start-up
//     flow catches to wait for that choice;
//   - error code 25 (device fault): the printer report and the Abort/Retry
//     prompt; Retry returns, so the program goes on after the failed write.
//     A printer that said why it failed has the cause on the line under the
//     report ("the CUPS server does not answer");
//   - anything else: the general failure report and the Abort/Retry prompt,
//     which only Abort leaves (Retry finds no failure to go on from: that
//     fails at step 7010 and the report is shown again).  Under its message
//     line the report names the cause as the system gave it ("No space left
//     on device"), when the system gave one.
// Abort closes the files and throws ProgramEnd.
#pragma once

#include <string_view>

#include "console/fault.h"
#include "run/program.h"

namespace korvel {

// Thrown after the path report; the start-up flow goes on at the
// Re-enter/Quit choice.
struct PathFailure {};

class FailureHandler : public FaultReporter {
 public:
  void attach(Program& program) { program_ = &program; }
  void fault(int code) override;
  void systemFault(int code, int systemError) override;
  void deviceFault(std::string_view cause) override;

 private:
  // Shows the Abort/Retry prompt; returns on Retry, throws on Abort.
  void abortOrRetry();
  Program* program_ = nullptr;
  // The system's error number of the failure being reported, 0 for none.
  int cause_ = 0;
  // The printer's own cause of the device fault being reported, or empty.
  std::string_view deviceCause_;
};

}  // namespace korvel
