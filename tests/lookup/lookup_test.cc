// The lookup screen and the candidate screen: the form, RIN answers and the
// range notice, the name search with its candidates in RIN order, the
// not-found message and its colour, search again and quit.
#include "lookup/lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_fixtures.h"
#include "console/ending.h"
#include "gedcom/charsets.h"
#include "lookup/screen_script.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

std::string blanks(int n) { return std::string(n, ' '); }

const std::string kRinPrompt = blanks(9) + "1> RIN if known, else [ENTER]  :";
const std::string kSurnamePrompt = blanks(9) + "2> Last NAME if RIN unknown    :";
const std::string kGivenPrompt = blanks(9) + "3> First NAME                  :";
const std::string kQuestion = blanks(15) + "Is this the individual you want [Y/N] ?";
const std::string kContinue = blanks(23) + "<C>ontinue or <Q>uit ?";
const std::string kSearchAgain = blanks(19) + "Press <S>earch again or <Q>uit.";

// Row 4 of the candidate screen: "RIN", the number from column 14, the name
// from column 25.
std::string candidateRow(const std::string& rinDigits, const std::string& name) {
  std::string row = blanks(9) + "RIN  " + rinDigits;
  row += blanks(24 - static_cast<int>(row.size()));
  return row + name;
}

// The not-found message's forms of a typed name (UTF-8): the surname in
// capitals, the first name with its first letter so; only the letters whose
// capitals the tests type.
std::string capitalsOfUtf8(std::string text) {
  for (const auto& [small, capital] : {std::pair<std::string, std::string>{"ü", "Ü"},
                                       {"ç", "Ç"}, {"é", "É"}}) {
    for (size_t at = text.find(small); at != std::string::npos; at = text.find(small)) {
      text.replace(at, small.size(), capital);
    }
  }
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  }
  return text;
}
std::string firstCapitalUtf8(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

class LookupTest : public ::testing::Test {
 protected:
  LookupTest() {
    db.person("Smith", "John", "William", 'M').born(date(1890, 1, 12));                  // 1
    db.person("Jones", "Mary", "", 'F');                                                 // 2
    db.person("Smith", "John", "Henry", 'M').born(date(1895, 0, 0, Qualifier::kAbout));  // 3
    db.person("M\x81ller", "J\x81rgen", "", 'M');                                        // 4
    db.person("Smith", "", "", 'F');                                                     // 5
    db.person("", "John", "William", 'M');                                               // 6
  }

  // Runs the lookup with `answers` typed one at a time, each when the
  // program waits; returns the screens seen before each answer.
  std::vector<Snapshot> run(std::vector<std::string> answers, const char* role = "Ancestor") {
    db.write(dir.path());
    useDataPath(h->program, dir);
    h->program.roleWord = role;
    ScreenScript script(*h, std::move(answers));
    status = h->runPart([this](Program& p) { 
      const std::optional<double> rin = lookupIndividual(p);
      quit = !rin;
      found = rin.value_or(-1);
    });
    return script.snapshots;
  }

  // A new console and files for the next case of a table.
  void fresh() {
    h = std::make_unique<Harness>();
    found = -1;
    quit = false;
    status = 0;
  }

  TempDir dir;
  std::unique_ptr<Harness> h = std::make_unique<Harness>();
  PafBuilder db;
  double found = -1;
  bool quit = false;
  int status = 0;
};

TEST_F(LookupTest, FormRowsColumnsAndColours) {
  const auto screens = run({"\r", "jones\r", "\r", "y"}, "Descendant");
  ASSERT_EQ(screens.size(), 4u);
  const Snapshot& form = screens[0];
  EXPECT_EQ(form.row(1), blanks(29) + "Descendant");
  EXPECT_EQ(form.colour(1, 30), kBright);
  EXPECT_EQ(form.row(2), "");
  EXPECT_EQ(form.row(3), kRinPrompt);
  EXPECT_EQ(form.row(4), kSurnamePrompt);
  EXPECT_EQ(form.row(5), kGivenPrompt);
  EXPECT_EQ(form.colour(3, 10), kNormal);
  // Each answer is read right behind its prompt, at column 43.
  EXPECT_EQ(form.cursorRow, 3);
  EXPECT_EQ(form.cursorColumn, 43);
  EXPECT_EQ(screens[1].cursorRow, 4);
  EXPECT_EQ(screens[1].cursorColumn, 43);
  EXPECT_EQ(screens[2].row(4), kSurnamePrompt + " jones");
  EXPECT_EQ(screens[2].colour(4, 43), kBright);  // typed answers are bright
  EXPECT_EQ(screens[2].cursorRow, 5);
  EXPECT_EQ(screens[2].cursorColumn, 43);
  EXPECT_EQ(found, 2);
}

TEST_F(LookupTest, CandidateScreenByRin) {
  const auto screens = run({"1\r", "\r", "x", "\x1b[A", "Y"});
  ASSERT_EQ(screens.size(), 5u);
  // Enter, an unlisted key and an arrow key leave the question waiting.
  for (size_t i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Snapshot& s = screens[i];
    EXPECT_EQ(s.row(3), "");
    EXPECT_EQ(s.row(4), candidateRow("1", "SMITH, John William"));
    EXPECT_EQ(s.colour(4, 10), kBright);
    EXPECT_EQ(s.colour(4, 25), kBright);
    EXPECT_EQ(s.row(5), blanks(24) + " 12 Jan 1890");
    EXPECT_EQ(s.colour(5, 26), kNormal);
    EXPECT_EQ(s.row(10), kQuestion);
    EXPECT_EQ(s.colour(10, 48), kNormal);
    EXPECT_EQ(s.colour(10, 49), kBright);  // the Y
    EXPECT_EQ(s.colour(10, 50), kNormal);
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(status, -1);
  // Both files stay open for the caller.
  EXPECT_TRUE(h->files.isOpen(kIndividualsChannel));
  EXPECT_TRUE(h->files.isOpen(kNamesChannel));
}

TEST_F(LookupTest, CandidateNameLines) {
  struct Case {
    std::string rin;
    std::string row4;
    std::string row5;
  } cases[] = {
      {"3", candidateRow("3", "SMITH, John Henry"), blanks(24) + " Abt  1895"},
      {"5", candidateRow("5", "SMITH,"), ""},  // no given names, no birth date
      {"6", candidateRow("6", ", John William"), ""},
      {"4", candidateRow("4", "MÜLLER, Jürgen"), ""},  // code page 437 capitals
      // Links from 32768 up, read unsigned: a surname that is there, and a
      // first given name past the end of NAME2.DAT, which is no piece.
      {"7", candidateRow("7", "FAR,  John"), ""},
  };
  while (db.nameRecordCount() < 32800) db.piece("P" + std::to_string(db.nameRecordCount()));
  db.person("Far", "", "John", 'M').rawLink(IndividualRecord::kGivenPiece1, 65535);  // 7
  ASSERT_GT(db.linkOf("Far"), 32767);
  for (const Case& c : cases) {
    SCOPED_TRACE("RIN " + c.rin);
    fresh();
    const auto screens = run({c.rin + "\r", "y"});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1].row(4), c.row4);
    EXPECT_EQ(screens[1].row(5), c.row5);
    EXPECT_EQ(found, std::stod(c.rin));
  }
}

