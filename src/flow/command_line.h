// The command line: with no arguments the interactive program runs; with
// arguments the program carries out one command and ends.
//
//   korvel                               the interactive program
//   korvel export DATADIR [FILE]         the database as GEDCOM (FILE "-" or
//                                        left out: standard output)
//   korvel import [--force] FILE DATADIR a new database from a GEDCOM file
//   korvel COMMAND SOURCE ...            the charts and searches of
//                                        commands/commands.h (ahnentafel,
//                                        descent, ...) for any tree
//   korvel --help | -h, korvel --version, korvel COMMAND --help
//
// "--" ends the options, so that a file whose name begins with "-" can be
// given.  Exit statuses of the commands: 0 done, 1 the command failed or
// found nothing (a message says why), 2 a wrong command line (a one-line
// error and the usage on standard error) or an ambiguous person.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "gedcom/export.h"
#include "gedcom/import.h"

namespace korvel {

constexpr int kExitCommandFailed = 1;
constexpr int kExitUsage = 2;

struct CommandLine {
  enum class Kind { Interactive, Help, Version, Export, Import, Command, CommandHelp, Wrong };
  Kind kind = Kind::Interactive;
  std::string error;  // Wrong: the one-line error, without "korvel: "
  gedcom::ExportOptions exportOptions;
  gedcom::ImportOptions importOptions;
  // CommandHelp: the command whose help is asked for ("export", "import").
  std::string helpOf;
  // Command: the command and its arguments (after its name).
  const commands::CommandEntry* command = nullptr;
  std::vector<std::string> commandArguments;
};

// The command that the arguments (without the program name) ask for.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage lines and the help text.
extern const std::string kUsageText;
std::string helpText();
std::string versionText();
// The help of `korvel export --help` and `korvel import --help`.
std::string commandHelpText(const std::string& name);

// Carries out a command other than Interactive; returns the exit status.
// A Command reads standard input from `standardInput` (a GEDCOM SOURCE "-").
int runCommand(const CommandLine& command, std::ostream& standardOutput, std::ostream& messages,
               std::istream& standardInput);
int runCommand(const CommandLine& command, std::ostream& standardOutput, std::ostream& messages);

}  // namespace korvel
