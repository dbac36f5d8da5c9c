// `korvel find` over a source: who a name finds, in what order, and the
// lines it writes; and the same search for a PERSON given by name.
#include "commands/find.h"

#include <gtest/gtest.h>

#include <sstream>

#include "commands/commands.h"
#include "commands/person.h"
#include "commands/source.h"
#include "console/cp437.h"
#include "paf/person.h"
#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

using commands::Source;

// Tests the name search and its listing over two small sources: a PAF database made with
// PafBuilder, whose text is in code page 437, and a GEDCOM text in UTF-8. A NameMatcher made from
// the typed words goes to findPeople, which returns RINs, and listPeople turns RINs into aligned
// columns or tab-separated lines. Further tests run the whole command for its exit status and use
// the same search to resolve a person given by name. The expected RINs depend on the order in
// which the fixtures add their people.
class FindTest : public ::testing::Test {
 protected:
  // RINs are handed out in the order of these calls, so a person inserted in the middle shifts the
  // expected numbers in the tests below.
  FindTest() {
    db.person("Harrow", "Thomas", "Edward", 'M')
        .born(date(1921, 3, 14), {"Canterbury", "Kent", "England"})
        .died(date(1988, 0, 0, Qualifier::kAbout), {"Ashford", "", "England"});  // 1
    db.person("M\x81ller", "Margarethe", "Sophie", 'F').born(date(1894, 6));     // 2
    db.person("Mueller", "Hans", "", 'M');                                         // 3
    db.person("Miller", "John", "", 'M');                                          // 4
    // \xE1 is ß in code page 437. The literal is split before the e, which would otherwise be read
    // as one more hex digit of the escape.
    db.person("Stra\xE1" "e", "J\x81rgen", "", 'M');                               // 5
    // The record without a name still takes RIN 6, so the people after it keep 7 to 10.
    db.person("", "", "", 0);                                                      // 6, unused
    db.person("van der Berg", "Jan", "", 'M').died(kNoDate, {"", "Kent"});         // 7
    db.person("", "Thomas", "", 'M');                                              // 8
    db.person("Harrow", "Anne", "D\x82sir\x82" "e", 'F');                          // 9
    db.person("\x92" "rb\x94", "\x90lise", "", 'F');                               // 10
  }
  std::unique_ptr<Source> source() {
    return Source::fromBytes(db.bytes(PafFile::kIndividuals), db.bytes(PafFile::kMarriages),
                             db.bytes(PafFile::kNames));
  }
  std::vector<int> found(std::vector<std::string> name, bool soundex = false) {
    auto s = source();
    return commands::findPeople(*s, NameMatcher(name, soundex));
  }
  PafBuilder db;
};

// Each typed word must begin a word of the name, in any order and without regard to case or
// accents. So "e" finds Edward and Élise but not Désirée, which merely ends in e. Two typed words
// cannot share one word of the name, which is why "harrow" given twice finds nobody. ß counts as
// ss and Æ as ae, while ü counts as u, so "mueller" reaches Müller only by Soundex.
TEST_F(FindTest, WhoANameFinds) {
  using R = std::vector<int>;
  const struct {
    std::vector<std::string> name;
    bool soundex;
    R rins;
  } cases[] = {
      {{"harr"}, false, {1, 9}},
      {{"HARROW", "thomas"}, false, {1}},
      {{"thomas"}, false, {1, 8}},
      {{"thomas harrow"}, false, {1}},
      {{"muller"}, false, {2}},
      {{"MÜLL"}, false, {2}},
      {{"mueller"}, false, {3}},
      {{"mueller"}, true, {2, 3, 4}},
      {{"miller", "hans"}, true, {3}},
      {{"strasse"}, false, {5}},
      {{"straße", "jurgen"}, false, {5}},
      {{"berg"}, false, {7}},
      {{"désirée"}, false, {9}},
      {{"DESIREE"}, false, {9}},
      {{"aerbo"}, false, {10}},
      {{"Ærbø", "élise"}, false, {10}},
      {{"e"}, false, {1, 10}},
      {{"zz"}, false, {}},
      {{"harrow", "harrow"}, false, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.name) shown += "[" + w + "]";
    EXPECT_EQ(found(c.name, c.soundex), c.rins) << shown << (c.soundex ? " soundex" : "");
  }
}

