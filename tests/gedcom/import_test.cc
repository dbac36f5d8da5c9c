// The import as a whole: a GEDCOM file in, the three PAF 2 files out, read
// back with the charts' own record, piece and date readers.
#include "gedcom/import.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "gedcom/export.h"
#include "paf/dates.h"
#include "paf/names.h"
#include "paf/person.h"
#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using gedcom::ImportOptions;
using gedcom::runImport;

// The outcome of one importer run: the status runImport returned, 0 when the files were written
// and 1 when the input or the target was refused, and all the text it put on its message stream.
// Most checks print the text when they fail.
struct Imported {
  int status;
  std::string messages;
};

class ImportTest : public ::testing::Test {
 protected:
  // Imports `text` (a GEDCOM file) into the directory db/ of the test's
  // temporary directory.
  Imported import(std::string_view text, bool force = false) {
    dir.write("in.ged", text);
    std::ostringstream messages;
    const int status = runImport(ImportOptions{dir.file("in.ged"), database(), force}, messages);
    return {status, messages.str()};
  }
  std::string database() const { return dir.file("db"); }
  std::string dbFile(std::string_view name) const { return database() + "/" + std::string(name); }
  std::vector<std::string> dbEntries() const {
    std::vector<std::string> names;
    if (!fs::is_directory(database())) return names;
    for (const auto& entry : fs::directory_iterator(database())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void open() { openPafFiles(h.files, database()); }
  PersonFields person(int rin) {
    PersonFields fields;
    readPersonFields(h.program, fields, rin);
    return fields;
  }
  std::string name(int rin) {
    const PersonFields f = person(rin);
    return f.surnameText + f.givenText1 + f.givenText2;
  }
  IndividualRecord individual(int rin) { return readIndividual(h.program, rin); }
  // The stored texts of a person's name pieces: surname, given 1, given 2.
  std::vector<std::string> namePieces(int rin) {
    const IndividualRecord r = individual(rin);
    return {pieceText(r.surnamePiece()), pieceText(r.givenPiece1()), pieceText(r.givenPiece2())};
  }
  std::string pieceText(int link) {
    return link == 0 ? "" : trimPieceText(readPiece(h.program, link).pieceText());
  }
  MarriageRecord marriage(int mrin) { return readMarriage(h.program, mrin); }
  double highestRin() { return highestRinOf(h.files.readRecord(kIndividualsChannel, 1)); }

  TempDir dir;
  Harness h;
};

// One line per item, in the file's form.
std::string gedcom(std::initializer_list<std::string_view> lines) {
  std::string text = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n";
  for (std::string_view line : lines) {
    text += line;
    text += "\n";
  }
  return text + "0 TRLR\n";
}

// Sample with one case of each counted loss: the third given name Henry, the suffix Jr, a second
// NAME, a fourth place piece, a date range, a second FAMS, an adoptive FAMC, a link to @NOWHERE@
// and the sex X. FAM2 stands before FAM1 so that file order and the digits in the ids disagree.
const std::string kFamily = gedcom({
    "0 @P1@ INDI",
    "1 NAME John William Henry /Smith/ Jr",
    "1 NAME Johnny /Smith/",
    "1 SEX M",
    "1 BIRT",
    "2 DATE ABT 1850",
    "2 PLAC Dover, Kent, England, United Kingdom",
    "2 SOUR @S1@",
    "1 DEAT",
    "2 DATE BET 1900 AND 1910",
    "2 PLAC , Kent",
    "1 FAMS @FAM2@",
    "1 FAMS @FAM1@",
    "1 OCCU Farmer",
    "0 @P2@ INDI",
    "1 NAME Mary /Jones/",
    "1 SEX F",
    "1 BIRT",
    "2 DATE 2 FEB 1699/00",
    "2 PLAC Z\xC3\xBCrich",
    "1 FAMS @FAM2@",
    "0 @S1@ SOUR",
    "1 TITL The parish book",
    "0 @P3@ INDI",
    "1 NAME Ann /Smith/",
    "1 SEX F",
    "1 FAMC @FAM2@",
    "2 PEDI adopted",
    "1 FAMC @FAM1@",
    "0 @P4@ INDI",
    "1 NAME /Smith/",
    "1 SEX X",
    "1 FAMC @NOWHERE@",
    "0 @FAM2@ FAM",
    "1 HUSB @P1@",
    "1 WIFE @P2@",
    "1 CHIL @P3@",
    "1 MARR",
    "2 DATE 3 FEB 1875",
    "2 PLAC Leeds",
    "0 @FAM1@ FAM",
    "1 HUSB @P1@",
    "1 CHIL @P3@",
    "0 @N1@ NOTE A note",
    "1 CONT on two lines",
});

TEST_F(ImportTest, FieldsAsTheChartsReadThem) {
  const Imported result = import(kFamily);
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  EXPECT_EQ(highestRin(), 4);

  // The ids are not I<n>, so the individuals and families are numbered in
  // the order of the file: FAM2 is MRIN 1, FAM1 MRIN 2.
  EXPECT_EQ(name(1), "SMITH, John William");
  // Two given names fit, so Henry is dropped and counted. The surname is shown in capitals
  // although the file has "Smith".
  const PersonFields john = person(1);
  EXPECT_EQ(john.birthDateText, " Abt  1850");
  EXPECT_EQ(john.birthPlaceText, "Dover, Kent, England");
  // BET 1900 AND 1910 does not fit a PAF date. The field stays empty rather than taking one end of
  // the range, and the loss is counted below.
  EXPECT_EQ(john.deathDateText, "");
  // The empty first piece keeps its position, so Kent stays the second piece and does not move up
  // to the first.
  EXPECT_EQ(john.deathPlaceText, ", Kent");
  EXPECT_EQ(individual(1).sex(), 'M');
  EXPECT_EQ(individual(1).ownMarriage(), 1);  // the first FAMS
  EXPECT_EQ(individual(1).parentsMarriage(), 0);

  EXPECT_EQ(name(2), "JONES, Mary");
  EXPECT_EQ(person(2).birthDateText, " 2 Feb 1699/1700");
  // The two UTF-8 bytes C3 BC become the single code page 437 byte 81.
  EXPECT_EQ(person(2).birthPlaceText, "Z\x81rich");
  EXPECT_EQ(individual(2).sex(), 'F');
  EXPECT_EQ(individual(2).ownMarriage(), 1);

  // Ann's adoptive family is not her birth family; the second FAMC is.
  EXPECT_EQ(name(3), "SMITH, Ann");
  EXPECT_EQ(individual(3).parentsMarriage(), 2);
  EXPECT_EQ(individual(3).ownMarriage(), 0);

  EXPECT_EQ(name(4), "SMITH");
  // A sex other than M, F or U is stored as U and counted, not copied.
  EXPECT_EQ(individual(4).sex(), 'U');
  // @NOWHERE@ names no record in the file, so the link is stored as 0, the same as no parents, and
  // only the message tells of it.
  EXPECT_EQ(individual(4).parentsMarriage(), 0);

  EXPECT_EQ(marriage(1).husbandRin(), 1);
  EXPECT_EQ(marriage(1).wifeRin(), 2);
  EXPECT_EQ(formatPafDate(marriage(1).marriageDate()), " 3 Feb 1875");
  EXPECT_EQ(readNamePiece(h.program, marriage(1).marriagePlace(1)), "Leeds");
  EXPECT_EQ(marriage(2).husbandRin(), 1);
  // FAM1 has no WIFE line, which gives RIN 0.
  EXPECT_EQ(marriage(2).wifeRin(), 0);

  // Every loss is counted, nothing silently.
  for (const char* line : {
           "  1 places with more than three pieces",
           "  1 given names after the second",
           "  1 name parts after the surname",
           "  1 further names of a person",
           "  1 date ranges and periods",
           "  1 further marriages of a person",
           "  1 non-birth parent links",
           "  1 links to individuals or families that are not in the file",
           "  1 sex values other than M, F and U",
       }) {
    // The two blanks before the count are part of the search text, so a count of 11 would not pass
    // for 1.
    EXPECT_NE(result.messages.find(line), std::string::npos) << line << "\n" << result.messages;
  }
  EXPECT_NE(result.messages.find("imported 4 individuals and 2 marriages"), std::string::npos)
      << result.messages;
  EXPECT_NE(result.messages.find("order of the file"), std::string::npos) << result.messages;
  // OCCU has no field in the PAF records, so its tag is reported with the number of times it was
  // met.
  EXPECT_NE(result.messages.find("OCCU 1"), std::string::npos) << result.messages;
}

// Numbering is all or nothing across individuals and families together: a single id that does not
// fit, even that of the family, puts everything in file order. I3 and I1 with F2 keep 3 and 1, but
// with FAM2 they become 1 and 2.
TEST_F(ImportTest, NumbersOfTheIdsKeptOnlyWhenAllHaveThem) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;  // INDI ids in file order
    const char* family;            // the one FAM's id
    // Parallel to `ids`: rins[i] is the RIN expected for ids[i].
    std::vector<int> rins;         // the RIN each gets
  };
  const Case cases[] = {
      {"I<n> and F<n>", {"I3", "I1"}, "F2", {3, 1}},
      {"leading zeros", {"I0003", "I01"}, "F0002", {3, 1}},
      {"an id numbered 0", {"I0001", "I0000"}, "F0001", {1, 2}},
      {"other families", {"I3", "I1"}, "FAM2", {1, 2}},
      {"two ids of one number", {"I1", "I01"}, "F1", {1, 2}},
      {"a number past 65,535", {"I70000", "I1"}, "F1", {1, 2}},
      {"other letters", {"P3", "I1"}, "F1", {1, 2}},
  };
  for (const Case& c : cases) {
    std::string text = "0 HEAD\n";
    for (size_t i = 0; i < c.ids.size(); ++i) {
      // The given name carries the position in the file, so the name read back at a RIN shows
      // which INDI landed there.
      text += "0 @" + c.ids[i] + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Test/\n";
    }
    text += "0 @" + std::string(c.family) + "@ FAM\n1 HUSB @" + c.ids[0] + "@\n0 TRLR\n";
    // Force is needed from the second case on, because db/ still holds the files of the case
    // before.
    const Imported result = import(text, true);
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.messages;
    h.files.closeAll();
    open();
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(name(c.rins[i]), "TEST, Person" + std::to_string(i)) << c.what;
    }
    // Only the first two cases keep the family's number, 2. In the others it is 1, by file order.
    const int mrin = std::string(c.family) == "F2" || std::string(c.family) == "F0002" ? 2 : 1;
    EXPECT_EQ(marriage(mrin).husbandRin(), c.rins[0]) << c.what;
    // The INDI records here have no FAMS line, so this link can only come from the HUSB line of
    // the family.
    EXPECT_EQ(individual(c.rins[0]).ownMarriage(), mrin) << c.what;
    h.files.closeAll();
  }
}

