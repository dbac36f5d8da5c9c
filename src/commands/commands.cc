#include "commands/commands.h"

#include "commands/find.h"
#include "commands/relationship.h"

namespace korvel::commands {

const char* const kSourceAndPersonHelp =
    "SOURCE is a PAF 2 data directory (INDIV2.DAT, MARR2.DAT, NAME2.DAT) or a\n"
    "GEDCOM file (\"-\": standard input), read into memory; nothing is written.\n"
    "PERSON is a RIN (\"1\"), a GEDCOM id of a GEDCOM source (\"@I0044@\"), or a\n"
    "name that `korvel find` gives exactly one person for (\"thomas harrow\");\n"
    "a name that gives several people lists them on standard error.\n";

const char* const kCommandExitHelp =
    "Exit status: 0 done; 1 not found, no line, or a failure (a message says\n"
    "why); 2 a wrong command line, or a name that gives several people.\n";

const std::vector<CommandSpec>& commandTable() {
  static const std::vector<CommandSpec> table = {
      {"find", kFindUsage, kFindSummary, kFindHelp, runFind},
      {"relationship", kRelationshipUsage, kRelationshipSummary, kRelationshipHelp,
       runRelationship},
  };
  return table;
}

const CommandSpec* findCommand(std::string_view name) {
  for (const CommandSpec& spec : commandTable()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace korvel::commands
