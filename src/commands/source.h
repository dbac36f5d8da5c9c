// The SOURCE of a command: the tree that a chart or a search reads, held
// whole in memory.
//
//   korvel COMMAND SOURCE ...
//     SOURCE a directory       a PAF 2 database: INDIV2.DAT, MARR2.DAT and
//                              NAME2.DAT (any case of their names), read
//                              into memory
//     SOURCE a file, or "-"    a GEDCOM file (standard input for "-"), made
//                              into a PAF 2 database in memory by the
//                              import's reader
//
// Nothing is written anywhere: no index, no report file, no temporary
// database.  The chart code runs as it does in the dialogues, through
// program(): a run context whose files are the source's three files in
// memory (the index a command builds is made there too), whose screen
// nobody sees, and which has no printer.  A failure of a file or record
// operation in that run (a record number that a damaged database makes
// below 1) throws SourceFailure instead of asking Abort or Retry.
//
// For searches and family walks the records can also be read directly
// (individual(), marriage(), pieceText(), fields()): RIN r is record r + 1
// of INDIV2.DAT, a record past the end of a file reads as zeros, as the
// dialogues read them.  The source holds each file's bytes once: the
// direct reads and the chart code's channels read the same bytes.  Texts
// are code page 437 bytes as stored (cp437TextToUtf8 in console/cp437.h
// makes them UTF-8).
//
// A GEDCOM source also keeps each piece's text as the file wrote it, in
// UTF-8 (originalPieceText): the letters that code page 437 lacks (Greek,
// Cyrillic, "ł", "ő", Chinese) are there, where the PAF image has their
// nearest letters or "?".  displayFields() gives a person's texts from them
// for the drawn charts and the name search; the text charts read the PAF
// image, as the dialogue's report files hold it.
//
// A GEDCOM source keeps the ids of its individuals: gedcomId(rin) is
// "@I0044@" for the RIN the import gave @I0044@, and rinOfGedcomId finds the
// RIN again.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/paf_image.h"
#include "paf/person.h"
#include "paf/records.h"
#include "run/program.h"

namespace korvel::commands {

// A SOURCE that cannot be read (no such directory or file, no PAF 2
// database in the directory, a GEDCOM file the import refuses): what() is
// the message, without "korvel: ".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A failed file or record operation while the chart code reads a source.
struct SourceFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Source {
 public:
  enum class Kind { kPafDirectory, kGedcom };

  // Reads SOURCE ("-": a GEDCOM file on `standardInput`).  Throws
  // SourceError.  What the import could not hold in PAF 2 is not reported.
  static std::unique_ptr<Source> open(const std::string& argument, std::istream& standardInput);
  // A source made of the three files' bytes (tests, and the GEDCOM path).
  static std::unique_ptr<Source> fromBytes(std::string individuals, std::string marriages,
                                           std::string names, Kind kind = Kind::kPafDirectory);

  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  Kind kind() const { return kind_; }
  bool isGedcom() const { return kind_ == Kind::kGedcom; }

  // The highest RIN there is a record for: highestRin of the header, but no
  // more than the records INDIV2.DAT holds (a last record cut short counts).
  int lastRin() const { return lastRin_; }

  // Records of the source (views that live as long as the source).
  IndividualRecord individual(double rin) const;
  MarriageRecord marriage(double mrin) const;
  // The text of the name or place piece of link `link`, as the charts read
  // it (trailing filler trimmed); empty for link 0 or no such piece.
  std::string pieceText(int link) const;
  // The links that NAME2.DAT has a record for (0 to pieceLinks() - 1, a
  // last record cut short counting); a link past them names no piece.
  size_t pieceLinks() const {
    return (names_.bytes->size() + kNamePieceRecordLength - 1) / kNamePieceRecordLength;
  }

  // The father and mother of `rin`: the husband and wife of its parents'
  // marriage, as the index build takes them (0: none).
  uint16_t father(double rin) const;
  uint16_t mother(double rin) const;

  // The display texts of `rin`, as both charts show them.
  PersonFields fields(double rin);

  // Whether the source holds the pieces' texts as a GEDCOM file wrote them.
  bool hasOriginalTexts() const { return originals_.size() > 0; }
  // The UTF-8 text of the piece of link `link` as the GEDCOM file wrote it
  // (not cut to 17 characters); empty for a link that has none, and for
  // every link of a PAF source.
  std::string_view originalPieceText(int link) const { return originals_.text(link); }
  // The display texts of `rin` as fields() has them, in UTF-8, the surname
  // in capitals of its own script ("ΠΑΠΑΔΟΠΟΥΛΟΣ", "WÓJCIK", "NÚÑEZ", where
  // code page 437 has no "Ú"): from the originals for a GEDCOM source (each
  // piece shown where the charts show one), from the code page 437 texts
  // for a PAF source.
  PersonFields displayFields(double rin);
  // The pieces of displayFields for a GEDCOM source one by one, for a list
  // that forms each piece's text once: the text shown for the piece of link
  // `link` appended to `out` (false, and nothing appended, when the charts
  // show no piece for it), and the surname shown for a surname piece.
  bool appendOriginalPiece(int link, std::string& out) const;
  std::string originalSurnameText(int link) const;

  // "@I0044@" for a GEDCOM source, "" for a PAF source or a RIN no id has.
  std::string gedcomId(int rin) const;
  // The RIN of a GEDCOM id ("@I0044@"; the "@"s may be left out); nothing
  // for a PAF source or an id the file does not have.
  std::optional<int> rinOfGedcomId(std::string_view id) const;

  // Whether `path` names one of the files the source was read from (the
  // GEDCOM file, standard input's file for "-", or INDIV2.DAT, MARR2.DAT
  // and NAME2.DAT of the directory, also in another case of their names,
  // there or not).
  bool readFrom(const std::string& path) const;

  // The run context of the chart code (see above).  Channels 1 to 3 hold
  // the three files' names: program().individualsName and the others.
  Program& program();

  struct Run;

 private:
  Source();
  // One of the three files: its bytes as read (shared with the memory
  // volume the chart code reads), and a last record cut short padded with
  // zeros to a whole one.
  struct File {
    void hold(std::string bytes, int recordLength);
    std::shared_ptr<const std::string> bytes;
    std::string paddedLast;
    int recordLength = 1;
  };

  void setGedcomIds(std::vector<std::string> ids);
  // Whether the charts show a piece for `link` (as appendNamePiece decides).
  bool showsPiece(int link) const;
  static const uint8_t* record(const File& file, double number);

  Kind kind_ = Kind::kPafDirectory;
  File individuals_;
  File marriages_;
  File names_;
  int lastRin_ = 0;
  std::vector<std::string> idOfRin_;  // [rin]: the id without "@"
  gedcom::PieceOriginals originals_;  // GEDCOM: the pieces' UTF-8 texts
  std::vector<std::string> readFiles_;
  std::string directory_;  // a PAF source's directory, ending in "/"
  // The file that standard input was, for "-" ("< tree.ged"): its device
  // and inode, 0 and 0 for a pipe or a terminal.
  uint64_t inputDevice_ = 0;
  uint64_t inputInode_ = 0;
  std::unique_ptr<Run> run_;
};

}  // namespace korvel::commands
