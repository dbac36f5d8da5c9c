/*
 * Holds the table from which commands are looked up, described and run. A caller finds an entry by
 * name with findCommand and passes it to runListedCommand, which either prints the help put
 * together from the entry and the two shared texts below, or hands the arguments to the entry's
 * function. The commands also come back to the table for their own usage line when they report a
 * wrong command line, so a usage text is written in one place.
 */
#include "commands/commands.h"

#include <cerrno>
#include <cstring>

#include "commands/ahnentafel.h"
#include "commands/descent.h"
#include "commands/find.h"
#include "commands/pedigree.h"
#include "commands/relationship.h"

namespace korvel::commands {

// The text ends with a line end, as the help of an entry does; runListedCommand adds one more
// after each to make the blank line between the parts.
const char* const kSourceAndPersonHelp =
    "SOURCE is a PAF 2 data directory (INDIV2.DAT, MARR2.DAT, NAME2.DAT) or a\n"
    "GEDCOM file (\"-\": standard input), read into memory; nothing is written.\n"
    "PERSON is a RIN (\"1\"), a GEDCOM id of a GEDCOM source (\"@I0044@\"), or a\n"
    "name that `korvel find` gives exactly one person for (\"thomas edward harrow\");\n"
    "a name that gives several people lists them on standard error.\n";

// These numbers must stay in step with the kExit constants in command.h. Status 1 stands for both
// kExitNotFound and kExitFailed, so only the message tells the two apart.
const char* const kCommandExitHelp =
    "Exit status: 0 done; 1 not found, no line, or a failure (a message says\n"
    "why); 2 a wrong command line, or a name that gives several people.\n";

// The table is built on the first call and lives until the program ends, which lets findCommand
// hand out pointers into it and lets commands keep views of its usage texts. The fields are views,
// so each text put in must last as long: string literals do, a temporary string would not. A name
// here must also match the one its command passes to findCommand, since that command uses the
// result without testing for nullptr.
const std::vector<CommandEntry>& commandTable() {
  static const std::vector<CommandEntry> table = {
      {"find", kFindUsage, kFindSummary, kFindHelp, runFind},
      {"ahnentafel",
       "korvel ahnentafel SOURCE PERSON [--generations N] [--output FILE] [--encoding utf-8|cp437]",
       "the Ahnentafel chart of PERSON",
       "The Ahnentafel chart of PERSON for N generations (default 10; 1 to 53): the\n"
       "lines that the dialogue's chart writes to AHNENTAF.TXT for that base person\n"
       "and number of generations, to standard output or FILE.  UTF-8 with LF line\n"
       "ends; --encoding cp437 gives the report file's bytes exactly (code page 437,\n"
       "CR LF).  No index and no report file is written.\n"
       "\n"
       "Examples:\n"
       "  korvel ahnentafel sample 1\n"
       "  korvel ahnentafel sample 'thomas edward harrow' --generations 5\n"
       "  korvel ahnentafel tree.ged @I0044@ --output chart.txt\n"
       "  korvel ahnentafel sample 1 --encoding cp437 > AHNENTAF.TXT\n",
       runAhnentafel},
      {"descent",
       "korvel descent SOURCE ANCESTOR DESCENDANT [--title TEXT] [--output FILE] "
       "[--encoding utf-8|cp437]",
       "the descent-line chart from ANCESTOR down to DESCENDANT",
       "The descent-line chart from ANCESTOR down to DESCENDANT, ending with the\n"
       "relationship sentence: the lines that the dialogue's chart writes to\n"
       "DESCDAT.TXT (titled TEXT; none by default) when the index is built for\n"
       "DESCENDANT with 53 generations, so the line is the one the dialogue draws.\n"
       "No line between them: a message naming both, exit status 1.  UTF-8 with LF\n"
       "line ends; --encoding cp437 gives the report file's bytes exactly.\n"
       "\n"
       "Examples:\n"
       "  korvel descent sample 18 1\n"
       "  korvel descent sample 'isabel ortega' 'thomas edward harrow' --title 'The Harrows'\n"
       "  korvel descent tree.ged @I0044@ @I0001@ --output line.txt\n",
       runDescent},
      {"relationship", kRelationshipUsage, kRelationshipSummary, kRelationshipHelp,
       runRelationship},
      {"pedigree",
       "korvel pedigree SOURCE PERSON [--generations N] [--fan] [--paper a4|letter] "
       "[--empty-boxes] [--format pdf|svg|png] [--print] [--output FILE]",
       "the ancestors of PERSON drawn: a pedigree or a fan chart (PDF, SVG, PNG)",
       "The ancestors of PERSON drawn as a pedigree chart: PERSON at the left, the\n"
       "parents of each person to the right, one box per person with name, birth\n"
       "and death.  A PDF has pages of the paper (--paper, default a4), at most five\n"
       "generations a page; a person whose ancestors go on to another page carries\n"
       "that page's number, and that page starts with the person again.  SVG and\n"
       "PNG hold all generations in one picture.  N: 1 to 16, default 5.\n"
       "--fan draws a fan chart instead: PERSON in the middle of a half circle,\n"
       "each generation a ring, the father's side left (N: 1 to 10, default 6).\n"
       "An ancestor who stands more than once is drawn each time, marked after the\n"
       "first with the number of the first (\"= 16\").  Unknown parents have no box;\n"
       "--empty-boxes draws empty ones to fill in by hand.\n"
       "FILE ending in .pdf, .svg or .png gives that format; FILE \"-\" writes standard\n"
       "output, with --format.  --print sends the PDF to the printer that\n"
       "KORVEL_PRINTER names (cups:QUEUE, or cups: for CUPS's default destination;\n"
       "unset: CUPS's default destination); a printer device or a raw queue cannot\n"
       "print a picture (exit status 1).\n"
       "\n"
       "Examples:\n"
       "  korvel pedigree sample 1 --output harrow.pdf\n"
       "  korvel pedigree sample 'thomas edward harrow' --generations 10 --paper letter --output tree.pdf\n"
       "  korvel pedigree sample 1 --fan --output fan.svg\n"
       "  korvel pedigree tree.ged @I0044@ --format png --output - > pedigree.png\n"
       "  KORVEL_PRINTER=cups:office korvel pedigree sample 1 --print\n",
       runPedigree},
  };
  return table;
}

int runListedCommand(const CommandEntry& entry, const std::vector<std::string>& arguments,
                     CommandIo& io) {
  // Help is looked for before the command parses anything, so "korvel ahnentafel --help" works
  // without SOURCE and PERSON, and a wrong option beside it is not reported. The search knows
  // nothing of which options take values: in "--title --help" the second word still asks for help.
  // After "--" it is an ordinary word.
  for (const std::string& a : arguments) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      // Cleared so that unwritable names a cause only if this write sets one, not an errno left
      // over from earlier work.
      errno = 0;
      io.out << "usage: " << entry.usage << "\n\n"
             << entry.help << "\n"
             << kSourceAndPersonHelp << "\n"
             << kCommandExitHelp << "See korvel(1).\n";
      // Buffered text may fail only when it is sent on, for example to a full disk. Without the
      // flush the test below could report success for help that never arrived.
      io.out.flush();
      if (io.out) return kExitDone;
      return unwritable(io);
    }
  }
  // The arguments go on unchanged, and the command's own exit status is returned as it is.
  return entry.run(arguments, io);
}

// The match is exact, including case: "descent" is found, while "Descent" or a shortened "desc"
// gives nullptr.
const CommandEntry* findCommand(std::string_view name) {
  // Taken by reference, because the address returned must be that of the entry in the table and
  // not of a copy that ends with the loop.
  for (const CommandEntry& entry : commandTable()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace korvel::commands