// With I3 and F2 kept, RINs 1 and 2 and MRIN 1 belong to nobody but still take up records, since a
// record's place in the file follows from its number.
TEST_F(ImportTest, KeptNumbersLeaveEmptyRecordsBetween) {
  const Imported result =
      import(gedcom({"0 @I3@ INDI", "1 NAME A /B/", "0 @F2@ FAM", "1 WIFE @I3@"}));
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  EXPECT_EQ(highestRin(), 3);
  // One header record and RINs 1 to 3 make four records of 92 bytes. The marriage file likewise
  // has a header and MRINs 1 and 2, three records of 28 bytes.
  EXPECT_EQ(fs::file_size(dbFile("indiv2.dat")), 4u * 92);
  EXPECT_EQ(fs::file_size(dbFile("marr2.dat")), 3u * 28);
  EXPECT_EQ(individual(1).surnamePiece(), 0);
  // An unused record holds 0 here and not 'U', which tells it from a person of unknown sex.
  EXPECT_EQ(individual(1).sex(), 0);
  EXPECT_EQ(marriage(2).wifeRin(), 3);
}

TEST_F(ImportTest, AnExistingDatabaseIsReplacedOnlyWithForce) {
  fs::create_directory(database());
  // Capital spellings must be recognized as a database too, although the importer writes its own
  // files in small letters.
  dir.write("db/INDIV2.DAT", "old individuals");
  dir.write("db/KORVEL.IDX", "old index");
  const Imported refused = import(kFamily);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.messages.find("already holds a PAF database"), std::string::npos)
      << refused.messages;
  EXPECT_NE(refused.messages.find("--force"), std::string::npos) << refused.messages;
  // A refusal leaves the directory as it was: no new file beside the old ones, and the old index
  // still there.
  EXPECT_EQ(dbEntries(), (std::vector<std::string>{"INDIV2.DAT", "KORVEL.IDX"}));
  EXPECT_EQ(dir.read("db/INDIV2.DAT"), "old individuals");

  const Imported forced = import(kFamily, true);
  ASSERT_EQ(forced.status, 0) << forced.messages;
  // The old spelling would stand beside the new file; the old index
  // belonged to the old database.
  EXPECT_EQ(dbEntries(), (std::vector<std::string>{"indiv2.dat", "marr2.dat", "name2.dat"}));
  EXPECT_NE(forced.messages.find("KORVEL.IDX that was there was removed"), std::string::npos);
  open();
  EXPECT_EQ(name(1), "SMITH, John William");
}

