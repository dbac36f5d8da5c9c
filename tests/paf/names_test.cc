// Name pieces: trimming, folding, comparing, reading a piece by link and
// finding one in the name tree.
#include "paf/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "paf/records.h"
#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

// Shows control and high codes as \xNN so that a failure names its input.
std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 32 || code > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", code);
      out += hex;
    } else {
      out += c;
    }
  }
  return "\"" + out + "\"";
}

TEST(TrimPieceTextTest, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"Smith" + std::string(12, ' '), "Smith"},
      {"Smith\0     "s, "Smith"},
      {std::string(17, ' '), " "},
      {" ", " "},
      {"\x01"s, "\x01"s},  // one character is never changed
      {"", ""},
      {"A\x7F", "A\x7F"},  // 127 stays
      {"A\x80", "A\x80"},  // accented letters are part of the text
      {"Dupr\x82", "Dupr\x82"},
      {"Bogot\xA0   ", "Bogot\xA0"},
      {"A\xFF\x01 \xB0", "A\xFF\x01 \xB0"},
      {"Jos\x82\xFF\xFF", "Jos\x82"},  // 255 is filler
      {"\xFF\xFF", "\xFF"},
      {"A!", "A!"},  // 33 stays
      {" A  B  ", " A  B"},
      {"\0\0\0"s, "\0"s},
  };
  for (const auto& [text, trimmed] : cases) {
    EXPECT_EQ(trimPieceText(text), trimmed) << shown(text);
  }
}

TEST(FoldToUpperTest, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"mcDonald", "MCDONALD"},
      {"O'Brien", "O'BRIEN"},
      {"[\\]^_`", ";<=>?@"},  // the six codes between "Z" and "a"
      {"{|}~\x7F", "[\\]^_"},
      {"\x84", "\x64"},  // code 132 becomes code 100
      {"\xFF\x80", "\xDF\x60"},
      {"AZ 09-!", "AZ 09-!"},
      {"", ""},
  };
  for (const auto& [text, folded] : cases) {
    EXPECT_EQ(foldToUpper(text), folded) << shown(text);
  }
}

TEST(CapitalsOfTest, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"M\x81ller", "M\x9ALLER"},  // Müller: MÜLLER
      {"N\xA3\xA4" "ez", "N\xA3\xA5" "EZ"},  // Núñez: ú has no capital, ñ does
      {"Dupr\x82", "DUPR\x90"},
      {"\x84\x86\x87\x91\x94", "\x8E\x8F\x80\x92\x99"},
      {"\x9A\x90\x8E\x8F\x80\x92\x99\xA5", "\x9A\x90\x8E\x8F\x80\x92\x99\xA5"},  // capitals stay
      {"Bogot\xA0", "BOGOT\xA0"},
      {"mcDonald", "MCDONALD"},
      {"O'Brien", "O'BRIEN"},
      {"[\\]^_`{|}~\x7F", "[\\]^_`{|}~\x7F"},  // not letters: as stored
      {"\xE1\xFF\x80", "\xE1\xFF\x80"},
      {"", ""},
  };
  for (const auto& [text, capitals] : cases) {
    EXPECT_EQ(capitalsOf(text), capitals) << shown(text);
  }
}

TEST(TreeOrderFormTest, Table) {
  // The order of stored trees: trailing codes above 127 take no part in it.
  const std::pair<std::string, std::string> cases[] = {
      {"M\x81ller", "M\x61LLER"},
      {"Dupr\x82", "DUPR"},
      {"Smith" + std::string(12, ' '), "SMITH"},
      {"A\xFF\x01 \xB0", "A"},
      {"\x82", "\x62"},  // one character stays
  };
  for (const auto& [text, form] : cases) {
    EXPECT_EQ(treeOrderForm(text), form) << shown(text);
  }
}

TEST(NamesPieceTest, Table) {
  struct Case {
    std::string typed, piece;
    bool names;
  };
  const Case cases[] = {
      {"M\x81ller", "M\x81ller", true},      {"M\x9ALLER", "M\x81ller", true},
      {"m\x81ller", "M\x81ller", true},      {"MULLER", "M\x81ller", false},
      {"\x82lise", "\x90lise", true},        {"\x90LISE", "\x90lise", true},
      {"Dupr\x82", "Dupr\x82", true},        {"DUPR\x90", "Dupr\x82", true},
      {"DUPR", "Dupr\x82", false},            {"Dupr\x82", "Dupr", false},
      {"N\xA3\xA5" "EZ", "N\xA3\xA4" "ez", true},  // ú as typed, Ñ for ñ
      {"N\xA0\xA5" "EZ", "N\xA3\xA4" "ez", false},
      {"Smith ", "Smith", false},            {"smith", "SMITH", true},
      {"\x9A", "\x81", true},                {"\x81", "\x61", false},  // ü is not a
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namesPiece(c.typed, c.piece), c.names) << shown(c.typed) << " " << shown(c.piece);
  }
}

