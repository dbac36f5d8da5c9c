/*
 * Reports a failure on the console and settles how the run goes on. The two entry points for
 * system and device faults store a cause and then call fault, which branches on the failed step
 * first and the code second. A failed existence test leaves by PathFailure, a device fault can
 * return to its caller after a retry, and any other fault ends only by abort.
 */
#include "run/failure.h"

#include <cstring>
#include <utility>

#include "console/ending.h"
#include "run/steps.h"

namespace korvel {

void FailureHandler::systemFault(int code, int systemError) {
  cause_ = systemError;
  fault(code);
}

void FailureHandler::deviceFault(std::string_view cause) {
  deviceCause_ = cause;
  fault(kDeviceFault);
}

void FailureHandler::fault(int code) {
  Program& p = *program_;
  Console& c = p.console;
  // Read before the p.step calls below, because the path test and the resumption after a retry
  // both need the step that failed.
  const int failedStep = p.stepNumber;
  // Taken and cleared together, so a later fault without a cause cannot show this one.
  const int cause = std::exchange(cause_, 0);
  const std::string_view deviceCause = std::exchange(deviceCause_, std::string_view());
  c.setColour(kNormal, 0);
  c.writeNumber(failedStep);
  c.writeLine();
  if (failedStep == step::kExistenceTest) {
    p.files.closeAllQuietly();
    c.writeLine();
    c.moveToColumn(15);
    c.write("Path ");
    c.setColour(kBright);
    c.write(p.dataPath);
    c.setColour(kNormal);
    c.writeLine(" not found");
    c.writeLine();
    c.moveToColumn(15);
    c.writePrompt({"Press <", "R", ">e-enter or <", "Q", ">uit"});
    c.writeLine();
    // The answer to the prompt above is not read here.
    throw PathFailure{};
  }
  p.step(step::kFailure);
  if (code == kDeviceFault) {
    c.writeLine("Device I/O error.  Printer not on line or out of paper.");
    if (!deviceCause.empty()) c.writeLine(deviceCause);
    abortOrRetry();
    // Retry: the program goes on after the failed write.
    p.step(failedStep);
    return;
  }
  c.writeLine("Unknown Error Encountered.  Program Terminating.");
  if (cause != 0) c.writeLine(std::strerror(cause));
  // Only the ProgramEnd thrown in abortOrRetry leaves this loop.
  for (;;) {
    abortOrRetry();
    // Retry after the general report finds no failure to go on from; that
    // failure has no system cause to name.
    p.step(step::kRetry);
    c.writeNumber(step::kRetry);
    c.writeLine();
    c.writeLine("Unknown Error Encountered.  Program Terminating.");
  }
}

// Returns only on retry, so callers have no result to test.
void FailureHandler::abortOrRetry() {
  Program& p = *program_;
  Console& c = p.console;
  p.step(step::kAbortRetry);
  c.writeLine();
  c.writePrompt({"Enter <", "A", ">bort, or <", "R", ">etry "});
  c.writeLine();
  p.step(step::kAbortRetryChoice);
  if (c.waitChoice("AaRr") == 1) {
    p.step(step::kAbort);
    p.files.closeAllQuietly();
    throw ProgramEnd{kExitAborted};
  }
  p.step(step::kRetry);
}

}  // namespace korvel