// The whole directory: every name with its bytes.
std::map<std::string, std::string> contentsOf(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST_F(ImportTest, ForceReplacesTheWholeDatabaseOrNothing) {
  // An old database in other spellings, with its index: four files moved
  // aside, then three new ones renamed in.  Whichever rename fails, the
  // directory is as it was, and the message says so.
  const std::map<std::string, std::string> old = {{"INDIV2.DAT", "old individuals"},
                                                  {"MARR2.DAT", "old marriages"},
                                                  {"name2.dat", "old names"},
                                                  {"KORVEL.IDX", "old index"}};
  constexpr int kRenames = 7;
  for (int failing = 1; failing <= kRenames; ++failing) {
    for (bool undoFails : {false, true}) {
      fs::remove_all(database());
      fs::create_directory(database());
      for (const auto& [name, bytes] : old) dir.write("db/" + name, bytes);
      dir.write("in.ged", kFamily);
      int calls = 0;
      ImportOptions options{dir.file("in.ged"), database(), true};
      options.rename = [&](const char* from, const char* to) {
        ++calls;
        if (calls == failing || (undoFails && calls > failing)) {
          errno = EIO;
          return -1;
        }
        return ::rename(from, to);
      };
      std::ostringstream messages;
      EXPECT_EQ(runImport(options, messages), 1) << failing;
      const std::string said = messages.str();
      EXPECT_NE(said.find("cannot rename"), std::string::npos) << said;
      EXPECT_NE(said.find("Input/output error; nothing was imported: "), std::string::npos) << said;
      if (!undoFails) {
        EXPECT_EQ(contentsOf(database()), old) << failing << "\n" << said;
        EXPECT_NE(said.find("holds the database that was there, unchanged"), std::string::npos)
            << said;
      } else if (failing > 1) {
        // What could not be put back is named, with where it is.
        EXPECT_NE(said.find("could not be put back as it was:"), std::string::npos) << said;
        EXPECT_NE(said.find(".replaced-"), std::string::npos) << said;
        for (const auto& [name, bytes] : contentsOf(database())) {
          EXPECT_EQ(name.find(".import-"), std::string::npos) << name;
          if (name.find(".replaced-") != std::string::npos) {
            EXPECT_NE(said.find(name), std::string::npos) << name << "\n" << said;
          }
        }
      }
    }
  }
  // Without a failure: the new database alone.
  fs::remove_all(database());
  fs::create_directory(database());
  for (const auto& [name, bytes] : old) dir.write("db/" + name, bytes);
  const Imported forced = import(kFamily, true);
  ASSERT_EQ(forced.status, 0) << forced.messages;
  EXPECT_EQ(dbEntries(), (std::vector<std::string>{"indiv2.dat", "marr2.dat", "name2.dat"}));
  EXPECT_NE(forced.messages.find("holds the new database, in place of the one that was there"),
            std::string::npos)
      << forced.messages;
}

TEST_F(ImportTest, AFileWhereTheDirectoryShouldBeIsLeftAlone) {
  dir.write("db", "a file, not a directory");
  const Imported result = import(kFamily, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.messages.find("is not a directory; nothing was written, and it is left as it was"),
      std::string::npos)
      << result.messages;
  EXPECT_EQ(dir.read("db"), "a file, not a directory");
}

TEST_F(ImportTest, CtrlCDuringTheReplacementTakesEffectOnceItIsWhole) {
  // SIGINT arrives between the renames (here raised by the second one); the
  // import ends by it only when the new database is whole.
  fs::create_directory(database());
  dir.write("db/INDIV2.DAT", "old individuals");
  dir.write("db/marr2.dat", "old marriages");
  dir.write("in.ged", kFamily);
  ImportOptions options{dir.file("in.ged"), database(), true};
  int calls = 0;
  options.rename = [&](const char* from, const char* to) {
    if (++calls == 2) ::raise(SIGINT);
    return ::rename(from, to);
  };
  EXPECT_EXIT(
      {
        std::ostringstream messages;
        runImport(options, messages);
        std::_Exit(0);  // not reached: the held signal ends the process
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(dbEntries(), (std::vector<std::string>{"indiv2.dat", "marr2.dat", "name2.dat"}));
  open();
  EXPECT_EQ(name(1), "SMITH, John William");
}

// An index alone does not count as a database, so the import goes ahead without force. It is
// removed all the same, as it would not describe the new files.
TEST_F(ImportTest, AnIndexWithoutADatabaseGoesToo) {
  fs::create_directory(database());
  dir.write("db/korvel.idx", "an index of some other database");
  const Imported result = import(kFamily);
  ASSERT_EQ(result.status, 0) << result.messages;
  EXPECT_EQ(dbEntries(), (std::vector<std::string>{"indiv2.dat", "marr2.dat", "name2.dat"}));
}

TEST_F(ImportTest, BadInputWritesNothing) {
  struct Case {
    const char* what;
    std::string text;
    const char* words;
  };
  std::string tooManyIndividuals = "0 HEAD\n";
  for (int i = 0; i <= 65535; ++i) tooManyIndividuals += "0 @I" + std::to_string(i) + "@ INDI\n";
  tooManyIndividuals += "0 TRLR\n";
  std::string tooManyFamilies = "0 HEAD\n";
  for (int i = 1; i <= 65536; ++i) tooManyFamilies += "0 @F" + std::to_string(i) + "@ FAM\n";
  tooManyFamilies += "0 TRLR\n";
  // Piece links reach 65,534 pieces besides the header and the root: 65,535
  // texts, two a person.
  std::string tooManyPieces = "0 HEAD\n";
  for (int i = 1; i <= 32768; ++i) {
    tooManyPieces += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME G" + std::to_string(i) + " /S" +
                     std::to_string(i) + "/\n";
  }
  tooManyPieces += "0 TRLR\n";
  const Case cases[] = {
      {"a bad line", gedcom({"0 @I1@ INDI", "1 NAME A /B/", "NAME C"}),
       "line 7: not a GEDCOM line"},
      {"a level jump", gedcom({"0 @I1@ INDI", "3 NAME A /B/"}), "line 6: level 3 follows level 0"},
      {"cut short", "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n", "line 3: the file ends without"},
      {"broken UTF-8", gedcom({"0 @I1@ INDI", "1 NAME \xC3(x"}),
       "line 6: bytes that are not UTF-8"},
      {"an id twice", gedcom({"0 @I1@ INDI", "0 @I1@ INDI"}), "line 6: the id @I1@ is used twice"},
      {"a record without an id", gedcom({"0 INDI"}), "line 5: a INDI record without"},
      {"not GEDCOM", "Name,Born\nSmith,1850\n", "line 1: not a GEDCOM"},
      {"65,536 individuals", tooManyIndividuals, "65,536 individuals; PAF 2 holds at most 65,535"},
      {"65,536 families", tooManyFamilies, "65,536 families; PAF 2 holds at most 65,535"},
      {"65,536 pieces", tooManyPieces, "more than 65,534 different name and place pieces"},
  };
  for (const Case& c : cases) {
    const Imported result = import(c.text);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_NE(result.messages.find(c.words), std::string::npos)
        << c.what << ": " << result.messages;
    EXPECT_NE(result.messages.find("nothing was written"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(database())) << c.what;
  }

  // Over an existing database, with force, bad input leaves it as it was.
  ASSERT_EQ(import(kFamily).status, 0);
  const std::string before = dir.read("db/indiv2.dat");
  const Imported result = import(gedcom({"0 @I1@ INDI", "x"}), true);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("db/indiv2.dat"), before);
  EXPECT_EQ(dbEntries(), (std::vector<std::string>{"indiv2.dat", "marr2.dat", "name2.dat"}));
}

// As many pieces as the links reach: 65,534, the last at link 65535, which
// the readers take unsigned.
TEST_F(ImportTest, PiecesUpToLink65535) {
  std::string text = "0 HEAD\n";
  for (int i = 1; i <= 32767; ++i) {
    text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME G" + std::to_string(i) + " /S" +
            std::to_string(i) + "/\n";
  }
  text += "0 TRLR\n";
  const Imported result = import(text);
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  EXPECT_EQ(individual(32767).surnamePiece(), 65535);
  EXPECT_EQ(person(32767).surnameText, "S32767");
  EXPECT_EQ(person(32767).givenText1, ", G32767");
  EXPECT_EQ(findNamedPieces(h.program, {"s32767"})[0].size(), 1);
  EXPECT_TRUE(findNamedPieces(h.program, {"s32767"})[0].contains(65536));
  EXPECT_EQ(findNamePiece(h.program, "S32767"), 65536);
}

TEST_F(ImportTest, ATreeOfRealSize) {
  // 50,000 people in 40,000 families: MRINs past 32,767 are stored as the
  // 16-bit numbers that the readers take unsigned.
  constexpr int kPeople = 50000;
  constexpr int kFamilies = 40000;
  std::string text = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 1; i <= kPeople; ++i) {
    text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME P" + std::to_string(i % 100) + " /S" +
            std::to_string(i % 1000) + "/\n1 SEX " + (i <= kFamilies ? "M" : "F") + "\n";
  }
  for (int f = 1; f <= kFamilies; ++f) {
    text += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(f) + "@\n";
    if (f <= kPeople - kFamilies) text += "1 CHIL @I" + std::to_string(kFamilies + f) + "@\n";
  }
  text += "0 TRLR\n";
  const Imported result = import(text);
  ASSERT_EQ(result.status, 0) << result.messages;
  EXPECT_NE(result.messages.find("imported 50,000 individuals and 40,000 marriages"),
            std::string::npos)
      << result.messages;
  const std::string individuals = dir.read("db/indiv2.dat");
  const std::string marriages = dir.read("db/marr2.dat");
  ASSERT_EQ(individuals.size(), (kPeople + 1u) * kIndividualRecordLength);
  ASSERT_EQ(marriages.size(), (kFamilies + 1u) * kMarriageRecordLength);
  auto number = [](const std::string& file, size_t at) {
    return decodeUint16(reinterpret_cast<const uint8_t*>(file.data()) + at);
  };
  for (int rin : {1, 32767, 32768, kFamilies}) {
    EXPECT_EQ(number(individuals, rin * kIndividualRecordLength + IndividualRecord::kOwnMarriage),
              rin);
    EXPECT_EQ(number(marriages, rin * kMarriageRecordLength + MarriageRecord::kHusbandRin), rin);
  }
  const int child = kPeople;  // the child of the last family with one
  EXPECT_EQ(
      number(individuals, child * kIndividualRecordLength + IndividualRecord::kParentsMarriage),
      kPeople - kFamilies);
}

TEST_F(ImportTest, PiecesAsStored) {
  const Imported result = import(gedcom({
      "0 @I1@ INDI", "1 NAME Wolfgang /Wolfeschlegelsteinhausenbergerdorff/", "1 BIRT",
      "2 PLAC 2nd Street, Ren\xC3\xA9, \xC5\x81\xC3\xB3\x64\xC5\xBA", "0 @I2@ INDI",
      "1 NAME Anna /SMITH/", "0 @I3@ INDI", "1 NAME anna /Smith/", "1 DEAT",
      "2 PLAC Wolfeschlegelsteinhausen", "0 @I4@ INDI", "1 NAME John /Mail@@Example/",
      "0 @I5@ INDI",
      "1 NAME \x01\x02 Ann /Smith/",  // control characters alone are no piece
  }));
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  // Cut to 17 characters; the two long texts become one piece.
  EXPECT_EQ(person(1).surnameText, "WOLFESCHLEGELSTEI");
  EXPECT_EQ(individual(1).surnamePiece(), individual(3).deathPlace(1));
  // "2nd Street" is stored and found, but the piece reader empties it; é at
  // the end of a piece stays; Łódź keeps its nearest letters.
  EXPECT_EQ(readNamePiece(h.program, individual(1).birthPlace(1)), "");
  EXPECT_EQ(readNamePiece(h.program, individual(1).birthPlace(2)), "Ren\x82");
  EXPECT_EQ(readNamePiece(h.program, individual(1).birthPlace(3)),
            "L\xA2"
            "dz");
  // Texts that differ only in capitals are pieces of their own, each kept
  // as written.
  EXPECT_NE(individual(2).surnamePiece(), individual(3).surnamePiece());
  EXPECT_NE(individual(2).givenPiece1(), individual(3).givenPiece1());
  EXPECT_EQ(readNamePiece(h.program, individual(2).surnamePiece()), "SMITH");
  EXPECT_EQ(readNamePiece(h.program, individual(3).surnamePiece()), "Smith");
  EXPECT_EQ(person(2).givenText1, ", Anna");
  EXPECT_EQ(person(3).givenText1, ", anna");
  EXPECT_EQ(person(4).surnameText, "MAIL@EXAMPLE");  // "@@" is one "@"
  EXPECT_EQ(individual(5).givenPiece1(), 0);
  EXPECT_EQ(name(5), "SMITH, Ann");
  for (const char* line : {
           "  2 pieces longer than 17 characters",
           "  2 characters outside code page 437",
           "  1 pieces that begin with a number",
       }) {
    EXPECT_NE(result.messages.find(line), std::string::npos) << line << "\n" << result.messages;
  }
  EXPECT_EQ(result.messages.find("above code 127"), std::string::npos) << result.messages;
  EXPECT_EQ(result.messages.find("capitals"), std::string::npos) << result.messages;
}

// The depth of the tree below `link` (0 for none), following only positive
// links as the search does.
int depthBelow(Program& p, int link) {
  if (link <= 0) return 0;
  const NamePieceRecord record = readPiece(p, link);
  const int left = record.leftLink();
  const int right = record.rightLink();
  return 1 + std::max(depthBelow(p, left), depthBelow(p, right));
}

TEST_F(ImportTest, TheNameSearchFindsEveryPiece) {
  // Texts around the root's key "NAME", texts that begin one another,
  // texts that fold alike, codes above "Z", and many random names.
  std::vector<std::string> surnames = {
      "NAME",        "Name",          "NAM",         "NAMF",         "NAMEs", "A",      "Ann",
      "ANNA",        "Anne",          "Zz",          "zz",           "[x]",   "_under", "~tilde",
      "O'Brien",     "M\xC3\xBCller", "Muller",      "\xC3\x89mile", "2nd",   "0 Hill", "Ren",
      "Ren\xC3\xA9", "M\xC3\x9CLLER", "Dupr\xC3\xA9"};
  std::mt19937 random(13);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k)
      text.push_back(static_cast<char>("aAbBeEnNmMzZ' -"[random() % 15]));
    surnames.push_back(text);
  }
  std::string text = "0 HEAD\n1 CHAR UTF-8\n";
  for (size_t i = 0; i < surnames.size(); ++i) {
    text += "0 @I" + std::to_string(i + 1) + "@ INDI\n1 NAME Given" + std::to_string(i % 50) +
            " /" + surnames[i] + "/\n";
  }
  text += "0 TRLR\n";
  const Imported result = import(text);
  ASSERT_EQ(result.status, 0) << result.messages;
  open();

  // Every distinct text is a piece of its own.
  const int records = static_cast<int>(fs::file_size(dbFile("name2.dat")) / kNamePieceRecordLength);
  ASSERT_GT(records, 1000);
  std::set<std::string> texts;
  for (int link = 2; link < records; ++link) {
    EXPECT_TRUE(texts.insert(trimPieceText(readPiece(h.program, link).pieceText())).second) << link;
  }
  // The tree is ordered by the tree form, as the tree search (findNamePiece) walks it:
  // in order, the forms never go down, and every form of the left subtree
  // of the root is at most "NAME".
  std::vector<std::pair<std::string, int>> inOrder;
  auto walk = [&](auto& self, int link) -> void {
    if (link == 0 || inOrder.size() > static_cast<size_t>(records)) return;
    const NamePieceRecord record = readPiece(h.program, link);
    const int left = record.leftLink();
    const int right = record.rightLink();
    const std::string form = treeOrderForm(record.pieceText());
    self(self, left);
    inOrder.emplace_back(form, link);
    self(self, right);
  };
  const NamePieceRecord rootRecord = readPiece(h.program, 1);
  const int leftOfRoot = rootRecord.leftLink();
  const int rightOfRoot = rootRecord.rightLink();
  walk(walk, leftOfRoot);
  const size_t leftCount = inOrder.size();
  walk(walk, rightOfRoot);
  ASSERT_EQ(inOrder.size(), static_cast<size_t>(records - 2));
  for (size_t i = 0; i < inOrder.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(inOrder[i - 1].first, inOrder[i].first) << inOrder[i].first;
    }
    EXPECT_EQ(compareTexts(inOrder[i].first, "NAME") <= 0, i < leftCount) << inOrder[i].first;
    // The tree search finds a piece of every form.
    const std::optional<int> found = findNamePiece(h.program, inOrder[i].first);
    ASSERT_TRUE(found.has_value()) << inOrder[i].first;
    EXPECT_EQ(treeOrderForm(readPiece(h.program, *found - 1).pieceText()), inOrder[i].first);
  }
  // Every individual is found by the typed surname, as the lookup matches:
  // the record its surname link designates is among those the typed text
  // names, as written and in capitals.
  for (size_t i = 0; i < surnames.size(); ++i) {
    const int rin = static_cast<int>(i + 1);
    std::string_view typed = surnames[i];
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    if (typed.empty()) continue;  // an all-blank surname is no piece
    const std::string asWritten = utf8ToCp437(typed);
    const std::vector<PieceSet> found =
        findNamedPieces(h.program, {asWritten, capitalsOf(asWritten)});
    const int record = recordOf(individual(rin).surnamePiece());
    EXPECT_TRUE(found[0].contains(record)) << surnames[i];
    EXPECT_TRUE(found[1].contains(record)) << surnames[i];
  }
  // Balanced: at most one level more than a complete tree of that size
  // needs (the root's two subtrees are split at "NAME", not at the middle).
  const NamePieceRecord root = readPiece(h.program, 1);
  EXPECT_EQ(root.pieceText().substr(0, 4), "NAME");
  const int pieces = records - 2;
  int complete = 0;
  while ((1 << complete) - 1 < pieces) ++complete;
  EXPECT_LE(
      std::max(depthBelow(h.program, root.leftLink()), depthBelow(h.program, root.rightLink())),
      complete);
}

