/*
 * Turns the program's arguments into a CommandLine and carries it out. parseCommandLine only
 * decides and checks the form of the words: it opens no files and prints nothing, and mistakes
 * come back as kind Wrong with an error text. runCommand then prints a text, or hands over to the
 * export, the import or a command of the table, and returns the exit status. The usage and help
 * texts are partly built from that same table, so its commands appear in them without further
 * changes here.
 */
#include "flow/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "commands/find.h"
#include "run/version.h"

namespace korvel {

namespace {

// The forms of export and import are written out here; those of the other commands come from the
// table's usage fields.
std::string usageLines() {
  std::string text =
      "usage: korvel\n"
      "       korvel export DATADIR [FILE]\n"
      "       korvel import [--force] FILE DATADIR\n";
  for (const commands::CommandEntry& entry : commands::commandTable()) {
    text += "       ";
    text += entry.usage;
    text += "\n";
  }
  text += "       korvel --help | --version | COMMAND --help\n";
  return text;
}

// The commands of the table in the help: name, then the summary from
// column 33.
std::string commandSummaries() {
  std::string text;
  for (const commands::CommandEntry& entry : commands::commandTable()) {
    std::string line = "  " + std::string(entry.name);
    // Pads to 32 characters, but always by at least one blank: "  find" grows from 6 to 32, while
    // a line of 37 characters becomes 38, so a long name never runs into its summary.
    line.resize(std::max<size_t>(line.size() + 1, 32), ' ');
    text += line;
    text += entry.summary;
    text += "\n";
  }
  return text;
}

}  // namespace

// Filled during static initialisation, so commandTable() has to work that early. For the same
// reason, helpText and runCommand must not be called from the initialiser of a global in another
// source file.
const std::string kUsageText = usageLines();

// The first literal is wrapped in std::string so that every + after it joins strings; two bare
// literals cannot be added.
std::string helpText() {
  return std::string(
             "KORVEL: Ahnentafel and descent-line charts from a PAF 2 database.\n"
             "\n") +
         kUsageText +
         "\n"
         "With no arguments KORVEL runs its dialogues in the terminal: it asks for the\n"
         "directory of INDIV2.DAT, MARR2.DAT and NAME2.DAT and prints its charts.\n"
         "\n"
         "Commands:\n"
         "  export DATADIR [FILE]         write the database of DATADIR as GEDCOM 5.5.1\n"
         "                                (UTF-8) to FILE, or to standard output when FILE\n"
         "                                is left out or \"-\"\n"
         "  import [--force] FILE DATADIR write a new PAF 2 database into DATADIR from the\n"
         "                                GEDCOM file FILE (\"-\": standard input); an\n"
         "                                existing database is replaced only with --force\n" +
         commandSummaries() +
         "\n"
         "The charts and searches read a SOURCE and name a PERSON (korvel COMMAND --help\n"
         "tells more):\n" +
         commands::kSourceAndPersonHelp +
         "\n"
         "Options:\n"
         "  -h, --help     show this text and exit\n"
         "  --version      show the version and exit\n"
         "  --             end of options (for a FILE that begins with \"-\")\n"
         "\n"
         "Exit status: 0 done; 1 the command failed or found nothing (no such person,\n"
         "no line), or Abort after a failure in the dialogues; 2 a wrong command line,\n"
         "a name that gives several people, or the end of the input in the dialogues;\n"
         "128 + n after signal n.  See korvel(1).\n";
}

// Any name other than "export" gets the import text. The parser sets helpOf to these two names
// only, so a third command handled the same way needs a branch of its own here.
std::string commandHelpText(const std::string& name) {
  if (name == "export") {
    return "usage: korvel export DATADIR [FILE]\n"
           "\n"
           "Writes the PAF 2 database of DATADIR as GEDCOM 5.5.1 (UTF-8, LF line ends) to\n"
           "FILE, or to standard output when FILE is left out or \"-\": every individual in\n"
           "use as @I<RIN>@ and every marriage as @F<MRIN>@, with the fields the charts\n"
           "read.  Damaged records are warned about on standard error and the rest is\n"
           "still written.\n"
           "\n"
           "Examples:\n"
           "  korvel export sample sample.ged\n"
           "  korvel export sample | less\n"
           "\n"
           "Exit status: 0 done (warnings included); 1 the export failed (nothing\n"
           "written); 2 a wrong command line.  See korvel(1).\n";
  }
  return "usage: korvel import [--force] FILE DATADIR\n"
         "\n"
         "Writes a new PAF 2 database into DATADIR (made when missing) from the GEDCOM\n"
         "5.5 or 5.5.1 file FILE (\"-\": standard input).  A database already in DATADIR\n"
         "is replaced only with --force.  A summary on standard error counts what PAF 2\n"
         "could not hold.\n"
         "\n"
         "Examples:\n"
         "  korvel import tree.ged family\n"
         "  korvel import --force - family < tree.ged\n"
         "\n"
         "Exit status: 0 done; 1 the import failed: nothing was imported, and the\n"
         "message says what DATADIR holds afterwards (the database that was there,\n"
         "unchanged, or none; or, when a failed --force replacement could not be\n"
         "undone, which files stand where); 2 a wrong command line.  See korvel(1).\n";
}

std::string versionText() { return std::string("korvel (KORVEL) ") + kVersionLine + "\n"; }

namespace {

// Every refusal in parseCommandLine is made here, which guarantees that kind Wrong comes with an
// error text for runCommand to print.
CommandLine wrong(std::string error) {
  CommandLine c;
  c.kind = CommandLine::Kind::Wrong;
  c.error = std::move(error);
  return c;
}

// Splits the arguments of a command into its words and options; `force` is
// set by --force when the command takes it.  False with `error` set for an
// unknown option.
bool splitArguments(const std::vector<std::string>& arguments, size_t from, bool* force,
                    std::vector<std::string>& words, std::string& error) {
  bool optionsEnded = false;
  for (size_t i = from; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Only the first "--" is dropped, and all that follows it is taken as words: "import --
    // --force dir" gives the words "--force" and "dir" and does not set force.
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && force != nullptr && a == "--force") {
      *force = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      // A lone "-" is not caught here and becomes a word, since it stands for standard input or
      // output. With a null `force`, as for export, "--force" ends up here as unknown. The
      // command's name is read from just before `from`, so `from` must be at least 1.
      error = "unknown option '" + a + "' for " + arguments[from - 1];
      return false;
    } else {
      // Empty arguments are kept as words, so that the caller can count them and refuse them by
      // name.
      words.push_back(a);
    }
  }
  return true;
}

}  // namespace

