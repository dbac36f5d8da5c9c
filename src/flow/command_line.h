// The command line: with no arguments the interactive program runs; with
// arguments the program carries out one command and ends.
//
//   korvel                               the interactive program
//   korvel export DATADIR [FILE]         the database as GEDCOM (FILE "-" or
//                                        left out: standard output)
//   korvel import [--force] FILE DATADIR a new database from a GEDCOM file
//   korvel --help | -h, korvel --version
//
// "--" ends the options, so that a file whose name begins with "-" can be
// given.  Exit statuses of the commands: 0 done, 1 the export or import
// failed (a message says why), 2 a wrong command line (a one-line error and
// the usage on standard error).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "gedcom/export.h"
#include "gedcom/import.h"

namespace korvel {

constexpr int kExitCommandFailed = 1;
constexpr int kExitUsage = 2;

struct CommandLine {
  enum class Kind { Interactive, Help, Version, Export, Import, Wrong };
  Kind kind = Kind::Interactive;
  std::string error;  // Wrong: the one-line error, without "korvel: "
  gedcom::ExportOptions exportOptions;
  gedcom::ImportOptions importOptions;
};

// The command that the arguments (without the program name) ask for.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage lines and the help text.
extern const char* const kUsageText;
std::string helpText();
std::string versionText();

// Carries out a command other than Interactive; returns the exit status.
int runCommand(const CommandLine& command, std::ostream& standardOutput, std::ostream& messages);

}  // namespace korvel
