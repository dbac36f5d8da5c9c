// korvel_mkdb: writes a PAF 2 database (INDIV2.DAT, MARR2.DAT, NAME2.DAT,
// in capitals as on a DOS disk) into a directory, either from a family
// written as text (the form is described in tests/support/family_text.h) or
// as one of the made-up full-scale databases of tests/support/synthetic_db.h.
//
//   korvel_mkdb FAMILY.TXT DIR
//   korvel_mkdb --synthetic wide|deep|surname|pedigree DIR
#include <strings.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "support/family_text.h"
#include "support/harness.h"
#include "support/paf_builder.h"
#include "support/synthetic_db.h"

namespace {

using korvel::test::NameCase;
using korvel::test::PafBuilder;
using korvel::test::PafFile;

int usage() {
  std::cerr << "usage: korvel_mkdb FAMILY.TXT DIR\n"
               "       korvel_mkdb --synthetic wide|deep|surname|pedigree DIR\n";
  return 2;
}

// Writes the files in capitals.  The program opens a file of the exact name
// it forms before one that differs only in case, so other spellings of the
// three names are removed first: they would hide the new files.
void writeDatabase(const PafBuilder& db, const std::string& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  for (PafFile file : {PafFile::kIndividuals, PafFile::kMarriages, PafFile::kNames}) {
    const std::string name = PafBuilder::fileName(file, NameCase::kUpper);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      const std::string found = entry.path().filename().string();
      if (found != name && strcasecmp(found.c_str(), name.c_str()) == 0) {
        std::cerr << "korvel_mkdb: removing " << entry.path().string() << "\n";
        fs::remove(entry.path());
      }
    }
  }
  db.write(dir, NameCase::kUpper);
  std::cout << dir << ": " << db.individualCount() << " individuals, " << db.marriageCount()
            << " marriages, " << db.nameRecordCount() << " name records\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvel::test;
  try {
    if (argc == 4 && std::string(argv[1]) == "--synthetic") {
      const auto kind = syntheticKindNamed(argv[2]);
      if (!kind) return usage();
      const SyntheticDatabase db = makeSyntheticDatabase(*kind);
      writeDatabase(db.builder, argv[3]);
      const int deepest = static_cast<int>(db.entriesPerGeneration.size());
      for (int g : {10, 20, 30, 40, 45, 50, 53}) {
        if (g >= deepest) g = deepest;
        std::cout << "  index of RIN 1 for " << g << " generations: " << db.entriesFor(g)
                  << " entries, " << 12 * db.entriesFor(g) << " bytes\n";
        if (g == deepest) break;
      }
      std::cout << "  deepest ancestor RIN " << db.deepestAncestor << "; only RIN " << db.rareRin
                << " is " << db.rareSurname << ", " << db.rareGiven << "\n";
      return 0;
    }
    if (argc != 3 || argv[1][0] == '-') return usage();
    const std::string text = readFile(argv[1]);
    if (text.empty() && !std::filesystem::exists(argv[1])) {
      std::cerr << "korvel_mkdb: cannot read " << argv[1] << "\n";
      return 1;
    }
    writeDatabase(buildFamily(text), argv[2]);
    return 0;
  } catch (const FamilyTextError& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "korvel_mkdb: " << e.what() << "\n";
    return 1;
  }
}