TEST_F(FindTest, LinesInAlignedColumnsAndTsv) {
  auto s = source();
  std::ostringstream text;
  // Widths count letters, not UTF-8 bytes. The longest name, MÜLLER, Margarethe Sophie, has 25
  // letters, so HARROW, Thomas Edward with 21 is followed by six blanks: four to fill the column
  // and two as the gap. A line ends at its last filled field, without trailing blanks.
  commands::listPeople(*s, {1, 2, 7, 10}, false, text);
  EXPECT_EQ(text.str(),
            " 1  HARROW, Thomas Edward      b: 14 Mar 1921 Canterbury, Kent, England  d: Abt  1988 "
            "Ashford, England\n"
            " 2  MÜLLER, Margarethe Sophie  b: Jun 1894\n"
            " 7  VAN DER BERG, Jan                                                    d: , Kent\n"
            "10  ÆRBÖ, Élise\n");
  std::ostringstream tsv;
  // Empty fields keep their tabs, so every line has the same number of columns. A missing surname
  // is shown as underscores.
  commands::listPeople(*s, {1, 8}, true, tsv);
  EXPECT_EQ(tsv.str(),
            "rin\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n"
            "1\tHARROW, Thomas Edward\t14 Mar 1921\tCanterbury, Kent, England\tAbt  1988\tAshford, "
            "England\n"
            "8\t________, Thomas\t\t\t\t\n");
}

// A list forms each piece's text once and puts the lines together itself:
// its fields must be the chart code's for every person, also where a
// damaged record links past the names file, to the header, or to a piece
// that reads as a number, and where a later line meets a piece again.
TEST_F(FindTest, LinesHoldTheChartsFieldsForDamagedLinksToo) {
  std::string individuals = db.bytes(PafFile::kIndividuals);
  const std::string names = db.bytes(PafFile::kNames);
  // The count includes the header as record 0, so `links` itself is already the first number past
  // the end.
  const auto links = static_cast<uint16_t>(names.size() / kNamePieceRecordLength);
  // {rin, offset of a link in the record, the link}
  const struct {
    int rin;
    size_t offset;
    uint16_t link;
  } damage[] = {
      {1, 2, static_cast<uint16_t>(links + 3)},   // first given name past the file
      {1, 17, 65535},                             // second birth place past the file
      {2, 0, static_cast<uint16_t>(links + 3)},   // surname past the file
      {3, 0, 0},                                  // surname: the header
      {4, 2, 0},                                  // first given name: the header
      {8, 39, static_cast<uint16_t>(links + 3)},  // death place past the file
  };
  for (const auto& d : damage) {
    // Person 1 starts one whole record into the file, because record 0 is not a person. A link is
    // two bytes, low byte first.
    const size_t at = static_cast<size_t>(d.rin) * kIndividualRecordLength + d.offset;
    individuals[at] = static_cast<char>(d.link & 0xFF);
    individuals[at + 1] = static_cast<char>(d.link >> 8);
  }
  auto s = Source::fromBytes(individuals, db.bytes(PafFile::kMarriages), names);
  // RINs 1 and 8 come a second time, after their damaged links have already been met once.
  const std::vector<int> rins{1, 2, 3, 4, 5, 7, 8, 9, 10, 1, 8};
  std::ostringstream tsv;
  commands::listPeople(*s, rins, true, tsv);
  std::string expected = "rin\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n";
  // The list shows a date without the leading blank that the chart's text can have, so one blank
  // is cut here before comparing.
  const auto date = [](const std::string& text) {
    return text.empty() || text[0] != ' ' ? text : text.substr(1);
  };
  for (int rin : rins) {
    const PersonFields f = s->fields(rin);
    // The three name texts are joined as they stand, because the comma and the blanks between them
    // are already part of the fields.
    expected += std::to_string(rin) + "\t" +
                cp437TextToUtf8(f.surnameText + f.givenText1 + f.givenText2) + "\t" +
                date(f.birthDateText) + "\t" + cp437TextToUtf8(f.birthPlaceText) + "\t" +
                date(f.deathDateText) + "\t" + cp437TextToUtf8(f.deathPlaceText) + "\n";
  }
  EXPECT_EQ(tsv.str(), expected);
}

