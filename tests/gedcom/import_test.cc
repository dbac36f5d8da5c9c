// The import as a whole: a GEDCOM file in, the three PAF 2 files out, read
// back with the charts' own record, piece and date readers.
#include "gedcom/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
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
  const PersonFields john = person(1);
  EXPECT_EQ(john.birthDateText, " Abt  1850");
  EXPECT_EQ(john.birthPlaceText, "Dover, Kent, England");
  EXPECT_EQ(john.deathDateText, "");
  EXPECT_EQ(john.deathPlaceText, ", Kent");
  EXPECT_EQ(individual(1).sex(), 'M');
  EXPECT_EQ(individual(1).ownMarriage(), 1);  // the first FAMS
  EXPECT_EQ(individual(1).parentsMarriage(), 0);

  EXPECT_EQ(name(2), "JONES, Mary");
  EXPECT_EQ(person(2).birthDateText, " 2 Feb 1699/1700");
  EXPECT_EQ(person(2).birthPlaceText, "Z\x81rich");
  EXPECT_EQ(individual(2).sex(), 'F');
  EXPECT_EQ(individual(2).ownMarriage(), 1);

  // Ann's adoptive family is not her birth family; the second FAMC is.
  EXPECT_EQ(name(3), "SMITH, Ann");
  EXPECT_EQ(individual(3).parentsMarriage(), 2);
  EXPECT_EQ(individual(3).ownMarriage(), 0);

  EXPECT_EQ(name(4), "SMITH");
  EXPECT_EQ(individual(4).sex(), 'U');
  EXPECT_EQ(individual(4).parentsMarriage(), 0);

  EXPECT_EQ(marriage(1).husbandRin(), 1);
  EXPECT_EQ(marriage(1).wifeRin(), 2);
  EXPECT_EQ(formatPafDate(marriage(1).marriageDate()), " 3 Feb 1875");
  EXPECT_EQ(readNamePiece(h.program, marriage(1).marriagePlace(1)), "Leeds");
  EXPECT_EQ(marriage(2).husbandRin(), 1);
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
    EXPECT_NE(result.messages.find(line), std::string::npos) << line << "\n" << result.messages;
  }
  EXPECT_NE(result.messages.find("imported 4 individuals and 2 marriages"), std::string::npos)
      << result.messages;
  EXPECT_NE(result.messages.find("order of the file"), std::string::npos) << result.messages;
  EXPECT_NE(result.messages.find("OCCU 1"), std::string::npos) << result.messages;
}

TEST_F(ImportTest, NumbersOfTheIdsKeptOnlyWhenAllHaveThem) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;  // INDI ids in file order
    const char* family;            // the one FAM's id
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
      text += "0 @" + c.ids[i] + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Test/\n";
    }
    text += "0 @" + std::string(c.family) + "@ FAM\n1 HUSB @" + c.ids[0] + "@\n0 TRLR\n";
    const Imported result = import(text, true);
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.messages;
    h.files.closeAll();
    open();
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(name(c.rins[i]), "TEST, Person" + std::to_string(i)) << c.what;
    }
    const int mrin = std::string(c.family) == "F2" || std::string(c.family) == "F0002" ? 2 : 1;
    EXPECT_EQ(marriage(mrin).husbandRin(), c.rins[0]) << c.what;
    EXPECT_EQ(individual(c.rins[0]).ownMarriage(), mrin) << c.what;
    h.files.closeAll();
  }
}

TEST_F(ImportTest, KeptNumbersLeaveEmptyRecordsBetween) {
  const Imported result =
      import(gedcom({"0 @I3@ INDI", "1 NAME A /B/", "0 @F2@ FAM", "1 WIFE @I3@"}));
  ASSERT_EQ(result.status, 0) << result.messages;
  open();
  EXPECT_EQ(highestRin(), 3);
  EXPECT_EQ(fs::file_size(dbFile("indiv2.dat")), 4u * 92);
  EXPECT_EQ(fs::file_size(dbFile("marr2.dat")), 3u * 28);
  EXPECT_EQ(individual(1).surnamePiece(), 0);
  EXPECT_EQ(individual(1).sex(), 0);
  EXPECT_EQ(marriage(2).wifeRin(), 3);
}

TEST_F(ImportTest, AnExistingDatabaseIsReplacedOnlyWithForce) {
  fs::create_directory(database());
  dir.write("db/INDIV2.DAT", "old individuals");
  dir.write("db/KORVEL.IDX", "old index");
  const Imported refused = import(kFamily);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.messages.find("already holds a PAF database"), std::string::npos)
      << refused.messages;
  EXPECT_NE(refused.messages.find("--force"), std::string::npos) << refused.messages;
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
  for (int i = 1; i <= 32768; ++i) tooManyFamilies += "0 @F" + std::to_string(i) + "@ FAM\n";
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
      {"32,768 families", tooManyFamilies, "32,768 families"},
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
    EXPECT_TRUE(texts.insert(trimPieceText(readPiece(h.program, link).pieceText())).second)
        << link;
  }
  // The tree is ordered by the tree form, as the described search walks it:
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
    // The described search finds a piece of every form.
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

TEST_F(ImportTest, HeadersAsTheReadersTakeThem) {
  ASSERT_EQ(import(kFamily).status, 0);
  open();
  // NAME2.DAT's header reads as a positive number, so link 0 is no piece.
  EXPECT_EQ(readNamePiece(h.program, 0), "");
  const std::string names = dir.read("db/name2.dat");
  const int records = static_cast<int>(names.size() / kNamePieceRecordLength);
  std::string header = "  " + std::to_string(records);
  header.resize(21, ' ');
  EXPECT_EQ(names.substr(0, 21), header);
  const std::string individuals = dir.read("db/indiv2.dat");
  EXPECT_EQ(individuals.substr(0, 12), "  4         ");
  EXPECT_EQ(dir.read("db/marr2.dat").substr(0, 4), "  2 ");
}

}  // namespace
}  // namespace korvel::test