// The order of the tests matters: the general options first, then export and import, then the
// table. A table entry with the name of one of the earlier words would never be reached.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine c;
  // No arguments at all leave the CommandLine at its defaults.
  if (arguments.empty()) return c;
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h") {
    if (arguments.size() > 1) return wrong("--help takes no arguments");
    c.kind = CommandLine::Kind::Help;
    return c;
  }
  if (first == "--version") {
    if (arguments.size() > 1) return wrong("--version takes no arguments");
    c.kind = CommandLine::Kind::Version;
    return c;
  }
  std::vector<std::string> words;
  std::string error;
  if (first == "export" || first == "import") {
    // Looked for before the arguments are split, so that help is shown even next to a mistake:
    // "export --bogus --help" gives the help, not an error. The search ends at "--", after which
    // "--help" may be a file name.
    for (size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
      if (arguments[i] == "--help" || arguments[i] == "-h") {
        c.kind = CommandLine::Kind::CommandHelp;
        c.helpOf = first;
        return c;
      }
    }
  }
  if (first == "export") {
    if (!splitArguments(arguments, 1, nullptr, words, error)) return wrong(error);
    // The count is checked first because the lines below read words[0] without looking.
    if (words.empty() || words.size() > 2) {
      return wrong("export takes DATADIR and an optional FILE");
    }
    // An empty word is a script's unset variable: it would read the
    // current directory or write standard output without saying so.
    if (words[0].empty()) return wrong("export: DATADIR is empty");
    if (words.size() == 2 && words[1].empty()) return wrong("export: FILE is empty");
    c.kind = CommandLine::Kind::Export;
    c.exportOptions.dataDir = words[0];
    // Without a second word, gedcomFile keeps the default of the export options.
    if (words.size() == 2) c.exportOptions.gedcomFile = words[1];
    return c;
  }
  if (first == "import") {
    bool force = false;
    if (!splitArguments(arguments, 1, &force, words, error)) return wrong(error);
    // Both words are required, and their order is the reverse of export's: the file comes first,
    // then the directory.
    if (words.size() != 2) return wrong("import takes FILE and DATADIR");
    // Empty, DATADIR would put a database wherever the shell happens to be.
    if (words[0].empty()) return wrong("import: FILE is empty");
    if (words[1].empty()) return wrong("import: DATADIR is empty");
    c.kind = CommandLine::Kind::Import;
    c.importOptions.gedcomFile = words[0];
    c.importOptions.dataDir = words[1];
    c.importOptions.force = force;
    return c;
  }
  // The CommandLine keeps a pointer to the entry, so the table must outlive it. The arguments
  // after the name are passed on unexamined, --help included, for the command to interpret.
  if (const commands::CommandEntry* entry = commands::findCommand(first)) {
    c.kind = CommandLine::Kind::Command;
    c.command = entry;
    c.commandArguments.assign(arguments.begin() + 1, arguments.end());
    return c;
  }
  // The size test keeps an empty first argument from being indexed; it is reported as an unknown
  // command, and so is a lone "-".
  if (first.size() > 1 && first[0] == '-') return wrong("unknown option '" + first + "'");
  return wrong("unknown command '" + first + "'");
}

