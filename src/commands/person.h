// The PERSON of a command: who a chart is of, or between.
//
//   PERSON  a RIN ("44"), a GEDCOM id for a GEDCOM source ("@I0044@"), or
//           a name that `korvel find` gives exactly one person for
//           ("thomas edward harrow")
//
// A name that gives several people lists them on the messages stream as
// `find` lists them, after a one-line message (exit status 2); a name that
// gives no one, an id the file does not have, a RIN outside the database
// and a RIN whose record holds no one are "not found" (exit status 1).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/source.h"

namespace korvel::commands {

// The name search of `korvel find`, as the commands use it for a PERSON
// given by name.
struct NameSearch {
  // The RINs of the people that NAME (the PERSON argument, words separated
  // by blanks) finds, in RIN order.
  std::function<std::vector<int>(Source&, std::string_view name)> find;
  // Lists those people as `find` lists them (its lines, UTF-8).
  std::function<void(Source&, const std::vector<int>& rins, std::ostream&)> list;
};

// The search the commands use.  Until `find` fills it in (setNameSearch at
// start-up, flow/command_line.cc), each word of the name must begin the
// surname or a given name, letters compared without regard to ASCII case,
// and the list shows RIN and name.
const NameSearch& nameSearch();
void setNameSearch(NameSearch search);

struct ResolvedPerson {
  enum class Outcome { kFound, kNotFound, kAmbiguous };
  Outcome outcome = Outcome::kNotFound;
  int rin = 0;
};

// Finds PERSON in the source.  Not found and ambiguous have written their
// message (and the list) to `messages`: "korvel: no one in sample is
// 'harrow zed'" or "korvel: 'harrow' is 12 people in sample; give a RIN or
// more of the name:", `sourceName` naming the source.
ResolvedPerson resolvePerson(Source& source, std::string_view person, std::ostream& messages,
                             const std::string& sourceName, const NameSearch& search = nameSearch());

// The exit status for a person that was not found (1) or is ambiguous (2).
int exitStatusOf(const ResolvedPerson& person);

}  // namespace korvel::commands
