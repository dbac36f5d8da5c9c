// `korvel import FILE DATADIR`: a new PAF 2 database from a GEDCOM file.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/paf_image.h"

namespace korvel::gedcom {

struct ImportOptions {
  std::string gedcomFile;  // the GEDCOM file to read ("-" for standard input)
  std::string dataDir;     // where INDIV2.DAT, MARR2.DAT and NAME2.DAT are written
  bool force = false;      // replace a database that is already there
  // How files are renamed (rename(2)); a test puts a failing one here.
  std::function<int(const char* from, const char* to)> rename = ::rename;
};

// A GEDCOM file made into the three PAF 2 files, in memory.
struct ImportedDatabase {
  std::string individuals;  // INDIV2.DAT
  std::string marriages;    // MARR2.DAT
  std::string names;        // NAME2.DAT
  int individualCount = 0;
  int marriageCount = 0;
  std::string charset;       // the character set the file was read in
  bool numbersKept = false;  // RINs and MRINs are the numbers of the ids
  // The id of each RIN's individual, without the "@"s: [rin - 1] ("I0044");
  // empty for a RIN that no individual of the file was given.
  std::vector<std::string> individualIds;
  std::string summary;  // what PAF 2 could not hold, one line each
  // With the originals kept: the UTF-8 text of each piece link, as the file
  // wrote it (controls as blanks, trailing blanks dropped), not cut to 17
  // characters.
  PieceOriginals pieceOriginals;
};

// The database of a whole GEDCOM file.  Throws GedcomError (gedcom_error.h),
// naming the line, when the file cannot be imported.  `keepOriginals` keeps
// the UTF-8 text of every name and place piece beside the code page 437
// one, each distinct UTF-8 text a piece of its own (PieceStore), for the
// commands that show names as the file wrote them; the import to disk goes
// without (PAF 2 has no room for them).
ImportedDatabase importGedcom(std::string bytes, bool keepOriginals = false);

// Reads the GEDCOM file and writes the three PAF 2 files into the data
// directory, or nothing at all when the input is bad or the database exists
// (without force).  Errors and the summary of what PAF 2 could not hold go to
// `messages`.  Returns the exit status: 0 written, 1 not written.
int runImport(const ImportOptions& options, std::ostream& messages);

}  // namespace korvel::gedcom