// Status 0 means that people were listed or help was shown, 1 that nobody matched or the source
// could not be opened, and 2 that the command line was wrong. In the row with "--", the "-" after
// it is taken as the NAME, not as an option, and is refused for having no letters or digits.
TEST_F(FindTest, CommandExitStatuses) {
  TempDir dir;
  db.write(dir.path());
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // the start of standard output
    const char* messages;
  } cases[] = {
      {{dir.path(), "harrow", "anne"}, 0, "9  HARROW, Anne Désirée\n", ""},
      {{dir.path(), "--format", "tsv", "anne"}, 0, "rin\tname\t", ""},
      {{dir.path(), "mueller", "--soundex", "--format=tsv"}, 0, "rin\tname\t", ""},
      {{dir.path(), "zebedee"}, 1, "", "korvel: no one in "},
      {{dir.path()}, 2, "", "korvel: find takes SOURCE and NAME\nusage: korvel find"},
      {{dir.path(), "--format", "csv", "x"}, 2, "", "korvel: unknown format 'csv'"},
      {{dir.path(), "--sound", "x"}, 2, "", "korvel: unknown option '--sound'"},
      {{dir.path(), "--", "-"}, 2, "", "korvel: NAME has no letters or digits"},
      {{dir.path() + "nothing/", "x"}, 1, "", "korvel: "},
      {{"--help"}, 0, "usage: korvel find SOURCE NAME...", ""},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out, messages;
    commands::CommandIo io{in, out, messages};
    EXPECT_EQ(commands::runListedCommand(*commands::findCommand("find"), c.arguments, io),
              c.status)
        << c.arguments.back();
    // Only the start of each stream is compared, so a row need not spell out the full usage text
    // or the temporary path.
    EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
    EXPECT_TRUE(messages.str().starts_with(c.messages)) << messages.str();
  }
  // Searching must not leave an index file in the database's directory.
  EXPECT_FALSE(dir.exists("korvel.idx"));
}

TEST_F(FindTest, APersonGivenByNameIsFoundByFindsSearch) {
  // The search is the program's own setting: put back as it was for the
  // tests that run after this one in the same process.
  struct Restore {
    // The setting is read when `restore` is made, so it has to be declared before the search is
    // installed. The destructor puts it back however the test ends.
    commands::NameSearch saved = commands::nameSearch();
    ~Restore() { commands::setNameSearch(saved); }
  } restore;
  commands::installFindNameSearch();
  auto s = source();
  std::ostringstream messages;
  // One string holds both words: "müller" fits the surname and "marg" the start of Margarethe,
  // which leaves RIN 2 alone.
  const auto one = commands::resolvePerson(*s, "müller marg", messages, "tree");
  EXPECT_EQ(one.outcome, commands::ResolvedPerson::Outcome::kFound);
  EXPECT_EQ(one.rin, 2);
  // Both Harrows, RINs 1 and 9, match, so no one is chosen and the candidates are written to
  // `messages`.
  const auto several = commands::resolvePerson(*s, "harrow", messages, "tree");
  EXPECT_EQ(several.outcome, commands::ResolvedPerson::Outcome::kAmbiguous);
  // The list is find's own lines.
  EXPECT_NE(messages.str().find("\n9  HARROW, Anne Désirée\n"), std::string::npos) << messages.str();
}

