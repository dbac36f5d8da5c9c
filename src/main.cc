// KORVEL: Ahnentafel and descent-line charts from a PAF 2 database, in the
// terminal.  The program takes no arguments; it asks for everything.
#include <cstdlib>
#include <exception>
#include <memory>

#include "charts/report.h"
#include "console/console.h"
#include "console/cups_printer.h"
#include "console/ending.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "flow/failure.h"
#include "flow/main_flow.h"
#include "flow/program.h"

int main() {
  using namespace korvel;
  TerminalSession terminal;
  FdByteSource input(0);
  FdOutput output(1);
  Screen screen(output, terminalRows());
  screen.setResizeCheck([] { return terminalResized() ? terminalRows() : 0; });
  KeyReader keys(input);
  Console console(screen, keys);
  FailureHandler failure;
  Files files(failure);
  // The printer is chosen once, for the whole run.
  std::unique_ptr<Printer> printer =
      choosePrinter(failure, std::getenv("KORVEL_PRINTER"), KORVEL_PRINTER);
  Program program(console, files, *printer);
  program.reportFilesUtf8 = reportFilesInUtf8(std::getenv("KORVEL_REPORT_ENCODING"));
  failure.attach(program);

  const int status = runMainFlow(program);

  screen.resetTerminalColours();
  try {
    screen.flush();
  } catch (const ProgramEnd&) {
  }
  TerminalSession::restore();
  return status;
}