TEST_F(LookupTest, RinAnswersReadAsNumbers) {
  const std::pair<std::string, double> cases[] = {
      {"2abc", 2}, {" 3", 3}, {"6", 6}, {"1e0", 1}, {"+4", 4}};
  for (const auto& [typed, rin] : cases) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    fresh();
    const auto screens = run({typed + "\r", "y"});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(found, rin);
  }
}

TEST_F(LookupTest, RinThatReadsAsZeroIsAskedForAgain) {
  for (const std::string typed : {"0", "abc", "-", "0.0"}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    fresh();
    const auto screens = run({typed + "\r", "2\r", "y"});
    ASSERT_EQ(screens.size(), 3u);
    // The field is blanked and read again at the same place; the name
    // fields are not offered.
    EXPECT_EQ(screens[1].row(3), kRinPrompt);
    EXPECT_EQ(screens[1].cursorRow, 3);
    EXPECT_EQ(screens[1].cursorColumn, 43);
    EXPECT_EQ(screens[1].row(4), kSurnamePrompt);
    EXPECT_EQ(found, 2);
  }
}

TEST_F(LookupTest, RinOutOfRange) {
  db.highestRin(250);
  for (const std::string typed : {"251", "-3", "0.5", "2.5", "1e9"}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    fresh();
    const auto screens = run({typed + "\r", "\x1b[B", "1\r", "y"});
    ASSERT_EQ(screens.size(), 4u);
    const Snapshot& notice = screens[1];
    EXPECT_EQ(notice.row(3), "");
    EXPECT_EQ(notice.row(4), blanks(14) + "***  RIN out of range, Press any key to continue  ***");
    EXPECT_EQ(notice.row(5), blanks(23) + " RIN must be between 1 and  250");
    EXPECT_EQ(notice.colour(5, 44), kNormal);
    EXPECT_EQ(notice.colour(5, 45), kBright);  // "1 "
    EXPECT_EQ(notice.colour(5, 47), kNormal);  // "and "
    EXPECT_EQ(notice.colour(5, 52), kBright);  // " 250 "
    EXPECT_EQ(notice.row(6), "");
    // Any key, an extended one too, leads to an empty form.
    const Snapshot& form = screens[2];
    EXPECT_EQ(form.row(1), blanks(29) + "Ancestor");
    EXPECT_EQ(form.row(3), kRinPrompt);
    EXPECT_EQ(form.row(4), kSurnamePrompt);
    EXPECT_EQ(form.cursorRow, 3);
    EXPECT_EQ(found, 1);
  }
}

