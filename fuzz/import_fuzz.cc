// Fuzz target: the GEDCOM import over an arbitrary file.
//
// Input: the bytes of a GEDCOM file (any character set, any damage).
// Checks:
//   - the import either refuses the file with a GedcomError that names a
//     line within the file (or no line), or gives three files;
//   - the files are whole records, each header as the readers take it;
//   - every link of an individual or a marriage designates a record of its
//     file (a piece, a marriage, an individual);
//   - the name search finds every stored piece at its own record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "fuzz_support.h"
#include "gedcom/gedcom_error.h"
#include "gedcom/import.h"
#include "paf/names.h"
#include "paf/records.h"
#include "support/harness.h"

using namespace korvel;

namespace {

class NoFaults : public FaultReporter {
 public:
  void fault(int code) override {
    std::fprintf(stderr, "unexpected file failure, code %d\n", code);
    std::abort();
  }
};

int lineCount(std::string_view bytes) {
  int lines = 1;
  for (char c : bytes) lines += c == '\n' || c == '\r';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  gedcom::ImportedDatabase db;
  try {
    db = gedcom::importGedcom(std::string(input));
  } catch (const gedcom::GedcomError& e) {
    // UTF-16 counts its lines in two-byte units; a byte count bounds both.
    KORVEL_FUZZ_CHECK(e.line() >= 0 && e.line() <= lineCount(input), "error on line %d: %s",
                      e.line(), e.what());
    return 0;
  }
  KORVEL_FUZZ_CHECK(db.individuals.size() % kIndividualRecordLength == 0, "INDIV2.DAT %zu bytes",
                    db.individuals.size());
  KORVEL_FUZZ_CHECK(db.marriages.size() % kMarriageRecordLength == 0, "MARR2.DAT %zu bytes",
                    db.marriages.size());
  KORVEL_FUZZ_CHECK(db.names.size() % kNamePieceRecordLength == 0 && db.names.size() >= 42,
                    "NAME2.DAT %zu bytes", db.names.size());
  const int individuals = static_cast<int>(db.individuals.size() / kIndividualRecordLength) - 1;
  const int marriages = static_cast<int>(db.marriages.size() / kMarriageRecordLength) - 1;
  // Records of NAME2.DAT: the header, the root and a piece in each other.
  const int nameRecords = static_cast<int>(db.names.size() / kNamePieceRecordLength);
  KORVEL_FUZZ_CHECK(
      highestRinOf(reinterpret_cast<const uint8_t*>(db.individuals.data())) == individuals,
      "highestRin of %d individuals", individuals);

  auto piece = [&](int link) {
    KORVEL_FUZZ_CHECK(link == 0 || (link >= 2 && link < nameRecords), "piece link %d", link);
  };
  for (int rin = 1; rin <= individuals; ++rin) {
    const IndividualRecord r(reinterpret_cast<const uint8_t*>(db.individuals.data()) +
                             rin * kIndividualRecordLength);
    piece(r.surnamePiece());
    piece(r.givenPiece1());
    piece(r.givenPiece2());
    for (int i = 1; i <= 3; ++i) {
      piece(r.birthPlace(i));
      piece(r.deathPlace(i));
    }
    // MRINs are 16-bit numbers read unsigned.
    const int own = static_cast<uint16_t>(r.ownMarriage());
    const int parents = static_cast<uint16_t>(r.parentsMarriage());
    KORVEL_FUZZ_CHECK(own <= marriages, "RIN %d ownMarriage %d", rin, own);
    KORVEL_FUZZ_CHECK(parents <= marriages, "RIN %d parentsMarriage %d", rin, parents);
  }
  for (int mrin = 1; mrin <= marriages; ++mrin) {
    const MarriageRecord m(reinterpret_cast<const uint8_t*>(db.marriages.data()) +
                           mrin * kMarriageRecordLength);
    const int husband = static_cast<uint16_t>(m.husbandRin());
    const int wife = static_cast<uint16_t>(m.wifeRin());
    KORVEL_FUZZ_CHECK(husband <= individuals && wife <= individuals, "MRIN %d spouses %d %d", mrin,
                      husband, wife);
    for (int i = 1; i <= 3; ++i) piece(m.marriagePlace(i));
  }

  fuzz::ScratchDir& dir = fuzz::ScratchDir::instance();
  dir.write("name2.dat", db.names);
  test::ScriptedInput keys;
  test::StringOutput output;
  Screen screen(output);
  KeyReader reader(keys);
  Console console(screen, reader);
  NoFaults faults;
  Files files(faults);
  test::MemoryPrinter printer(faults);
  Program p(console, files, printer);
  files.openRandom(kNamesChannel, dir.path() + "name2.dat", kNamePieceRecordLength,
                   Access::ReadOnly);
  for (int link = 2; link < nameRecords; ++link) {
    // Found from its text as stored and in capitals, at its own record.
    const std::string stored = trimPieceText(readPiece(p, link).pieceText());
    const std::vector<PieceSet> found = findNamedPieces(p, {stored, capitalsOf(stored)});
    for (const PieceSet& set : found) {
      KORVEL_FUZZ_CHECK(set.contains(link + 1), "piece %d (%s) not found at its record", link,
                        stored.c_str());
    }
  }
  files.closeAll();
  return 0;
}
