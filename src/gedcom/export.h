// `korvel export DATADIR [FILE]`: the PAF 2 database of a directory as a
// GEDCOM 5.5.1 file (UTF-8, line feeds), for other genealogy programs.
//
// The file holds the fields that the charts read, and says so in its header:
// names, sex, birth and death (date and place), the parents' marriage, and
// the marriages (husband, wife, date, place, children).
//
//   - One INDI @I<rin>@ per individual record that holds a person: a record
//     whose read fields (names, sex, dates, places, marriage links) are all
//     zero (the sex may also be a blank) is an unused slot and is left out.
//     NAME "Given1 Given2 /Surname/", SEX M, F or U, BIRT and DEAT with DATE
//     and PLAC, FAMC for the parents' marriage, and FAMS for every marriage
//     record that names the individual as husband or wife (not only the
//     individual's own marriage: a family must be known from both sides),
//     the own marriage first, the others in MRIN order.
//   - One FAM @F<mrin>@ per marriage record that holds a marriage or has
//     children: HUSB, WIFE, CHIL for every individual whose parents'
//     marriage it is (in RIN order), MARR with DATE and PLAC.
//   - Texts are converted from code page 437 to UTF-8; filler at either end
//     of a piece (codes below 33, and 255) is dropped, and a piece is taken as
//     stored otherwise, also one that begins with a digit ("2nd").
//   - Dates in GEDCOM's forms (BEF, ABT, AFT, day month year, a dual year as
//     "1750/51"), every year as stored, also those after 1991 that the charts
//     leave blank.  What the GEDCOM date cannot hold is warned about: a
//     month above 12 or a day without a month is left out of the date, and a
//     dual year that is not the next year makes the date a date phrase,
//     "(Abt 1750/1755)".
//   - Places are the three pieces joined with ", ", each kept in its
//     position: a missing first or second piece leaves its place empty
//     (", Kent, England", "Ashford, , England"), so that the level of every
//     piece is kept; missing pieces at the end are left out ("Dover").
//   - A piece that holds GEDCOM's own separators is written so that every
//     reader gets the same pieces back, with a warning naming the record:
//     a "/" in a name piece becomes kNameSlash in the NAME value, beside
//     GIVN and SURN lines that hold the pieces as stored; a "," in a place
//     piece becomes kPlaceComma.  The import reads both back as stored.
//   - RINs, MRINs and piece links are read as unsigned 16-bit numbers, so
//     every record up to 65,536 is reached.  The individuals and marriages
//     are those of the whole records of the files (a partial record at the
//     end is read with zeros for the missing bytes).
//   - Damaged data (a link past the end of a file or to an unused record, a
//     name tree that runs in a circle) is warned about, naming the record;
//     the link is left out and everything else is still written.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel::gedcom {

// U+2044 FRACTION SLASH: a name piece's "/" in a NAME value.
inline constexpr const char* kNameSlash = "\xE2\x81\x84";
// U+201A SINGLE LOW-9 QUOTATION MARK: a place piece's "," in a PLAC value.
inline constexpr const char* kPlaceComma = "\xE2\x80\x9A";

// The bytes of the three files of a PAF 2 database.
struct PafFiles {
  std::string individuals;  // INDIV2.DAT
  std::string marriages;    // MARR2.DAT
  std::string names;        // NAME2.DAT
};

struct ExportResult {
  std::string gedcom;                 // the whole file
  std::vector<std::string> warnings;  // one line each, naming the record
  int individuals = 0;                // INDI records written
  int families = 0;                   // FAM records written
};

// The GEDCOM file of a database.  Never fails: damaged data is warned about
// and written as far as it can be read.
ExportResult exportGedcom(const PafFiles& files);

// Reads the three files from `dataDir` (names matched ignoring case, as the
// charts do).  A missing MARR2.DAT or NAME2.DAT reads as empty and adds a
// warning.  Returns false with `error` set when INDIV2.DAT is missing or
// empty, or a file cannot be read.
bool readPafFiles(const std::string& dataDir, PafFiles& files, std::vector<std::string>& warnings,
                  std::string& error);

struct ExportOptions {
  std::string dataDir;     // the directory of the PAF 2 database
  std::string gedcomFile;  // the file written; empty or "-" for standard output
};

// Reads the database and writes the GEDCOM file (to `standardOutput` for
// "-"); warnings and errors go to `messages`.  Nothing is written when the
// database cannot be read.  Returns the exit status: 0 written (also with
// warnings), 1 not written.
int runExport(const ExportOptions& options, std::ostream& standardOutput, std::ostream& messages);

}  // namespace korvel::gedcom