TEST_F(LookupTest, HighestRinIsTheLastRinAccepted) {
  const auto screens = run({"6\r", "y"});
  EXPECT_EQ(found, 6);
  fresh();
  const auto refused = run({"7\r"});
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[1].row(5), blanks(23) + " RIN must be between 1 and  6");
}

// A header that gives no number of 1 or more (damaged) stands for the last
// record of the file: its RINs are in range and its names are found.
TEST_F(LookupTest, DamagedHeaderStandsForTheLastRecord) {
  for (const int header : {0, -5}) {
    SCOPED_TRACE(header);
    fresh();
    db.highestRin(header);
    run({"6\r", "y"});
    EXPECT_EQ(found, 6);
    fresh();
    const auto refused = run({"7\r"});
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].row(5), blanks(23) + " RIN must be between 1 and  6");
    fresh();
    run({"\r", "jones\r", "\r", "y"});
    EXPECT_EQ(found, 2);
  }
}

TEST_F(LookupTest, NameSearchOffersEveryMatchInRinOrder) {
  // Surname alone: RINs 1, 3 and 5; first name "john" besides: 1 and 3.
  const auto screens = run({"\r", "smith\r", "\r", "n", "c", "n", "c", "y"});
  ASSERT_EQ(screens.size(), 8u);
  EXPECT_EQ(screens[3].row(4), candidateRow("1", "SMITH, John William"));
  // N in name mode: the question gives way to Continue or Quit.
  EXPECT_EQ(screens[4].row(10), kContinue);
  EXPECT_EQ(screens[4].colour(10, 24), kNormal);
  EXPECT_EQ(screens[4].colour(10, 25), kBright);  // C
  EXPECT_EQ(screens[4].colour(10, 39), kBright);  // Q
  EXPECT_EQ(screens[4].row(4), candidateRow("1", "SMITH, John William"));
  EXPECT_EQ(screens[5].row(4), candidateRow("3", "SMITH, John Henry"));
  EXPECT_EQ(screens[7].row(4), candidateRow("5", "SMITH,"));
  EXPECT_EQ(found, 5);
  // "** SEARCHING **" before the pass and again after each Continue.
  const std::string& out = h->output.bytes_;
  size_t count = 0;
  for (size_t at = out.find("** SEARCHING **"); at != std::string::npos;
       at = out.find("** SEARCHING **", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u);
}

TEST_F(LookupTest, FirstNameNarrowsTheMatches) {
  const auto screens = run({"\r", "smith\r", "john\r", "n", "c", "y"});
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_EQ(screens[3].row(4), candidateRow("1", "SMITH, John William"));
  EXPECT_EQ(screens[5].row(4), candidateRow("3", "SMITH, John Henry"));
  EXPECT_EQ(found, 3);
}

TEST_F(LookupTest, AccentedNameTypedInUtf8IsFound) {
  const auto screens = run({"\r", "Müller\r", "jürgen\r", "y"});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[3].row(4), candidateRow("4", "MÜLLER, Jürgen"));
  EXPECT_EQ(found, 4);
}