TEST_F(ImportTest, NamesAsWrittenAndTheirGivnSurnLines) {
  struct Case {
    std::vector<std::string> lines;   // the NAME line and those below it
    std::vector<std::string> pieces;  // surname, given 1, given 2, code page 437
  };
  const Case cases[] = {
      // Surname first: the given names follow it.
      {{"1 NAME /Kov\xC3\xA1"
        "cs/ J\xC3\xA1nos"},
       {"Kov\xA0"
        "cs",
        "J\xA0nos", ""}},
      {{"1 NAME /Wang/ Xiao Ming"}, {"Wang", "Xiao", "Ming"}},
      {{"1 NAME John /Smith/ Jr"}, {"Smith", "John", ""}},
      // GIVN and SURN where the value leaves the given name or surname out.
      {{"1 NAME /Smith/", "2 GIVN John"}, {"Smith", "John", ""}},
      {{"1 NAME John //", "2 SURN Smith"}, {"Smith", "John", ""}},
      {{"1 NAME John", "2 SURN Smith"}, {"Smith", "John", ""}},
      {{"1 NAME John Smith", "2 SURN Smith"}, {"Smith", "John", ""}},
      {{"1 NAME", "2 GIVN Ann", "2 SURN Lee"}, {"Lee", "Ann", ""}},
      // The value has both: the lines change nothing.
      {{"1 NAME John William /Smith/", "2 GIVN John"}, {"Smith", "John", "William"}},
      {{"1 NAME Jack /Smith/", "2 GIVN John", "2 SURN Smyth"}, {"Smith", "Jack", ""}},
      // A value that is its lines written out takes the pieces from them,
      // "/" included: as GRAMPS writes them, and as the export does.
      {{"1 NAME Anne/Marie /Brown/", "2 GIVN Anne/Marie", "2 SURN Brown"},
       {"Brown", "Anne/Marie", ""}},
      {{"1 NAME Anne\xE2\x81\x84Marie /Brown/", "2 GIVN Anne/Marie", "2 SURN Brown"},
       {"Brown", "Anne/Marie", ""}},
      {{"1 NAME /Smith\xE2\x81\x84Jones/", "2 SURN Smith/Jones"}, {"Smith/Jones", "", ""}},
      // Without the lines the fraction slash is still read as the "/" it
      // looks like.
      {{"1 NAME A\xE2\x81\x84"
        "B /C/"},
       {"C", "A/B", ""}},
  };
  std::vector<std::string_view> lines;
  std::vector<std::string> texts;
  int rin = 0;
  std::string file = "0 HEAD\n1 CHAR UTF-8\n";
  for (const Case& c : cases) {
    file += "0 @I" + std::to_string(++rin) + "@ INDI\n";
    for (const std::string& line : c.lines) file += line + "\n";
  }
  file += "0 TRLR\n";
  const Imported result = import(file);
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  rin = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(namePieces(++rin), c.pieces) << c.lines[0];
  }
  // Only "Jr" is a part after the surname.
  EXPECT_NE(result.messages.find("  1 name parts after the surname"), std::string::npos)
      << result.messages;
}