TEST(CompareTextsTest, Table) {
  struct Case {
    std::string a, b;
    int order;
  };
  const Case cases[] = {
      {"ANN", "ANNA", -1},   {"ANNA", "ANNE", -1}, {"ANN", "ANN", 0},  {"", "A", -1},
      {"", "", 0},           {"B", "ABC", 1},      {"A\x80", "AZ", 1},  // unsigned codes
      {"NAME", "NAMES", -1}, {"A\0"s, "A", 1},
  };
  for (const Case& c : cases) {
    const int order = compareTexts(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << shown(c.a) << " vs " << shown(c.b);
    const int reverse = compareTexts(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << shown(c.b) << " vs " << shown(c.a);
  }
}

// A name file written to a temporary directory and open on its channel.
class NameFileTest : public ::testing::Test {
 protected:
  void open() {
    db.write(dir.path());
    h.files.openRandom(kNamesChannel, dir.file("name2.dat"), kNamePieceRecordLength,
                       Access::ReadOnly);
  }
  std::string read(int link) { return readNamePiece(h.program, link); }
  std::optional<int> find(std::string_view key) { return findNamePiece(h.program, key); }

  TempDir dir;
  Harness h;
  PafBuilder db;
};

TEST_F(NameFileTest, ReadNamePiece) {
  struct Case {
    std::string stored;
    std::string read;
  };
  const Case cases[] = {
      {"Smith", "Smith"},
      {"Smith\0"s, "Smith"},
      {std::string(17, ' '), " "},
      {std::string(17, 'x'), std::string(17, 'x')},
      {"2nd", ""},  // texts that begin with a positive number give no piece
      {"3 Oaks", ""},
      {"  7", ""},
      {".5 Acre", ""},
      {"0 Hill", "0 Hill"},  // zero and negative numbers are not positive
      {"-4", "-4"},
      {" Ann", " Ann"},
  };
  std::vector<int> links;
  for (const Case& c : cases) links.push_back(db.piece(c.stored));
  open();
  for (size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(read(links[i]), cases[i].read) << shown(cases[i].stored);
  }
}

TEST_F(NameFileTest, ReadNamePieceOfHeaderAndBadLinks) {
  db.piece("Smith");
  open();
  EXPECT_EQ(read(0), "");  // the header holds the record count
  EXPECT_EQ(read(-1), "");
  EXPECT_EQ(read(-32768), "");
  // Beyond the end of the file a record reads as zeros: no failure, and no
  // piece rather than a 0 byte.
  EXPECT_EQ(read(32767), "");
  EXPECT_EQ(h.screenText(), "");
}

TEST_F(NameFileTest, APieceStoredAsAZeroByteIsShownAsStored) {
  const int link = db.piece(std::string("\0", 1));
  open();
  EXPECT_EQ(read(link), std::string("\0", 1));
}

TEST_F(NameFileTest, FindNamePieceSpecialKeys) {
  // The root's own text must never decide the search.
  db.rootText("SMITH");
  const int name = db.piece("Name");
  const int second = db.piece("2nd");
  const int oaks = db.piece("3 Oaks");
  const int ann = db.piece("Ann");
  db.piece("Anna");
  db.piece("Anne");
  const int long17 = db.piece("ABCDEFGHIJKLMNOPQ");
  const int blank = db.piece(" ");
  const int oak = db.piece("Oak");  // after "NAME" but before the root's text
  open();
  struct Case {
    std::string key;
    std::optional<int> record;
  };
  const Case cases[] = {
      {"NAME", name + 1},   // down the root's left branch
      {"2ND", second + 1},  // no numeric test in the search
      {"3 OAKS", oaks + 1},
      {"ANN", ann + 1},
      {"ANNA", db.linkOf("Anna") + 1},
      {"ANNE", db.linkOf("Anne") + 1},
      {"ABCDEFGHIJKLMNOPQ", long17 + 1},
      {"ABCDEFGHIJKLMNOPQR", std::nullopt},  // longer than any stored text
      {" ", blank + 1},
      {"OAK", oak + 1},
      {"SMITH", std::nullopt},  // only the root holds it
      {"ANN ", std::nullopt},   // tree texts lose their trailing blanks
      {"An", std::nullopt},     // keys are folded by the caller
      {"Ann", std::nullopt},
      {"AN", std::nullopt},  // no prefix matching
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find(c.key), c.record) << shown(c.key);
  }
}

TEST_F(NameFileTest, FindNamePieceWithEmptyTree) {
  open();
  EXPECT_EQ(find("NAME"), std::nullopt);
  EXPECT_EQ(find("ZZZ"), std::nullopt);
}

// The tree search against a model: every stored text is found at the record
// of its first occurrence, and texts that are not stored are not found.
TEST_F(NameFileTest, FindNamePieceAgreesWithModel) {
  std::mt19937 random(20240601);
  const std::string letters = "AaBbEeMmNnOoSsZz[_{' -.\x84\xE9";
  auto randomText = [&](size_t maxLength) {
    std::string text(1 + random() % maxLength, ' ');
    for (char& c : text) c = letters[random() % letters.size()];
    return text;
  };
  std::map<std::string, int> model;  // comparison form -> record of the first
  for (int i = 0; i < 600; ++i) {
    std::string text = randomText(6);
    if (random() % 5 == 0) text += std::string(random() % 4, ' ');  // trailing blanks
    if (text.size() > 17) text.resize(17);
    const int link = db.piece(text);
    std::string key(text);
    while (key.size() > 1 &&
           (static_cast<uint8_t>(key.back()) < 33 || static_cast<uint8_t>(key.back()) > 127)) {
      key.pop_back();
    }
    for (char& c : key) {
      if (static_cast<uint8_t>(c) > 'Z') c = static_cast<char>(static_cast<uint8_t>(c) - 32);
    }
    model.emplace(key, link + 1);
  }
  for (const char* fixed : {"NAME", "name", "NAMEA", "NAM"}) {
    model.emplace(foldToUpper(fixed), db.piece(fixed) + 1);
  }
  open();
  for (const auto& [key, record] : model) {
    EXPECT_EQ(find(key), record) << shown(key);
  }
  for (int i = 0; i < 2000; ++i) {
    const std::string key = foldToUpper(randomText(7));
    const auto expected = model.find(key);
    EXPECT_EQ(find(key), expected == model.end() ? std::nullopt : std::optional(expected->second))
        << shown(key);
  }
}

// Accented surnames whose case variants lie on different branches: each
// text's tree form shifts an accented capital far from its small letter, so
// a name typed in the other case is walked to the other side of a record
// that stands between the two forms.
TEST_F(NameFileTest, TypedNamesAreFoundWhateverTheCaseOfTheirAccentedLetters) {
  db.piece("M\x94rk");     // Mörk, form "MtRK": between "MaLLER" and "MzLLER"
  db.piece("Moreau");      // left of Mörk
  const int mueller = db.piece("M\x81ller");  // Müller, left of Mörk
  db.piece("Mzrek");       // right of Mörk
  db.piece("\x8Fsa");      // Åsa, form "oSA": between "bLISE" and "pLISE"
  const int elise = db.piece("\x90lise");     // Élise, right of Åsa
  db.piece("\x82mile");    // Émile stored small, left of Åsa
  const int dupre = db.piece("Dupr\x82");     // Dupré, form "DUPR"
  const int dupr = db.piece("Dupr");           // the same form: left of Dupré
  const int nunez = db.piece("N\xA3\xA4" "ez");    // Núñez
  db.piece("N\xA3\xA0" "ez");                     // beside it, left
  open();
  struct Case {
    std::string typed;
    std::optional<int> record;
  };
  const Case cases[] = {
      {"M\x81ller", mueller + 1},  // as stored
      {"M\x9ALLER", mueller + 1},  // MÜLLER, as surnames are shown
      {"m\x81ller", mueller + 1},
      {"MULLER", std::nullopt},
      {"\x82lise", elise + 1},  // élise
      {"\x90lise", elise + 1},  // Élise
      {"\x90LISE", elise + 1},
      {"\x90mile", db.linkOf("\x82mile") + 1},
      {"Dupr\x82", dupre + 1},
      {"DUPR\x90", dupre + 1},
      {"dupr\x82", dupre + 1},
      {"DUPR", dupr + 1},  // past Dupré, whose form is the same
      {"Dupr\x82\x82", std::nullopt},
      {"N\xA3\xA5" "EZ", nunez + 1},
      {"n\xA3\xA4" "ez", nunez + 1},
      {"Mzrek", db.linkOf("Mzrek") + 1},
      {"MORK", std::nullopt},
      {"M\x99RK", db.linkOf("M\x94rk") + 1},  // MÖRK
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findTypedName(h.program, c.typed), c.record) << shown(c.typed);
  }
  // The walk that the tree's order gives the text as typed: MÜLLER's form
  // goes right of Mörk, away from Müller; élise's goes left of Åsa.
  EXPECT_EQ(find(foldToUpper("M\x9ALLER")), std::nullopt);
  EXPECT_EQ(find(foldToUpper("\x82lise")), std::nullopt);
  EXPECT_EQ(h.screenText(), "");
}

