// `korvel find SOURCE NAME... [--format tsv] [--soundex]`: the people whose
// name NAME gives (name_match.h), one line each in RIN order.
//
//   text (default)  RIN, the GEDCOM id for a GEDCOM source, the name as the
//                   charts show it ("HARROW, Thomas Edward"), birth and
//                   death as the charts show them ("b: 14 Mar 1921
//                   Canterbury, Kent, England"), in aligned columns, UTF-8
//   --format tsv    a header line, then the same fields separated by tabs,
//                   date and place apart
//
// Exit status 0 when someone is found, 1 when no one is, 2 for a wrong
// command line.  The same search finds a PERSON given by name for every
// command (installFindNameSearch).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/name_match.h"

namespace korvel::commands {

class Source;

// The RINs of the people the matcher finds, in RIN order.
std::vector<int> findPeople(Source& source, const NameMatcher& matcher);

// The lines of `find` for these people.
void listPeople(Source& source, const std::vector<int>& rins, bool tsv, std::ostream& out);

// The command, with its arguments after "find"; the exit status.
int runFind(const std::vector<std::string>& arguments, CommandIo& io);

// Makes find's search the one by which every command finds a PERSON given
// by name.
void installFindNameSearch();

// For the table of commands: usage, summary and help.
extern const char* const kFindUsage;
extern const char* const kFindSummary;
extern const char* const kFindHelp;

}  // namespace korvel::commands