namespace {

// Help and version texts: a write that fails (a full disk, a closed output)
// is said in one line, as the commands say theirs, with status 1.
int writeText(std::ostream& standardOutput, std::ostream& messages, const std::string& text) {
  // Cleared first so that a value found after a failure does not stem from some earlier call.
  errno = 0;
  standardOutput << text;
  // Small texts may stay in the stream's buffer, so a full disk can go unnoticed until the flush.
  standardOutput.flush();
  if (standardOutput) return 0;
  // Saved before anything is written to `messages`, which could change errno. A stream can also
  // fail without setting it, hence the general wording for 0.
  const int error = errno;
  messages << "korvel: cannot write the standard output: "
           << (error != 0 ? std::strerror(error) : "the write failed") << "\n";
  return kExitCommandFailed;
}

}  // namespace

// The form for ordinary use, with the process's own standard input; the other overload lets the
// caller supply a different stream.
int runCommand(const CommandLine& command, std::ostream& standardOutput, std::ostream& messages) {
  return runCommand(command, standardOutput, messages, std::cin);
}

int runCommand(const CommandLine& command, std::ostream& standardOutput, std::ostream& messages,
               std::istream& standardInput) {
  switch (command.kind) {
    case CommandLine::Kind::Help:
      return writeText(standardOutput, messages, helpText());
    case CommandLine::Kind::Version:
      return writeText(standardOutput, messages, versionText());
    case CommandLine::Kind::Export:
      return gedcom::runExport(command.exportOptions, standardOutput, messages);
    case CommandLine::Kind::Import:
      return gedcom::runImport(command.importOptions, messages);
    case CommandLine::Kind::CommandHelp:
      return writeText(standardOutput, messages, commandHelpText(command.helpOf));
    case CommandLine::Kind::Command: {
      commands::CommandIo io{standardInput, standardOutput, messages};
      // Has to come before the command runs, so that what it installs is in place when the command
      // needs it.
      commands::installFindNameSearch();
      return commands::runListedCommand(*command.command, command.commandArguments, io);
    }
    // Both kinds leave the switch and end in the usage text with status kExitUsage. The dialogues
    // are not started from here, so a caller has to deal with Interactive before calling.
    case CommandLine::Kind::Wrong:
    case CommandLine::Kind::Interactive:
      break;
  }
  messages << "korvel: " << command.error << "\n" << kUsageText;
  return kExitUsage;
}

}  // namespace korvel
