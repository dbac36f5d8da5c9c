// `korvel import FILE DATADIR`: a new PAF 2 database from a GEDCOM file.
#pragma once

#include <ostream>
#include <string>

namespace korvel::gedcom {

struct ImportOptions {
  std::string gedcomFile;  // the GEDCOM file to read ("-" for standard input)
  std::string dataDir;     // where INDIV2.DAT, MARR2.DAT and NAME2.DAT are written
  bool force = false;      // replace a database that is already there
};

// Reads the GEDCOM file and writes the three PAF 2 files into the data
// directory, or nothing at all when the input is bad or the database exists
// (without force).  Errors and the summary of what PAF 2 could not hold go to
// `messages`.  Returns the exit status: 0 written, 1 not written.
int runImport(const ImportOptions& options, std::ostream& messages);

}  // namespace korvel::gedcom
