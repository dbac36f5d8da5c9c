// `korvel relationship SOURCE PERSON1 PERSON2 [--format tsv]`: how two
// people are related by blood (kinship.h).
//
//   text (default)  for each nearest common ancestor, or couple of them,
//                   nearest first: the sentence ("Ann HARROW is the first
//                   cousin once removed of Thomas Edward HARROW"; "is also
//                   the" for the further ones), the common ancestors with
//                   their RINs (and GEDCOM ids) and the generations up to
//                   them, then the lines down from them to each of the two,
//                   as descent-line charts
//   --format tsv    one line per nearest common ancestor or couple: their
//                   RINs ("+" joins a couple), the generations from PERSON1
//                   up to them, from PERSON2, and the term
//
// Not related by blood: a sentence that says so (text), nothing (tsv), and
// exit status 1.  PERSON1 and PERSON2 the same person: the sentence "... is
// the same person as ..." (tsv: the RIN, 0, 0, "same person"), exit status 0.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/kinship.h"

namespace korvel::commands {

class Source;

// The parents of every person of the source, for the kinship walk.
ParentTable parentTableOf(const Source& source);

// The name as the relationship sentence shows it: given names, then the
// surname in capitals, single blanks between ("Thomas Edward HARROW"), UTF-8;
// a GEDCOM source's as the file wrote it, surname in the capitals of its
// own script ("Γεώργιος ΠΑΠΑΔΟΠΟΥΛΟΣ").
std::string sentenceName(Source& source, int rin);

// The command, with its arguments after "relationship"; the exit status.
int runRelationship(const std::vector<std::string>& arguments, CommandIo& io);

// For the table of commands: usage, summary and help.
extern const char* const kRelationshipUsage;
extern const char* const kRelationshipSummary;
extern const char* const kRelationshipHelp;

}  // namespace korvel::commands