TEST_F(LookupTest, AccentedNamesAreFoundWhateverTheirCase) {
  // Surnames on both sides of each other in the tree, so that the two cases
  // of an accented letter lead down different branches.
  db.person("M\x94rk", "Ole", "", 'M');           // 7  Mörk
  db.person("Dupr\x82", "\x90lise", "", 'F');     // 8  Dupré, Élise
  db.person("\x8Fsa", "", "", 'F');                // 9  Åsa
  db.person("N\xA3\xA4" "ez", "Jos\x82", "", 'M');  // 10 Núñez, José
  struct Case {
    std::string surname, given;
    std::string row4;
    double rin;
  } cases[] = {
      {"MÜLLER", "", "MÜLLER, Jürgen", 4},  // as surnames are shown
      {"müller", "JÜRGEN", "MÜLLER, Jürgen", 4},
      {"Dupré", "élise", "DUPRÉ, Élise", 8},
      {"DUPRÉ", "Élise", "DUPRÉ, Élise", 8},
      {"núñez", "josé", "NúÑEZ, José", 10},
      {"åsa", "", "ÅSA,", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surname + "/" + c.given);
    fresh();
    const auto screens = run({"\r", c.surname + "\r", c.given + "\r", "y"});
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens[3].row(4), candidateRow(std::to_string(static_cast<int>(c.rin)), c.row4));
    EXPECT_EQ(found, c.rin);
  }
}

