// The commands of the command line beside export and import, each listed
// once with its usage and help (commands.cc): the dispatch of
// flow/command_line.cc, `korvel --help` and `korvel COMMAND --help` are made
// from this table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace korvel::commands {

struct CommandEntry {
  std::string_view name;     // "ahnentafel"
  std::string_view usage;    // "korvel ahnentafel SOURCE PERSON [--generations N] ..."
  std::string_view summary;  // one line for `korvel --help`
  std::string_view help;     // the text of `korvel COMMAND --help`, after the usage
  int (*run)(const std::vector<std::string>& arguments, CommandIo& io);
};

// Every command, in the order `korvel --help` lists them.
const std::vector<CommandEntry>& commandTable();
// Runs a command of the table: its help for --help or -h (before "--"),
// otherwise the command.
int runListedCommand(const CommandEntry& entry, const std::vector<std::string>& arguments,
                     CommandIo& io);
// The command of that name, or nullptr.
const CommandEntry* findCommand(std::string_view name);

// What SOURCE and PERSON stand for, and the exit statuses, as every
// command's help ends.
extern const char* const kSourceAndPersonHelp;
extern const char* const kCommandExitHelp;

}  // namespace korvel::commands
