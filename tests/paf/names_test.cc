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
      // Only letters have cases: the other codes that fold alike are
      // different characters.
      {"O?Brien", "O_Brien", false},         {"[x]", ";x=", false},
      {"@", "`", false},                     {"\xC1", "\xE1", false},
      {"\x80" "elik", "\x87" "elik", true},        {"\x80" "ELIK", "\x87" "elik", true},  // Çelik
      {"\x91", "\x92", true},                {"\xA1", "\xA1", true},  // í has no capital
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

// Finds the pieces of the typed texts; record numbers in a sorted list each.
std::vector<std::vector<int>> named(Program& p, const std::vector<std::string>& typed) {
  const std::vector<PieceSet> sets = findNamedPieces(p, typed);
  std::vector<std::vector<int>> lists(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    for (int record = 0; record <= 65537; ++record) {
      if (sets[i].contains(record)) lists[i].push_back(record);
    }
    EXPECT_EQ(static_cast<int>(lists[i].size()), sets[i].size());
    EXPECT_EQ(lists[i].empty(), sets[i].empty());
  }
  return lists;
}

std::vector<int> named(Program& p, const std::string& typed) { return named(p, std::vector<std::string>{typed})[0];
}

// Every spelling of a name is its own piece, wherever the tree holds it:
// the tree forms of an accented letter's two cases lie far apart (ü is
// "a", Ü is "z"), so they stand on different branches, and a search that
// stops at the first piece it meets misses the others.
TEST_F(NameFileTest, EveryPieceThatATypedNameNamesIsFound) {
  const int mork = db.piece("M\x94rk");        // Mörk, form "MtRK"
  db.piece("Moreau");                           // left of Mörk
  const int mueller = db.piece("M\x81ller");    // Müller, form "MaLLER": left of Mörk
  const int capitals = db.piece("M\x9ALLER");   // MÜLLER, form "MzLLER": right of Mörk
  const int small = db.piece("m\x81ller");      // müller
  db.piece("Muller");                           // no accent: another name
  db.piece("M\x81llers");
  const int celik = db.piece("\x80" "ELIK");       // ÇELIK first, higher in the tree
  const int celik2 = db.piece("\x87" "elik");      // Çelik stored small
  const int celik3 = db.piece("\x80" "elik");      // Çelik
  const int dupre = db.piece("Dupr\x82");       // Dupré, form "DUPR"
  const int dupr = db.piece("Dupr");            // the same form
  const int nunez = db.piece("N\xA3\xA4" "ez");  // Núñez
  db.piece("N\xA3\xA0" "ez");
  const int outside = db.unlinkedPiece("MUELLER");  // in no branch of the tree
  const int mueller2 = db.piece("Mueller");
  open();
  struct Case {
    std::string typed;
    std::vector<int> records;
  };
  const Case cases[] = {
      {"M\x81ller", {mueller + 1, capitals + 1, small + 1}},  // as stored
      {"M\x9ALLER", {mueller + 1, capitals + 1, small + 1}},  // MÜLLER, as surnames are shown
      {"m\x81LLER", {mueller + 1, capitals + 1, small + 1}},
      {"MULLER", {db.linkOf("Muller") + 1}},
      {"\x87" "elik", {celik + 1, celik2 + 1, celik3 + 1}},  // Çelik as typed finds all three
      {"\x80" "ELIK", {celik + 1, celik2 + 1, celik3 + 1}},
      {"Dupr\x82", {dupre + 1}},
      {"DUPR\x90", {dupre + 1}},
      {"DUPR", {dupr + 1}},
      {"N\xA3\xA5" "EZ", {nunez + 1}},
      {"M\x99RK", {mork + 1}},
      {"mueller", {mueller2 + 1, outside + 1}},
      {"Muellers", {}},
      {"M\x81lle", {}},
  };
  for (const Case& c : cases) {
    std::vector<int> expected = c.records;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(named(h.program, c.typed), expected) << shown(c.typed);
  }
  EXPECT_EQ(h.screenText(), "");
}

TEST_F(NameFileTest, SeveralTypedTextsInOnePass) {
  const int smith = db.piece("Smith");
  const int john = db.piece("John");
  const int john2 = db.piece("JOHN");
  db.piece("Johnny");
  const int blank = db.piece(" ");
  open();
  const auto found = named(h.program, {"SMITH", "john", "", std::string(18, 'a'), " ", "NAME"});
  EXPECT_EQ(found[0], (std::vector<int>{smith + 1}));
  EXPECT_EQ(found[1], (std::vector<int>{john + 1, john2 + 1}));
  EXPECT_EQ(found[2], std::vector<int>{});  // an empty text names nothing
  EXPECT_EQ(found[3], std::vector<int>{});  // longer than any piece
  EXPECT_EQ(found[4], (std::vector<int>{blank + 1}));
  EXPECT_EQ(found[5], std::vector<int>{});  // the root's text is no piece
  EXPECT_EQ(named(h.program, "Smith "), std::vector<int>{});  // pieces lose trailing blanks
}

// Against a model: the pieces found for a typed text are exactly those that
// it names, on random texts with accented letters of both cases, uncased
// ones, trailing accents and equal tree forms.
TEST_F(NameFileTest, NamedPiecesAgreeWithModel) {
  std::mt19937 random(20261224);
  const std::string letters = "AaEeMmZz' \x81\x9A\x82\x90\x84\x8E\xA4\xA5\xA0\xE1?_";
  auto randomText = [&](size_t maxLength) {
    std::string text(1 + random() % maxLength, ' ');
    for (char& c : text) c = letters[random() % letters.size()];
    return text;
  };
  std::vector<std::pair<std::string, int>> stored;  // trimmed text, link
  for (int i = 0; i < 500; ++i) {
    const std::string text = randomText(4);
    const int link = db.piece(text);
    stored.emplace_back(trimPieceText(text), link);
  }
  open();
  auto check = [&](const std::string& typed) {
    std::vector<int> expected;
    for (const auto& [text, link] : stored) {
      if (namesPiece(typed, text)) expected.push_back(link + 1);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(named(h.program, typed), expected) << shown(typed);
  };
  for (const auto& [text, link] : stored) {
    std::string typed = text;
    for (char& c : typed) {
      if (random() % 2 == 0) continue;
      const uint8_t other = otherCaseOf(static_cast<uint8_t>(c));
      if (other != 0) c = static_cast<char>(other);
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    check(text);
    check(typed);
  }
  for (int i = 0; i < 300; ++i) check(randomText(3));
}

// Links from 32768 up designate records past 32769: read unsigned, the tree
// reaches them, and so does the search.
TEST_F(NameFileTest, PiecesPastLink32767) {
  for (int i = 0; i < 40000; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "P%05d", i);
    db.piece(text);
  }
  const int last = db.piece("Zz");
  const int lastSmall = db.piece("ZZ");
  ASSERT_GT(last, 32767);
  open();
  EXPECT_EQ(read(last), "Zz");
  EXPECT_EQ(find("ZZ"), last + 1);  // the first of the two met
  EXPECT_EQ(find("P39999"), db.linkOf("P39999") + 1);
  EXPECT_EQ(named(h.program, "zz"), (std::vector<int>{last + 1, lastSmall + 1}));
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
  EXPECT_EQ(named(h.program, "c"), (std::vector<int>{c + 1}));
  EXPECT_EQ(named(h.program, "b"), (std::vector<int>{b + 1}));
  EXPECT_EQ(named(h.program, "BB"), std::vector<int>{});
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
