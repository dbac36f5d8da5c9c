// KORVEL: Ahnentafel and descent-line charts from a PAF 2 database, in the
// terminal.  With no arguments the program asks for everything; with
// arguments it carries out one command (flow/command_line.h) and ends.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "charts/report.h"
#include "console/console.h"
#include "console/cups_printer.h"
#include "console/ending.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/plain_messages.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "flow/command_line.h"
#include "run/failure.h"
#include "flow/main_flow.h"
#include "run/settings.h"
#include "run/program.h"

int main(int argc, char** argv) {
  using namespace korvel;
  const ClosedStreams closed = holdClosedStandardStreams();
  if (argc > 1) {
    // A write beyond the file-size limit fails like a full disk (a message
    // and status 1) instead of killing the command.
    std::signal(SIGXFSZ, SIG_IGN);
    const CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    PlainMessages plain(std::cerr.rdbuf());
    std::ostream messages(&plain);
    const int status = runCommand(command, std::cout, messages);
    messages.flush();
    return status;
  }
  // A setting the program does not know is said before anything is shown.
  const std::string problem =
      settingsProblem(std::getenv("KORVEL_PRINTER"), std::getenv("KORVEL_REPORT_ENCODING"));
  if (!problem.empty()) {
    std::cerr << "korvel: " << problem << "\n";
    return kExitUsage;
  }
  if (closed.output) {
    // Nothing of the dialogue could be seen: said at once, not after
    // questions answered blind.
    std::cerr << "korvel: cannot write the standard output: " << std::strerror(EBADF) << "\n";
    return kExitAborted;
  }
  TerminalSession terminal;
  FdByteSource input(0);
  FdOutput output(1);
  Screen screen(output, terminalRows(),
                outputIsTerminal() ? Screen::Kind::kTerminal : Screen::Kind::kTranscript);
  terminal.attach(screen);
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
  if (const auto size = terminalSize()) {
    program.startupNotice = smallTerminalNotice(size->columns, size->rows);
  }

  int status = runMainFlow(program);

  // The shell's next prompt starts at column 1, however the program ended.
  if (screen.column() != 1) screen.newLine();
  screen.finish();
  try {
    screen.flush();
  } catch (const ProgramEnd&) {
  }
  TerminalSession::restore();
  // A transcript that could not be written whole is a failed run.
  if (output.failed()) status = kExitAborted;
  return status;
}