TEST_F(ImportTest, PlacePiecesAndDualYears) {
  const Imported result = import(gedcom({
      "0 @I1@ INDI",
      "1 NAME A /B/",
      "1 BIRT",
      "2 DATE 1647/16",
      "2 PLAC Washington\xE2\x80\x9A DC, , USA",  // the export's comma within a piece
      "1 DEAT",
      "2 DATE (Abt 1056/1060)",  // the export's form of a stored dual year
      "0 @I2@ INDI",
      "1 NAME C /D/",
      "1 BIRT",
      "2 DATE 12 MAR 1740/41",
      "2 PLAC Paris, \xE2\x80\x9AQuote",
      "1 DEAT",
      "2 DATE ABT 1700/1705",
  }));
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  const IndividualRecord one = individual(1);
  EXPECT_EQ(pieceText(one.birthPlace(1)), "Washington, DC");
  EXPECT_EQ(one.birthPlace(2), 0);
  EXPECT_EQ(pieceText(one.birthPlace(3)), "USA");
  EXPECT_EQ(pieceText(individual(2).birthPlace(2)), ",Quote");
  EXPECT_EQ(person(1).birthDateText, " 1647");
  EXPECT_EQ(person(1).deathDateText, " Abt  1056/1060");
  EXPECT_EQ(person(2).birthDateText, " 12 Mar 1740/1741");
  EXPECT_EQ(person(2).deathDateText, " Abt  1700");
  EXPECT_NE(result.messages.find("  2 dates whose second year is not the next year"),
            std::string::npos)
      << result.messages;
}

