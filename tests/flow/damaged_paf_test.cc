// Damaged PAF databases through whole runs of the program: files cut short
// or with a partial record at the end, links, marriage numbers and RINs that
// point outside the files, RINs above 32767, and a person who is his own
// ancestor.  Every run must give the charts (reads past the end of a file
// are records of zeros) and leave the PAF files byte for byte as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/ending.h"
#include "run/fault_fixtures.h"
#include "run/steps.h"
#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

// Builds an index from `baseRin` over `generations` (or uses the one on
// disk) and sends the Ahnentafel chart to the disk; then Quit and Keep.  A
// failure on the way is answered with Abort.
int ahnentafelToDisk(Harness& h, const TempDir& dir, std::string baseRin = "5",
                     std::string generations = "10") {
  StepAnswers answers(h, chartAnswers(dir, "a", "d", baseRin, generations));
  return h.run();
}

// The same with the descent-line chart from John Smith (RIN 1) down to Ann
// Brown (RIN 5), both chosen by RIN, to the disk with a title.
int descentToDisk(Harness& h, const TempDir& dir) {
  StepAnswers answers(h, chartAnswers(dir, "d"));
  return h.run();
}

// Whether a report file was written to its end.
bool reportComplete(const TempDir& dir, std::string_view name) {
  const std::string report = dir.read(name);
  return report.size() >= creditLineBytes().size() &&
         report.substr(report.size() - creditLineBytes().size()) == creditLineBytes();
}

std::string fileName(PafFile file) { return PafBuilder::fileName(file); }

TEST(DamagedPafTest, FilesCutAtEveryLengthStillGiveTheChart) {
  for (PafFile file : {PafFile::kIndividuals, PafFile::kMarriages, PafFile::kNames}) {
    const size_t size = familyDatabase().bytes(file).size();
    // An individuals file of length 0 is no database (the not-found notice).
    for (size_t length = file == PafFile::kIndividuals ? 1 : 0; length < size; ++length) {
      PafBuilder db = familyDatabase();
      db.truncate(file, length);
      TempDir dir;
      db.write(dir.path());
      const PafSnapshot before(dir);
      Harness h;
      // The base RIN 5 names no one once its record is cut away (or all
      // that is left of it is zeros): it is refused, and the script has no
      // other answer.
      const std::string individuals = db.bytes(PafFile::kIndividuals);
      if (file == PafFile::kIndividuals &&
          individuals.find_first_not_of('\0', 92 * 5) == std::string::npos) {
        EXPECT_EQ(ahnentafelToDisk(h, dir), kExitEndOfInput) << length;
        EXPECT_TRUE(contains(h.screenText(), "RIN must be between 1 and ") ||
                    contains(h.screenText(), "No one has RIN 5 "))
            << length;
        EXPECT_EQ(PafSnapshot(dir), before) << length;
        continue;
      }
      EXPECT_EQ(ahnentafelToDisk(h, dir), kExitNormal)
          << fileName(file) << " cut to " << length << "\n"
          << h.screenText();
      EXPECT_TRUE(reportComplete(dir, "AHNENTAF.TXT")) << fileName(file) << " cut to " << length;
      EXPECT_EQ(PafSnapshot(dir), before) << fileName(file) << " cut to " << length;
      if (HasFailure()) return;
    }
  }
}

TEST(DamagedPafTest, PartialRecordAtTheEndOfEachFile) {
  struct Case {
    PafFile file;
    std::string tail;
  } cases[] = {
      {PafFile::kIndividuals, "\x01"},
      {PafFile::kIndividuals, std::string(91, '\xff')},
      {PafFile::kMarriages, std::string(27, '\xff')},
      {PafFile::kNames, std::string(20, '\xff')},
      {PafFile::kNames, "9"},
  };
  for (const Case& c : cases) {
    PafBuilder db = familyDatabase();
    db.append(c.file, c.tail);
    TempDir dir;
    db.write(dir.path());
    const PafSnapshot before(dir);
    Harness a;
    EXPECT_EQ(ahnentafelToDisk(a, dir), kExitNormal) << fileName(c.file) << " + " << shown(c.tail);
    EXPECT_TRUE(reportComplete(dir, "AHNENTAF.TXT")) << fileName(c.file);
    Harness d;
    EXPECT_EQ(descentToDisk(d, dir), kExitNormal) << fileName(c.file) << "\n" << d.screenText();
    EXPECT_TRUE(reportComplete(dir, "DESCDAT.TXT")) << fileName(c.file);
    EXPECT_EQ(PafSnapshot(dir), before) << fileName(c.file);
  }
}

