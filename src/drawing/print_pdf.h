// Printing a drawn chart: its PDF as one job on the CUPS queue that the
// dialogue's reports go to (KORVEL_PRINTER "cups:NAME" or "cups:", or,
// without the setting, CUPS's default destination).  A printer device and a
// raw queue get a printer's own bytes, not pictures: they are refused.
#pragma once

#include <string>
#include <string_view>

namespace korvel::drawing {

struct PrintResult {
  bool printed = false;
  std::string message;  // why not, or the queue and job number
};

// `setting` is KORVEL_PRINTER (null when unset), `buildDevice` the device
// the program was built to print to.
PrintResult printPdf(std::string_view pdf, const std::string& title, const char* setting,
                     const std::string& buildDevice);

}  // namespace korvel::drawing