TEST_F(ImportTest, TheCharacterSetReadIsNamed) {
  struct Case {
    std::string charLine;
    std::string name;  // bytes of the NAME value
    const char* said;  // in the first line of the messages
    std::string surname;
  };
  const Case cases[] = {
      {"1 CHAR IBM WINDOWS", "Ren\xE9 /Dupr\xE9/", "(Windows-1252)", "Dupr\x82"},
      {"1 CHAR MACINTOSH", "Ren\x8E /M\x9Fller/", "(Mac Roman)", "M\x81ller"},
      {"1 CHAR LATIN1", "Ren\xE9 /Dupr\xE9/", "(Latin-1)", "Dupr\x82"},
      {"1 CHAR KLINGON", "Ren\xC3\xA9 /Dupr\xC3\xA9/",
       "(UTF-8: the header's CHAR KLINGON is no character set read here, and the bytes are UTF-8)",
       "Dupr\x82"},
      {"1 CHAR KLINGON", "Ren\xE9 /Dupr\xE9/",
       "(Windows-1252: the header's CHAR KLINGON is no character set read here, and the bytes "
       "are not UTF-8)",
       "Dupr\x82"},
  };
  for (const Case& c : cases) {
    const Imported result = import(
        "0 HEAD\r\n" + c.charLine + "\r\n0 @I1@ INDI\r\n1 NAME " + c.name + "\r\n0 TRLR\r\n", true);
    ASSERT_EQ(result.status, 0) << c.charLine << "\n" << result.messages;
    EXPECT_NE(result.messages.substr(0, result.messages.find('\n')).find(c.said), std::string::npos)
        << c.charLine << "\n"
        << result.messages;
    h.files.closeAll();
    open();
    EXPECT_EQ(namePieces(1)[0], c.surname) << c.charLine;
    h.files.closeAll();
  }
}

