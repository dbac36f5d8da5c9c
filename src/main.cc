// KORVEL: Ahnentafel and descent-line charts from a PAF 2 database, in the
// terminal.  With no arguments the program asks for everything; with
// arguments it carries out one command (flow/command_line.h) and ends.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/ending.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "flow/command_line.h"
#include "flow/failure.h"
#include "flow/main_flow.h"
#include "flow/program.h"

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc > 1) {
    const CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return runCommand(command, std::cout, std::cerr);
  }
  TerminalSession terminal;
  FdByteSource input(0);
  FdOutput output(1);
  Screen screen(output, terminalRows());
  screen.setResizeCheck([] { return terminalResized() ? terminalRows() : 0; });
  KeyReader keys(input);
  Console console(screen, keys);
  FailureHandler failure;
  Files files(failure);
  DevicePrinter printer(failure, KORVEL_PRINTER);
  Program program(console, files, printer);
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