// A GEDCOM source is searched and listed in the file's own letters.
class GedcomFindTest : public ::testing::Test {
 protected:
  GedcomFindTest() {
    std::istringstream in(
        "0 HEAD\n1 CHAR UTF-8\n"
        "0 @I1@ INDI\n1 NAME Γεώργιος /Παπαδόπουλος/\n1 BIRT\n2 DATE 3 MAR 1950\n"
        "2 PLAC Θεσσαλονίκη, Ελλάδα\n"
        "0 @I2@ INDI\n1 NAME Ольга /Иванова/\n1 DEAT\n2 PLAC Москва\n"
        "0 @I3@ INDI\n1 NAME Łukasz /Wójcik/\n1 BIRT\n2 PLAC Łódź\n"
        "0 @I4@ INDI\n1 NAME Lukasz /Wojcik/\n"
        "0 @I5@ INDI\n1 NAME 秀英 /王/\n1 BIRT\n2 PLAC 北京\n"
        "0 @I6@ INDI\n1 NAME Фёдор /Ёлкин/\n"
        "0 @I7@ INDI\n1 NAME Văn /Nguyễn/\n"
        "0 @Ĳ8@ INDI\n1 NAME Jan /Łoś/\n"
        "0 TRLR\n");
    // The name "-" makes the source read from the stream passed in, so no file is needed. People
    // get their RINs in file order, here the same as the digits in their ids.
    source = Source::open("-", in);
  }
  std::vector<int> found(std::vector<std::string> name) {
    return commands::findPeople(*source, NameMatcher(name, false));
  }
  std::unique_ptr<Source> source;
};

// Letters are folded on both sides, so "Łukasz" also finds the plain Lukasz, and ё and е are
// equal. Capital Σ matches the ς at the end of a word. All words must fit the same person: a Greek
// surname with a Russian given name finds nobody.
TEST_F(GedcomFindTest, WordsMatchTheFilesOwnLetters) {
  using R = std::vector<int>;
  const std::pair<std::vector<std::string>, R> cases[] = {
      {{"Παπαδόπουλος"}, {1}},
      {{"παπαδοπουλος"}, {1}},
      {{"ΠΑΠΑΔΟΠΟΥΛΟΣ"}, {1}},  // capitals without the tonos, final Σ
      {{"ΠΑΠΑΔΌΠΟΥΛΟΣ", "γεωργιος"}, {1}},
      {{"παπαδ"}, {1}},
      {{"Иванова"}, {2}},
      {{"ИВАНОВА", "ольга"}, {2}},
      {{"иван"}, {2}},
      {{"ёлкин", "федор"}, {6}},
      {{"ЕЛКИН"}, {6}},
      {{"Łukasz"}, {3, 4}},  // accents folded: both
      {{"wójcik"}, {3, 4}},
      {{"王"}, {5}},
      {{"秀英", "王"}, {5}},
      {{"nguyen", "van"}, {7}},
      {{"Παπαδόπουλος", "Ольга"}, {}},
  };
  for (const auto& [name, rins] : cases) {
    std::string shown;
    for (const auto& w : name) shown += "[" + w + "]";
    EXPECT_EQ(found(name), rins) << shown;
  }
}

TEST_F(GedcomFindTest, LinesShowTheFilesOwnLettersInAlignedColumns) {
  std::ostringstream text;
  // The Greek name is the widest at 22 columns, so the next column starts after 24. The Chinese
  // name takes 8 columns, 2 + 2 + 4, and is followed by 16 blanks; counting characters would give
  // 5 and shift the line.
  commands::listPeople(*source, {1, 3, 4, 5}, false, text);
  // 王 and 秀英 take two columns each on a terminal.
  EXPECT_EQ(text.str(),
            "1  @I1@  ΠΑΠΑΔΟΠΟΥΛΟΣ, Γεώργιος  b: 3 Mar 1950 Θεσσαλονίκη, Ελλάδα\n"
            "3  @I3@  WÓJCIK, Łukasz          b: Łódź\n"
            "4  @I4@  WOJCIK, Lukasz\n"
            "5  @I5@  王, 秀英                b: 北京\n");
  std::ostringstream tsv;
  // A GEDCOM source adds a gedcom_id column right after the RIN, which the PAF listing above does
  // not have.
  commands::listPeople(*source, {2, 5}, true, tsv);
  EXPECT_EQ(tsv.str(),
            "rin\tgedcom_id\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n"
            "2\t@I2@\tИВАНОВА, Ольга\t\t\t\tМосква\n"
            "5\t@I5@\t王, 秀英\t\t北京\t\t\n");
  // An id as the file wrote it.
  std::ostringstream ids;
  commands::listPeople(*source, {7, 8}, false, ids);
  EXPECT_EQ(ids.str(),
            "7  @I7@  NGUYỄN, Văn\n"
            "8  @Ĳ8@  ŁOŚ, Jan\n");
}

}  // namespace
}  // namespace korvel::test
