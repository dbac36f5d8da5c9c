// Printing a drawn chart: its PDF as one job on the CUPS queue that the
// dialogue's reports go to (KORVEL_PRINTER "cups:NAME" or "cups:", or,
// without the setting, CUPS's default destination).  A printer device and a
// raw queue get a printer's own bytes, not pictures: they are refused.
//
// The job goes through the same CUPS machinery as the dialogue's reports
// (console/cups_job.h): no call waits longer than a few seconds for the
// server, no password is asked for, and a job left behind is cancelled by
// its watcher.  A terminating signal (Ctrl-C) while the job is being
// printed ends the wait at once; the job is cancelled.
#pragma once

#include <string>
#include <string_view>

namespace korvel::drawing {

struct PrintResult {
  bool printed = false;
  std::string message;  // why not, or the queue and job number
  // Not 0 when a terminating signal ended the printing: the command's
  // exit status (128 + the signal), and nothing more is to be said.
  int interruptedStatus = 0;
};

// `setting` is KORVEL_PRINTER (null when unset), `buildDevice` the device
// the program was built to print to.
PrintResult printPdf(std::string_view pdf, const std::string& title, const char* setting,
                     const std::string& buildDevice);

}  // namespace korvel::drawing