TEST_F(NameFileTest, TypedNameFindsThePieceStoredInThatCaseFirst) {
  // Both cases stored as pieces of their own; the exact one lies deeper on
  // the other's path, or beside it.
  const int upper = db.piece("M\x9ALLER");
  const int lower = db.piece("M\x81ller");  // left of MÜLLER
  const int small = db.piece("\x82lise");
  const int capital = db.piece("\x90lise");  // right of élise
  open();
  EXPECT_EQ(findTypedName(h.program, "M\x9ALLER"), upper + 1);
  EXPECT_EQ(findTypedName(h.program, "M\x81ller"), lower + 1);
  EXPECT_EQ(findTypedName(h.program, "m\x81LLER"), lower + 1);
  EXPECT_EQ(findTypedName(h.program, "\x82lise"), small + 1);
  EXPECT_EQ(findTypedName(h.program, "\x90lise"), capital + 1);
}

// Against a model: a typed text finds a piece that it names exactly when
// one is stored, on trees of random texts with accented letters of both
// cases, uncased ones, trailing accents and equal tree forms.
TEST_F(NameFileTest, TypedNameSearchAgreesWithModel) {
  std::mt19937 random(20261224);
  const std::string letters = "AaEeMmZz' \x81\x9A\x82\x90\x84\x8E\xA4\xA5\xA0\xE1";
  auto randomText = [&](size_t maxLength) {
    std::string text(1 + random() % maxLength, ' ');
    for (char& c : text) c = letters[random() % letters.size()];
    return text;
  };
  std::vector<std::pair<std::string, int>> stored;  // trimmed text, link
  for (int i = 0; i < 500; ++i) {
    const std::string text = randomText(5);
    const int link = db.piece(text);
    stored.emplace_back(trimPieceText(text), link);
  }
  open();
  auto check = [&](const std::string& typed) {
    bool named = false;
    for (const auto& [text, link] : stored) named = named || namesPiece(typed, text);
    const std::optional<int> found = findTypedName(h.program, typed);
    ASSERT_EQ(found.has_value(), named) << shown(typed);
    if (!found) return;
    const auto at = std::find_if(stored.begin(), stored.end(),
                                 [&](const auto& s) { return s.second + 1 == *found; });
    ASSERT_NE(at, stored.end()) << shown(typed);
    EXPECT_TRUE(namesPiece(typed, at->first)) << shown(typed) << " found " << shown(at->first);
  };
  for (const auto& [text, link] : stored) {
    std::string typed = text;
    for (char& c : typed) {
      const uint8_t other = otherCaseOf(static_cast<uint8_t>(c));
      if (random() % 2 == 0) continue;
      if (other != 0) c = static_cast<char>(other);
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    check(text);
    check(typed);
  }
  for (int i = 0; i < 1000; ++i) check(randomText(4));
}

TEST_F(NameFileTest, CircularTreeEndsTheSearch) {
  const int b = db.piece("B");                                      // left of the root
  const int c = db.piece("C");                                      // right of B
  db.setLinks(c, b, b);                                             // C leads back to B both ways
  db.setInt16(PafFile::kNames, 2, NamePieceRecord::kRightLink, c);  // the root's right: C
  open();
  EXPECT_EQ(find("C"), c + 1);
  EXPECT_EQ(find("BB"), std::nullopt);  // B -> C -> B -> ...
  EXPECT_EQ(find("A"), std::nullopt);
  EXPECT_EQ(find("ZZ"), std::nullopt);  // C -> B -> C -> ... from the right
  EXPECT_EQ(findTypedName(h.program, "c"), c + 1);
  EXPECT_EQ(findTypedName(h.program, "BB"), std::nullopt);
  EXPECT_EQ(findTypedName(h.program, "Z\x81"), std::nullopt);
  EXPECT_EQ(h.screenText(), "");
}

TEST_F(NameFileTest, SelfLinkedRecordEndsTheSearch) {
  const int a = db.piece("A");
  db.setLinks(a, a, a);
  open();
  EXPECT_EQ(find("B"), std::nullopt);
  EXPECT_EQ(find("A"), a + 1);
}

}  // namespace
}  // namespace korvel::test