TEST(DamagedPafTest, LinksAndNumbersPointingOutsideTheFiles) {
  using I = IndividualRecord;
  using M = MarriageRecord;
  struct Case {
    const char* what;
    std::function<void(PafBuilder&)> damage;
  } cases[] = {
      {"surname link -1", [](PafBuilder& db) { db.individual(5).rawLink(I::kSurnamePiece, -1); }},
      {"surname link -32768",
       [](PafBuilder& db) { db.individual(1).rawLink(I::kSurnamePiece, -32768); }},
      {"given name link past the end",
       [](PafBuilder& db) { db.individual(3).rawLink(I::kGivenPiece1, 30000); }},
      {"birth place link 32767",
       [](PafBuilder& db) { db.individual(1).rawLink(I::kBirthPlace1 + 2, 32767); }},
      {"death place link -2",
       [](PafBuilder& db) { db.individual(1).rawLink(I::kDeathPlace1, -2); }},
      {"own marriage past the end", [](PafBuilder& db) { db.individual(5).ownMarriage(30000); }},
      {"own marriage negative", [](PafBuilder& db) { db.individual(1).ownMarriage(-2); }},
      {"parents' marriage past the end",
       [](PafBuilder& db) { db.individual(3).parentsMarriage(30000); }},
      {"husband past the end of INDIV2.DAT",
       [](PafBuilder& db) { db.marriageOf(2).int16At(M::kHusbandRin, 30000); }},
      {"wife above 32767", [](PafBuilder& db) { db.marriageOf(1).int16At(M::kWifeRin, 40000); }},
      {"marriage place links outside NAME2.DAT",
       [](PafBuilder& db) {
         db.marriageOf(1).int16At(M::kMarriagePlace1, -7).int16At(M::kMarriagePlace1 + 2, 31000);
       }},
      {"sex byte of neither M nor F", [](PafBuilder& db) { db.individual(1).byteAt(I::kSex, 0); }},
  };
  for (const Case& c : cases) {
    PafBuilder db = familyDatabase();
    c.damage(db);
    TempDir dir;
    db.write(dir.path());
    const PafSnapshot before(dir);
    Harness a;
    EXPECT_EQ(ahnentafelToDisk(a, dir), kExitNormal) << c.what << "\n" << a.screenText();
    EXPECT_TRUE(reportComplete(dir, "AHNENTAF.TXT")) << c.what;
    Harness d;
    const int status = descentToDisk(d, dir);
    // The line may be broken by the damage (end prompt and Quit); it must
    // never end in a failure.
    EXPECT_EQ(status, kExitNormal) << c.what << "\n" << d.screenText();
    EXPECT_FALSE(contains(d.screenText(), "Unknown Error")) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

TEST(DamagedPafTest, RinsAbove32767AreReachedAsUnsignedNumbers) {
  // RIN 40000 is stored as a negative 16-bit number in the marriages; the
  // index build and the Ahnentafel chart's spouse step read it as 40000.
  PafBuilder db;
  const int base = db.person("Smith", "John", "", 'M');
  while (db.individualCount() < 40001) db.person();
  db.individual(40000).rawLink(IndividualRecord::kSurnamePiece, db.piece("Farfather"));
  db.individual(40001).rawLink(IndividualRecord::kSurnamePiece, db.piece("Farwife"));
  db.parents(base, db.marriage(40000, 0));
  db.marriage(base, 40001);
  TempDir dir;
  db.write(dir.path());
  const PafSnapshot before(dir);

  Harness h;
  EXPECT_EQ(ahnentafelToDisk(h, dir, "1", "3"), kExitNormal) << h.screenText();
  const std::string report = dir.read("AHNENTAF.TXT");
  EXPECT_TRUE(contains(report, "\r\n    Spouse: FARWIFE (40001)  b: \r\n")) << report;
  EXPECT_TRUE(contains(report, "\r\n 2  FARFATHER (40000) b: \r\n")) << report;
  EXPECT_EQ(PafSnapshot(dir), before);
}

TEST(DamagedPafTest, OwnAncestorGivesAChartOfBoundedLength) {
  struct Case {
    const char* what;
    int husband, wife;
    std::string generations;
    size_t entries;
    std::string lastBanner;
  } cases[] = {
      // His own father: one entry per generation, 53 at the most.
      {"own father", 1, 0, "100", 53, " Generation  53  "},
      // His own father and mother: the whole tree of 2^11 - 1 numbers.
      {"own father and mother", 1, 1, "11", 2047, " Generation  11  "},
  };
  for (const Case& c : cases) {
    PafBuilder db;
    const int self = db.person("Loop", "Al", "", 'M');
    db.parents(self, db.marriage(c.husband, c.wife));
    TempDir dir;
    db.write(dir.path());
    const PafSnapshot before(dir);
    Harness h;
    EXPECT_EQ(ahnentafelToDisk(h, dir, "1", c.generations), kExitNormal) << c.what;
    EXPECT_EQ(dir.read("korvel.idx").size(), 12 * c.entries) << c.what;
    const std::string report = dir.read("AHNENTAF.TXT");
    EXPECT_TRUE(contains(report, c.lastBanner)) << c.what;
    EXPECT_TRUE(reportComplete(dir, "AHNENTAF.TXT")) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

TEST(DamagedPafTest, OwnAncestorAsBothEndsOfTheDescentLine) {
  // Every entry of the index is RIN 1, so the line from his last entry ends
  // at once: its first person is already the descendant.
  PafBuilder db;
  const int self = db.person("Loop", "Al", "", 'M');
  db.parents(self, db.marriage(self, 0));
  TempDir dir;
  db.write(dir.path());
  Harness h;
  StepAnswers answers(h, chartAnswers(dir, "d", "d", "1", "100", "1", "1"));
  EXPECT_EQ(h.run(), kExitNormal) << h.screenText();
  EXPECT_TRUE(contains(dir.read("DESCDAT.TXT"), "\r\n      Al  LOOP is the Al  LOOP\r\n"))
      << dir.read("DESCDAT.TXT");
}

TEST(DamagedPafTest, NameSearchThroughACircularOrBrokenTreeEnds) {
  const int kRoot = 1;  // the link of record 2
  struct Case {
    const char* what;
    std::function<void(PafBuilder&)> damage;
  } cases[] = {
      // Every link leads back to the first piece: the search goes round.
      {"circle",
       [](PafBuilder& db) {
         for (int link = kRoot; link < db.nameRecordCount(); ++link) db.setLinks(link, 2, 2);
       }},
      {"links past the end", [](PafBuilder& db) { db.setLinks(kRoot, 30000, 30000); }},
      {"negative links", [](PafBuilder& db) { db.setLinks(kRoot, -1, -32768); }},
  };
  for (const Case& c : cases) {
    PafBuilder db = familyDatabase();
    c.damage(db);
    TempDir dir;
    db.write(dir.path());
    const PafSnapshot before(dir);
    std::map<int, std::deque<std::string>> answers = chartAnswers(dir, "d");
    answers[step::kLookupRin] = {"\r"};
    answers[step::kLookupName] = {"zzz\r", "\r"};
    answers[step::kSearchAgainChoice] = {"q"};
    Harness h;
    StepAnswers script(h, answers);
    EXPECT_EQ(h.run(), kExitNormal) << c.what << "\n" << h.screenText();
    EXPECT_TRUE(contains(h.screenText(), "ZZZ,  not found.")) << c.what << "\n" << h.screenText();
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

TEST(DamagedPafTest, HighestRinWithoutDigitsOrHuge) {
  struct Case {
    const char* what;
    std::string header;  // bytes 1 to 10 of the INDIV2.DAT header
    std::deque<std::string> rins;
  } cases[] = {
      // highestRin 0 (damaged): the header stands for the last record of
      // the file, as for the base RIN, so the name pass reads every person.
      {"no digits", "ABCDEFGHIJ", {"\r"}},
      // The name pass stops at the end of the file, not at highestRin.
      {"ten nines", "9999999999", {"\r"}},
  };
  for (const Case& c : cases) {
    PafBuilder db = familyDatabase();
    db.setBytes(PafFile::kIndividuals, 1, 1, c.header);
    TempDir dir;
    db.write(dir.path());
    const PafSnapshot before(dir);
    std::map<int, std::deque<std::string>> answers = chartAnswers(dir, "d");
    answers[step::kLookupRin] = c.rins;
    answers[step::kLookupOutOfRangeKey] = {" "};
    answers[step::kLookupName] = {"smith\r", "\r"};
    answers[step::kCandidateAnswer] = {"n", "n", "n"};
    answers[step::kCandidateContinueChoice] = {"c", "c", "c"};
    answers[step::kSearchAgainChoice] = {"q"};
    Harness h;
    StepAnswers script(h, answers);
    EXPECT_EQ(h.run(), kExitNormal) << c.what << "\n" << h.screenText();
    EXPECT_TRUE(contains(h.screenText(), "SMITH,  not found.")) << c.what << "\n" << h.screenText();
    // Every SMITH of the file was offered (and passed over).
    EXPECT_TRUE(contains(h.output.bytes_, ">ontinue or <")) << c.what;
    EXPECT_FALSE(contains(h.output.bytes_, "RIN out of range")) << c.what;
    EXPECT_EQ(PafSnapshot(dir), before) << c.what;
  }
}

TEST(DamagedPafTest, ControlCodesInTextsReachThePrinterAsBlanks) {
  // Texts holding codes below 32 (here ESC "E", bold on many printers, a
  // form feed and a shift-out) go to the printer as blanks, so a damaged
  // name cannot command it; the report file keeps the stored bytes.  The
  // chart's own control bytes (set-up, form feed, reset) still go.
  PafBuilder db;
  const int father = db.person(
                           "Gr\x1b"
                           "E",
                           "Ha\x0cns", "", 'M')
                         .born(date(1900, 1, 1), {"Ul\x0em"});
  const int mother = db.person("Weiss", "Eva", "", 'F');
  const int m = db.marriage(father, mother).on(date(1925, 5, 5)).at({"Ko\x1bln"});
  db.parents(db.person("Gr\x1b"
                       "E",
                       "Lena", "", 'F'),
             m);
  const std::string setUp = "\x1b:\x1bl\x0a\x1bQZ";
  const std::string reset{"\x12\x1bl\x00", 4};
  for (const char* chart : {"a", "d"}) {
    TempDir dir;
    db.write(dir.path());
    Harness h;
    StepAnswers answers(h, chartAnswers(dir, chart, "b", "3", "10", "1", "3"));
    ASSERT_EQ(h.run(), kExitNormal) << chart << "\n" << h.screenText();
    const std::string file = dir.read(chart[0] == 'a' ? "AHNENTAF.TXT" : "DESCDAT.TXT");
    for (const char* stored : {"GR\x1b"
                               "E",
                               "Ha\x0cns", "Ul\x0em"}) {
      EXPECT_TRUE(contains(file, stored)) << chart << " " << shown(stored) << "\n" << shown(file);
    }
    if (chart[0] == 'd') {
      EXPECT_TRUE(contains(file, "Ko\x1bln")) << shown(file);
    }
    std::string printed = h.printer.bytes;
    for (const char* blanked : {"GR E", "Ha ns", "Ul m"}) {
      EXPECT_TRUE(contains(printed, blanked)) << chart << " " << blanked << "\n" << shown(printed);
    }
    if (chart[0] == 'd') {
      EXPECT_TRUE(contains(printed, "Ko ln")) << shown(printed);
    }
    // Between the chart's own sequences only line ends and form feeds.
    if (chart[0] == 'a') {
      ASSERT_TRUE(printed.starts_with(setUp)) << shown(printed);
      printed.erase(0, setUp.size());
    }
    ASSERT_TRUE(printed.ends_with(reset)) << chart << " " << shown(printed);
    printed.erase(printed.size() - reset.size());
    for (const char ch : printed) {
      if (static_cast<unsigned char>(ch) < 32 && ch != '\r' && ch != '\n' && ch != '\f') {
        ADD_FAILURE() << chart << ": a control code reached the printer\n" << shown(printed);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace korvel::test
