// Fuzz target: the GEDCOM import over an arbitrary file.
//
// Input: the bytes of a GEDCOM file (any character set, any damage).
// Checks:
//   - the import either refuses the file with a GedcomError that names a
//     line within the file (or no line), or gives three files;
//   - the files are whole records, each header as the readers take it;
//   - every link of an individual or a marriage designates a record of its
//     file (a piece, a marriage, an individual);
//   - the name search finds every stored piece at its own record;
//   - the import in memory that keeps the originals gives the same records
//     with the same texts to the charts, and a UTF-8 text without controls
//     for each piece.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "console/unicode_text.h"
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

  gedcom::ImportedDatabase kept;
  try {
    kept = gedcom::importGedcom(std::string(input), true);
  } catch (const gedcom::GedcomError& e) {
    // Only more distinct UTF-8 texts than piece links could refuse it.
    KORVEL_FUZZ_CHECK(std::string_view(e.what()).find("65,534") != std::string_view::npos,
                      "refused only with its originals: %s", e.what());
    return 0;
  }
  KORVEL_FUZZ_CHECK(kept.individuals.size() == db.individuals.size() &&
                        kept.marriages.size() == db.marriages.size(),
                    "the originals change the records");
  const int keptRecords = static_cast<int>(kept.names.size() / kNamePieceRecordLength);
  KORVEL_FUZZ_CHECK(kept.pieceOriginals.size() == keptRecords - 2, "%d originals of %d pieces",
                    kept.pieceOriginals.size(), keptRecords - 2);
  for (int link = 2; link < keptRecords; ++link) {
    const std::string_view text = kept.pieceOriginals.text(link);
    KORVEL_FUZZ_CHECK(!text.empty() && text.back() != ' ' && withoutControls(text) == text,
                      "original of piece %d: %.*s", link, static_cast<int>(text.size()),
                      text.data());
  }
  auto storedText = [](const std::string& names, int link) {
    if (link == 0) return std::string();
    return trimPieceText(NamePieceRecord(reinterpret_cast<const uint8_t*>(names.data()) +
                                         static_cast<size_t>(link) * kNamePieceRecordLength)
                             .pieceText());
  };
  for (int rin = 1; rin <= individuals; ++rin) {
    const size_t at = static_cast<size_t>(rin) * kIndividualRecordLength;
    const IndividualRecord a(reinterpret_cast<const uint8_t*>(db.individuals.data()) + at);
    const IndividualRecord b(reinterpret_cast<const uint8_t*>(kept.individuals.data()) + at);
    const int linksA[] = {a.surnamePiece(), a.givenPiece1(), a.givenPiece2(),
                          a.birthPlace(1),  a.birthPlace(2), a.birthPlace(3),
                          a.deathPlace(1),  a.deathPlace(2), a.deathPlace(3)};
    const int linksB[] = {b.surnamePiece(), b.givenPiece1(), b.givenPiece2(),
                          b.birthPlace(1),  b.birthPlace(2), b.birthPlace(3),
                          b.deathPlace(1),  b.deathPlace(2), b.deathPlace(3)};
    for (int i = 0; i < 9; ++i) {
      KORVEL_FUZZ_CHECK(storedText(db.names, linksA[i]) == storedText(kept.names, linksB[i]),
                        "RIN %d piece %d reads otherwise with the originals", rin, i);
    }
  }
  return 0;
}