// FAMS lines whose family does not name the person as husband or wife.
TEST_F(ImportTest, AFamilyOfAnotherSpouseIsNotThePersonsMarriage) {
  struct Case {
    const char* what;
    const char* family;      // the lines of @F1@ after "0 @F1@ FAM"
    const char* thirdSex;    // the sex of @I3@, who says FAMS @F1@
    int husband, wife;       // MARR2.DAT's husband and wife of MRIN 1
    int thirdOwnMarriage;    // @I3@'s own marriage
    bool counted;
  };
  const Case cases[] = {
      {"the place is another's", "1 HUSB @I1@\n1 WIFE @I2@\n", "F", 1, 2, 0, true},
      {"the family left its side out", "1 HUSB @I1@\n", "F", 1, 3, 1, false},
      {"a second WIFE line, not kept", "1 HUSB @I1@\n1 WIFE @I2@\n1 WIFE @I3@\n", "F", 1, 2, 0,
       true},
      {"a wife given as a second HUSB", "1 HUSB @I1@\n1 HUSB @I3@\n", "F", 1, 3, 1, false},
      {"no sex: the one place free", "1 HUSB @I1@\n", "U", 1, 3, 1, false},
      {"a child of the family", "1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n", "M", 1, 2, 0, true},
  };
  for (const Case& c : cases) {
    const std::string file = std::string("0 HEAD\n1 CHAR UTF-8\n") +
                             "0 @I1@ INDI\n1 NAME A /X/\n1 SEX M\n1 FAMS @F1@\n"
                             "0 @I2@ INDI\n1 NAME B /Y/\n1 SEX F\n"
                             "0 @I3@ INDI\n1 NAME C /Z/\n1 SEX " + c.thirdSex +
                             "\n1 FAMS @F1@\n0 @F1@ FAM\n" + c.family + "0 TRLR\n";
    const Imported result = import(file, true);
    ASSERT_EQ(result.status, 0) << c.what << result.messages;
    open();
    EXPECT_EQ(marriage(1).husbandRin(), c.husband) << c.what;
    EXPECT_EQ(marriage(1).wifeRin(), c.wife) << c.what;
    EXPECT_EQ(individual(1).ownMarriage(), 1) << c.what;
    EXPECT_EQ(individual(3).ownMarriage(), c.thirdOwnMarriage) << c.what;
    EXPECT_EQ(result.messages.find("1 links to a family as its husband or wife where the family "
                                   "names another") != std::string::npos,
              c.counted)
        << c.what << "\n" << result.messages;
    h.files.closeAll();
  }
  // A person of no sex in a family that names no spouse: the link stays,
  // no place is taken.
  const Imported result = import(
      "0 HEAD\n0 @I1@ INDI\n1 NAME A /X/\n1 FAMS @F1@\n0 @F1@ FAM\n1 MARR\n2 DATE 1900\n"
      "0 TRLR\n",
      true);
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  EXPECT_EQ(individual(1).ownMarriage(), 1);
  EXPECT_EQ(marriage(1).husbandRin(), 0);
  EXPECT_EQ(marriage(1).wifeRin(), 0);
}

// GEDCOM 7 writes @VOID@ where a link has no record: nothing is lost.
TEST_F(ImportTest, VoidLinksAreNoLinks) {
  for (const auto& [links, lost] : {std::pair{"@VOID@", false}, std::pair{"@X9@", true}}) {
    const std::string file = std::string("0 HEAD\n1 GEDC\n2 VERS 7.0\n") +
                             "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC " + links + "\n1 FAMS @F1@\n" +
                             "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE " + links + "\n1 CHIL " + links +
                             "\n0 TRLR\n";
    const Imported result = import(file, true);
    ASSERT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(result.messages.find("links to individuals or families that are not in the file") !=
                  std::string::npos,
              lost)
        << links << "\n" << result.messages;
    open();
    EXPECT_EQ(individual(1).parentsMarriage(), 0);
    EXPECT_EQ(marriage(1).wifeRin(), 0);
    h.files.closeAll();
  }
}