// PAF keeps each spelling as a piece of its own: a typed name finds the
// individuals of every piece that it names, in RIN order, wherever the
// pieces lie in the tree.
TEST_F(LookupTest, EverySpellingOfATypedNameIsSearched) {
  db.person("M\x9ALLER", "J\x81rgen", "", 'M');    // 7  MÜLLER, Jürgen
  db.person("Muller", "Jurgen", "", 'M');           // 8  another name
  db.person("m\x81ller", "J\x9ARGEN", "", 'M');    // 9  müller, JÜRGEN
  db.person("M\x81ller", "Anna", "", 'F');          // 10
  db.person("\x80" "ELIK", "Mehmet", "", 'M');          // 11 ÇELIK first, higher in the tree
  db.person("\x80" "elik", "Ali", "", 'M');          // 12 Çelik
  struct Case {
    std::string surname, given;
    std::vector<std::pair<int, std::string>> candidates;
  } cases[] = {
      {"müller", "Jürgen", {{4, "MÜLLER, Jürgen"}, {7, "MÜLLER, Jürgen"}, {9, "MÜLLER, JÜRGEN"}}},
      {"MÜLLER", "", {{4, "MÜLLER, Jürgen"}, {7, "MÜLLER, Jürgen"}, {9, "MÜLLER, JÜRGEN"},
                      {10, "MÜLLER, Anna"}}},
      {"Çelik", "Ali", {{12, "ÇELIK, Ali"}}},
      {"çelik", "", {{11, "ÇELIK, Mehmet"}, {12, "ÇELIK, Ali"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surname + "/" + c.given);
    fresh();
    // N and C on every candidate, then Q at the search-again prompt.
    std::vector<std::string> answers = {"\r", c.surname + "\r", c.given + "\r"};
    for (size_t i = 0; i < c.candidates.size(); ++i) {
      answers.push_back("n");
      answers.push_back("c");
    }
    answers.push_back("q");
    const auto screens = run(answers);
    ASSERT_EQ(screens.size(), 4 + 2 * c.candidates.size());
    for (size_t i = 0; i < c.candidates.size(); ++i) {
      const auto& [rin, name] = c.candidates[i];
      EXPECT_EQ(screens[3 + 2 * i].row(4), candidateRow(std::to_string(rin), name)) << i;
    }
    EXPECT_EQ(screens.back().row(10), blanks(23) + capitalsOfUtf8(c.surname) + ", " +
                                          firstCapitalUtf8(c.given) + " not found.");
    EXPECT_TRUE(quit);
  }
}

// Capitals that code page 437 lacks are searched as their small letters,
// which it has; the typed text is echoed and shown as it was typed.
TEST_F(LookupTest, CapitalsThatCodePage437LacksAreSearchedAsTheirSmallLetters) {
  db.person("Garc\xA1" "a", "Mar\xA1" "a", "", 'F');  // 7  García, María
  db.person("N\xA3\xA4" "ez", "In\x82s", "", 'F');    // 8  Núñez, Inés
  db.person("Lef\x8Avre", "Zo\x89", "", 'F');         // 9  Lefèvre, Zoë
  db.person("H\x98", "", "", 'M');                      // 10 Hÿ
  struct Case {
    std::string surname, given;
    int rin;
    std::string name;
  } cases[] = {
      {"GARCÍA", "", 7, "GARCíA, María"},
      {"GARCÍA", "MARÍA", 7, "GARCíA, María"},
      {"NÚÑEZ", "INÉS", 8, "NúÑEZ, Inés"},
      {"LEFÈVRE", "ZOË", 9, "LEFèVRE, Zoë"},
      {"HŸ", "", 10, "Hÿ,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surname + "/" + c.given);
    fresh();
    const auto screens = run({"\r", c.surname + "\r", c.given + "\r", "y"});
    ASSERT_EQ(screens.size(), 4u);
    // The echo of the form shows the letters as typed.
    EXPECT_EQ(screens[2].row(4), kSurnamePrompt + " " + c.surname);
    EXPECT_EQ(screens[3].row(4), candidateRow(std::to_string(c.rin), c.name));
    EXPECT_EQ(found, c.rin);
  }
}

// A database imported from GEDCOM holds each letter that code page 437
// lacks as the import's nearest letters ("Łukasz" as "Lukasz", "GARCÍA" as
// "GARCIA"); a name typed as the GEDCOM file writes it finds that person.
TEST_F(LookupTest, NamesTypedAsAGedcomFileWritesThemFindTheImportedPerson) {
  const auto imported = [](const std::string& utf8) {
    int approximated = 0;
    return gedcom::toCp437Piece(utf8, approximated);
  };
  db.person(imported("Wójcik"), imported("Łukasz"), "", 'M');  // 7  Wójcik, Lukasz
  db.person(imported("GARCÍA"), imported("JOSÉ"), "", 'M');    // 8  GARCIA, JOSÉ
  db.person(imported("Łaska"), imported("Ewa"), "", 'F');      // 9  Laska, Ewa
  struct Case {
    std::string surname, given;
    int rin;
    std::string name;
  } cases[] = {
      {"Wójcik", "Łukasz", 7, "WóJCIK, Lukasz"},
      {"wójcik", "łukasz", 7, "WóJCIK, Lukasz"},
      {"GARCÍA", "JOSÉ", 8, "GARCIA, JOSÉ"},
      {"Łaska", "", 9, "LASKA, Ewa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surname + "/" + c.given);
    fresh();
    const auto screens = run({"\r", c.surname + "\r", c.given + "\r", "y"});
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens[3].row(4), candidateRow(std::to_string(c.rin), c.name));
    EXPECT_EQ(found, c.rin);
  }
}

TEST_F(LookupTest, NotFoundMessageAndItsColour) {
  struct Case {
    std::string surname;
    std::string given;
    std::string message;
    bool passTookPlace;
  } cases[] = {
      // Both pieces exist, but no individual has them as surname and first
      // given name ("Henry" is only a second given name).
      {"smith", "henry", "SMITH, Henry not found.", true},
      {"Jones", "Mary Ann", "JONES, Mary Ann not found.", false},
      {"Nobody", "", "NOBODY,  not found.", false},
      {"Smith ", "", "SMITH ,  not found.", false},  // a trailing blank is never found
      {"Smith", "Zed", "SMITH, Zed not found.", false},
      {"Mary", "", "MARY,  not found.", true},  // a given name used as surname
      // Typed names are shown in code page 437 capitals, accents kept.
      {"Dupré", "", "DUPRÉ,  not found.", false},
      {"müllers", "élise", "MÜLLERS, Élise not found.", false},
      {"Müller", "élise", "MÜLLER, Élise not found.", false},
      {"o_brien{", "", "O_BRIEN{,  not found.", false},
      // What code page 437 lacks is shown as typed, never as "?".
      {"GARCÍAS", "ÍÑIGO", "GARCÍAS, ÍÑIGO not found.", false},
      {"garcías", "íñigo", "GARCíAS, íñigo not found.", false},
      {"Łódź", "", "ŁóDź,  not found.", false},
      {"O?BRIEN", "", "O?BRIEN,  not found.", false},  // "?" is no other character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surname + "/" + c.given);
    fresh();
    const auto screens = run({"\r", c.surname + "\r", c.given + "\r"});
    ASSERT_EQ(screens.size(), 4u);
    const Snapshot& s = screens[3];
    EXPECT_EQ(s.row(10), blanks(23) + c.message);
    const int colour = c.passTookPlace ? kNormal : kBright;
    EXPECT_EQ(s.colour(10, 24), colour);
    // The form stays above the message; the prompt stands below it.
    EXPECT_EQ(s.row(3), kRinPrompt);
    EXPECT_EQ(s.row(14), kSearchAgain);
    EXPECT_EQ(s.colour(14, 20), colour);   // "Press <" in the colour in force
    EXPECT_EQ(s.colour(14, 27), kBright);  // S
    EXPECT_EQ(s.colour(14, 28), kNormal);
    EXPECT_EQ(s.colour(14, 45), kBright);  // Q
    EXPECT_EQ(s.cursorRow, 15);
  }
}

TEST_F(LookupTest, ContinueOnTheLastCandidateEndsNotFound) {
  const auto screens = run({"\r", "jones\r", "mary\r", "n", "c"});
  ASSERT_EQ(screens.size(), 6u);
  const Snapshot& s = screens[5];
  // The last candidate stays on the screen, the message replaces
  // "** SEARCHING **".
  EXPECT_EQ(s.row(4), candidateRow("2", "JONES, Mary"));
  EXPECT_EQ(s.row(10), blanks(23) + "JONES, Mary not found.");
  EXPECT_EQ(s.colour(10, 24), kNormal);
  EXPECT_EQ(s.row(14), kSearchAgain);
}

TEST_F(LookupTest, NoThenQuitAtTheCandidateLeadsToSearchAgain) {
  const auto screens = run({"\r", "jones\r", "\r", "n", "q", "s", "2\r", "y"}, "Descendant");
  ASSERT_EQ(screens.size(), 8u);
  const Snapshot& s = screens[5];
  EXPECT_EQ(s.row(4), candidateRow("2", "JONES, Mary"));
  EXPECT_EQ(s.row(10), kContinue);
  EXPECT_EQ(s.row(14), kSearchAgain);
  EXPECT_EQ(s.colour(14, 20), kNormal);
  // S: an empty form under the same title.
  EXPECT_EQ(screens[6].row(1), blanks(29) + "Descendant");
  EXPECT_EQ(screens[6].row(3), kRinPrompt);
  EXPECT_EQ(screens[6].row(4), kSurnamePrompt);
  EXPECT_EQ(screens[6].row(10), "");
  EXPECT_EQ(found, 2);
}

TEST_F(LookupTest, NoInRinModeLeadsStraightToSearchAgain) {
  const auto screens = run({"1\r", "n", "S", "3\r", "y"});
  ASSERT_EQ(screens.size(), 5u);
  const Snapshot& s = screens[2];
  EXPECT_EQ(s.row(4), candidateRow("1", "SMITH, John William"));
  EXPECT_EQ(s.row(10), kQuestion);  // no Continue question
  EXPECT_EQ(s.row(14), kSearchAgain);
  EXPECT_EQ(s.colour(14, 20), kNormal);
  EXPECT_EQ(found, 3);
}

TEST_F(LookupTest, QuitAtSearchAgainYieldsQuitAtOnce) {
  for (const std::string key : {"q", "Q"}) {
    fresh();
    const auto screens = run({"\r", "nobody\r", "\r", "x", key});
    // The lookup itself ends nothing: it hands Quit back to its caller.
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(quit);
    EXPECT_EQ(found, -1);
    // Nothing more is asked: the screen is left as it was.
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_EQ(screens[4].row(14), kSearchAgain);
    EXPECT_EQ(screens[4].row(16), "");
  }
}

TEST_F(LookupTest, PassStopsAtTheRecordsThatExist) {
  // A header that claims ten thousand million individuals: the pass ends
  // with the file, after the six that exist.
  db.setBytes(PafFile::kIndividuals, 1, 1, "9999999999");
  const auto screens = run({"\r", "mary\r", "\r"});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[3].row(10), blanks(23) + "MARY,  not found.");
}

TEST_F(LookupTest, PartialLastRecordIsStillSearched) {
  // The last individual's record cut after its surname link.
  db.person("Zed");  // 7
  db.truncate(PafFile::kIndividuals, 7 * kIndividualRecordLength + 2);
  const auto screens = run({"\r", "zed\r", "\r", "y"});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(screens[3].row(4), candidateRow("7", "ZED,"));
  EXPECT_EQ(found, 7);
}

}  // namespace
}  // namespace korvel::test