TEST_F(ImportTest, RecordsAfterTheEndAreSaidNotRead) {
  const Imported result = import(
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n"
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME C /D/\n0 @I2@ INDI\n0 TRLR\n");
  ASSERT_EQ(result.status, 0) << result.messages;
  EXPECT_NE(result.messages.find("imported 1 individual and 0 marriages"), std::string::npos) << result.messages;
  EXPECT_NE(result.messages.find("Not read: 2 individuals and families after \"0 TRLR\""),
            std::string::npos)
      << result.messages;
}

TEST_F(ImportTest, TheExportComesBackWithSeparatorsInPiecesAndWideDualYears) {
  PafBuilder db;
  db.person("Brown", "Anne/Marie", "Lou", 'F')
      .born(date(1056, 0, 0, Qualifier::kAbout, 4), {"Washington, DC", "", "USA"})
      .died(date(1647, 3, 12, Qualifier::kBefore, 69), {"a,b,c", "x/y"});
  db.person("Smith/Jones", "", "", 'M').born(date(1740, 3, 11, Qualifier::kNone, 1));
  db.person("Lee", "Ann", "", 'F').born(date(1700, 0, 5, Qualifier::kAfter, 255));
  const PafDatabase built = db.build();
  const gedcom::ExportResult exported =
      gedcom::exportGedcom({built.individuals, built.marriages, built.names});
  const Imported result = import(exported.gedcom);
  ASSERT_EQ(result.status, 0) << result.messages;
  EXPECT_NE(
      result.messages.find("Every name, sex, birth, death, parent link and marriage was held"),
      std::string::npos)
      << result.messages;
  open();
  EXPECT_EQ(namePieces(1), (std::vector<std::string>{"Brown", "Anne/Marie", "Lou"}));
  EXPECT_EQ(namePieces(2), (std::vector<std::string>{"Smith/Jones", "", ""}));
  const IndividualRecord anne = individual(1);
  EXPECT_EQ(pieceText(anne.birthPlace(1)), "Washington, DC");
  EXPECT_EQ(anne.birthPlace(2), 0);
  EXPECT_EQ(pieceText(anne.birthPlace(3)), "USA");
  EXPECT_EQ(pieceText(anne.deathPlace(1)), "a,b,c");
  EXPECT_EQ(pieceText(anne.deathPlace(2)), "x/y");
  // Every date as stored, dual years of any offset included.
  const std::string back = dir.read("db/indiv2.dat");
  for (int rin = 1; rin <= 3; ++rin) {
    for (int offset : {IndividualRecord::kBirthDate, IndividualRecord::kDeathDate}) {
      const size_t at = static_cast<size_t>(rin) * kIndividualRecordLength + offset;
      EXPECT_EQ(back.substr(at, 4), built.individuals.substr(at, 4)) << rin << " " << offset;
    }
  }
  // Each separator within a piece is told, naming its record.
  const std::string warnings = [&] {
    std::string all;
    for (const std::string& w : exported.warnings) all += w + "\n";
    return all;
  }();
  for (const char* words : {"INDIV2.DAT RIN 1: the name \"Anne/Marie Lou /Brown/\" holds \"/\"",
                            "INDIV2.DAT RIN 2: the name \"/Smith/Jones/\" holds \"/\"",
                            "INDIV2.DAT RIN 1: the birth place has a piece that holds \",\"",
                            "INDIV2.DAT RIN 1: the death place has a piece that holds \",\""}) {
    EXPECT_NE(warnings.find(words), std::string::npos) << words << "\n" << warnings;
  }
}

TEST_F(ImportTest, HeadersAsTheReadersTakeThem) {
  ASSERT_EQ(import(kFamily).status, 0);
  open();
  // NAME2.DAT's header reads as a positive number, so link 0 is no piece.
  EXPECT_EQ(readNamePiece(h.program, 0), "");
  const std::string names = dir.read("db/name2.dat");
  const int records = static_cast<int>(names.size() / kNamePieceRecordLength);
  // This header counts all records, itself included. The other two give the highest RIN and MRIN,
  // so four individuals read as 4 although their file has five records.
  std::string header = "  " + std::to_string(records);
  header.resize(21, ' ');
  EXPECT_EQ(names.substr(0, 21), header);
  const std::string individuals = dir.read("db/indiv2.dat");
  EXPECT_EQ(individuals.substr(0, 12), "  4         ");
  EXPECT_EQ(dir.read("db/marr2.dat").substr(0, 4), "  2 ");
}

// The import that the commands read in memory keeps each piece's UTF-8 text,
// and a text whose letters code page 437 lacks stays a piece of its own.
TEST(InMemoryImportTest, EveryPieceKeepsItsUtf8TextAndStaysApart) {
  const std::string file = gedcom({
      "0 @I1@ INDI", "1 NAME \u0141ukasz /W\u00f3jcik/", "1 BIRT",
      "2 PLAC \u0141\u00f3d\u017a, Polska",
      "0 @I2@ INDI", "1 NAME Lukasz /Wojcik/", "1 BIRT", "2 PLAC Lodz, Polska",
      "0 @I3@ INDI", "1 NAME \u0393\u03b5\u03ce\u03c1\u03b3\u03b9\u03bf\u03c2 "
      "/\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2/",
      "0 @I4@ INDI", "1 NAME \u79c0\u82f1 /\u738b/",
      "0 @I5@ INDI", "1 NAME Wolfgang /Wolfeschlegelsteinhausenbergerdorff/",
      "0 @I6@ INDI", "1 NAME Wolfgang /Wolfeschlegelsteinhausen/",
      "0 @I7@ INDI", "1 NAME \x01" "Ann\x02" "Mary /Mail@@Example/",
  });
  auto record = [](const std::string& individuals, int rin) {
    return IndividualRecord(reinterpret_cast<const uint8_t*>(individuals.data()) +
                            rin * kIndividualRecordLength);
  };
  auto stored = [](const std::string& names, int link) {
    if (link == 0) return std::string();
    return trimPieceText(
        NamePieceRecord(reinterpret_cast<const uint8_t*>(names.data()) +
                        static_cast<size_t>(link) * kNamePieceRecordLength)
            .pieceText());
  };

  const gedcom::ImportedDatabase db = gedcom::importGedcom(file, true);
  const IndividualRecord lukasz = record(db.individuals, 1);
  const IndividualRecord plain = record(db.individuals, 2);
  // Equal in code page 437, apart in the image.
  EXPECT_EQ(stored(db.names, lukasz.givenPiece1()), "Lukasz");
  EXPECT_EQ(stored(db.names, plain.givenPiece1()), "Lukasz");
  EXPECT_NE(lukasz.givenPiece1(), plain.givenPiece1());
  EXPECT_NE(lukasz.surnamePiece(), plain.surnamePiece());
  EXPECT_NE(lukasz.birthPlace(1), plain.birthPlace(1));
  EXPECT_EQ(lukasz.birthPlace(2), plain.birthPlace(2));  // "Polska" is one piece
  const gedcom::PieceOriginals& originals = db.pieceOriginals;
  EXPECT_EQ(originals.text(lukasz.givenPiece1()), "\u0141ukasz");
  EXPECT_EQ(originals.text(lukasz.surnamePiece()), "W\u00f3jcik");
  EXPECT_EQ(originals.text(lukasz.birthPlace(1)), "\u0141\u00f3d\u017a");
  EXPECT_EQ(originals.text(plain.givenPiece1()), "Lukasz");
  EXPECT_EQ(originals.text(record(db.individuals, 3).surnamePiece()),
            "\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2");
  EXPECT_EQ(originals.text(record(db.individuals, 4).surnamePiece()), "\u738b");
  EXPECT_EQ(originals.text(record(db.individuals, 4).givenPiece1()), "\u79c0\u82f1");
  // Whole, not cut to 17 characters; two texts that are equal when cut
  // stay apart.
  EXPECT_EQ(originals.text(record(db.individuals, 5).surnamePiece()),
            "Wolfeschlegelsteinhausenbergerdorff");
  EXPECT_NE(record(db.individuals, 5).surnamePiece(), record(db.individuals, 6).surnamePiece());
  // Controls as blanks, "@@" as one "@", as in the code page 437 text.
  EXPECT_EQ(originals.text(record(db.individuals, 7).givenPiece1()), " Ann Mary");
  EXPECT_EQ(stored(db.names, record(db.individuals, 7).givenPiece1()), " Ann Mary");
  EXPECT_EQ(originals.text(record(db.individuals, 7).surnamePiece()), "Mail@Example");
  EXPECT_EQ(originals.text(0), "");
  EXPECT_EQ(originals.text(originals.size() + 2), "");

  // The import to disk keeps no originals, and its pieces are the code page
  // 437 texts, as before.
  const gedcom::ImportedDatabase onDisk = gedcom::importGedcom(file);
  EXPECT_EQ(onDisk.pieceOriginals.size(), 0);
  EXPECT_EQ(record(onDisk.individuals, 1).givenPiece1(), record(onDisk.individuals, 2).givenPiece1());
  EXPECT_EQ(record(onDisk.individuals, 5).surnamePiece(),
            record(onDisk.individuals, 6).surnamePiece());
  // The text charts read the same texts from both.
  for (int rin = 1; rin <= 7; ++rin) {
    const IndividualRecord a = record(db.individuals, rin);
    const IndividualRecord b = record(onDisk.individuals, rin);
    EXPECT_EQ(stored(db.names, a.surnamePiece()), stored(onDisk.names, b.surnamePiece())) << rin;
    EXPECT_EQ(stored(db.names, a.givenPiece1()), stored(onDisk.names, b.givenPiece1())) << rin;
    EXPECT_EQ(stored(db.names, a.birthPlace(1)), stored(onDisk.names, b.birthPlace(1))) << rin;
  }
}

}  // namespace
}  // namespace korvel::test
