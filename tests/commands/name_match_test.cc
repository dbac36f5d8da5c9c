// The name search of `korvel find`: search words, Soundex codes, and the
// matching of query words to the words of a name.
#include "commands/name_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/soundex.h"
#include "commands/text_fold.h"
#include "console/cp437.h"

namespace korvel {
namespace {

using Words = std::vector<std::string>;

TEST(SearchWordsTest, Utf8Table) {
  const std::pair<const char*, Words> cases[] = {
      {"Harrow", {"harrow"}},
      {"MÜLLER", {"muller"}},
      {"Élise é É e", {"elise", "e", "e", "e"}},
      {"Strauß", {"strauss"}},
      {"Æbelø", {"aebelo"}},
      {"Łódź", {"lodz"}},
      {"O'Brien", {"obrien"}},
      {"O\u2019Brien", {"obrien"}},
      {"Smith-Jones", {"smith", "jones"}},
      {"  van der  Berg ", {"van", "der", "berg"}},
      {"St. John", {"st", "john"}},
      {"Ștefan", {"stefan"}},
      {"Jose\u0301", {"jose"}},  // a combining accent
      {"ΣΩΚΡΑΤΗΣ", {"σωκρατησ"}},
      {"Σωκράτης", {"σωκρατησ"}},  // without the tonos, final ς as σ
      {"Ἀθανάσιος Ϊ ΰ", {"αθανασιοσ", "ι", "υ"}},
      {"Иван", {"иван"}},
      {"Ёлкин Фёдор", {"елкин", "федор"}},
      {"ҐАЛАҐАН Їжак", {"ґалаґан", "їжак"}},
      {"Nguyễn Lưu Ơn", {"nguyen", "luu", "on"}},
      {"Ναι;όχι", {"ναι", "οχι"}},  // the Greek question mark separates
      {"-- ,", {}},
      {"", {}},
      {"a\xFF" "b", {"a", "b"}},  // an invalid byte separates
      {"\xC3", {}},               // a sequence cut short
  };
  for (const auto& [text, words] : cases) {
    EXPECT_EQ(searchWordsOfUtf8(text), words) << text;
  }
}

TEST(SearchWordsTest, Cp437PiecesFoldLikeTheirUtf8) {
  // Every code page 437 letter folds as its Unicode glyph does.
  for (int byte = 32; byte < 256; ++byte) {
    const std::string piece(1, static_cast<char>(byte));
    EXPECT_EQ(searchWordsOfCp437(piece), searchWordsOfUtf8(cp437ToUtf8(piece))) << byte;
  }
  EXPECT_EQ(searchWordsOfCp437("M\x81ller"), Words{"muller"});
  EXPECT_EQ(searchWordsOfCp437("Stra\xE1" "e"), Words{"strasse"});
  EXPECT_EQ(searchWordsOfCp437("\x92" "rb\x94"), Words{"aerbo"});
  EXPECT_EQ(searchWordsOfCp437("Smith\x03Jones"), (Words{"smith", "jones"}));
}

TEST(SoundexTest, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"muller", "M460"},  {"mueller", "M460"}, {"miller", "M460"},  {"robert", "R163"},
      {"rupert", "R163"},  {"rubin", "R150"},   {"ashcraft", "A261"}, {"ashcroft", "A261"},
      {"tymczak", "T522"}, {"pfister", "P236"}, {"honeyman", "H555"}, {"lee", "L000"},
      {"a", "A000"},       {"washington", "W252"}, {"gutierrez", "G362"}, {"jackson", "J250"},
      {"", ""},            {"123", ""},        {"o3brien", "O165"},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(americanSoundex(name), code) << name;
}

struct Person {
  const char* surname;  // code page 437
  const char* given1;
  const char* given2;
};

bool found(const Words& query, bool soundex, const Person& person) {
  const NameMatcher matcher(query, soundex);
  return matcher.matches(pieceKeyOf(person.surname), pieceKeyOf(person.given1),
                         pieceKeyOf(person.given2));
}

TEST(NameMatcherTest, WordsBeginNameWords) {
  const Person thomas{"Harrow", "Thomas", "Edward"};
  const Person margarethe{"M\x81ller", "Margarethe", "Sophie"};
  const Person vanDerBerg{"van der Berg", "Jan", ""};
  const Person twoJohns{"Smith", "John", "Johnny"};
  const struct {
    Words query;
    const Person& person;
    bool expected;
  } cases[] = {
      {{"harr"}, thomas, true},
      {{"HARROW"}, thomas, true},
      {{"thomas", "harrow"}, thomas, true},
      {{"harrow", "thomas"}, thomas, true},
      {{"harrow thomas"}, thomas, true},
      {{"ed", "th", "ha"}, thomas, true},
      {{"arrow"}, thomas, false},  // a beginning, not any part
      {{"harrowe"}, thomas, false},
      {{"harrow", "william"}, thomas, false},
      {{"harrow", "harrow"}, thomas, false},  // one name word per query word
      {{"muller"}, margarethe, true},
      {{"MÜLL"}, margarethe, true},
      {{"müller", "sophie"}, margarethe, true},
      {{"mueller"}, margarethe, false},  // only Soundex hears this one
      {{"berg"}, vanDerBerg, true},
      {{"van", "der", "berg", "jan"}, vanDerBerg, true},
      {{"john", "john"}, twoJohns, true},
      {{"johnn", "john"}, twoJohns, true},
      {{"john", "johnn"}, twoJohns, true},  // placed whatever the order
      {{"john", "john", "john"}, twoJohns, false},
      {{"-"}, thomas, false},  // no word at all
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.query) shown += "[" + w + "]";
    EXPECT_EQ(found(c.query, false, c.person), c.expected) << shown << " " << c.person.surname;
  }
}

TEST(NameMatcherTest, SoundexMatchesTheSurname) {
  const Person margarethe{"M\x81ller", "Margarethe", "Sophie"};
  const Person miller{"Miller", "John", ""};
  const Person vanDerBerg{"van der Berg", "Jan", ""};
  const struct {
    Words query;
    const Person& person;
    bool expected;
  } cases[] = {
      {{"mueller"}, margarethe, true},
      {{"Miller"}, margarethe, true},
      {{"Muller"}, miller, true},
      {{"mueller", "marg"}, margarethe, true},
      {{"mull"}, margarethe, false},  // M400: the code, not a beginning
      {{"muller", "margarethe"}, margarethe, true},  // given names by beginning
      {{"margarethe"}, margarethe, false},  // but the surname must be there
      {{"sophie", "miller", "marg"}, margarethe, true},
      {{"mueller", "john"}, margarethe, false},
      {{"mueller", "miller"}, margarethe, false},  // the surname takes one word
      {{"vanderberg"}, vanDerBerg, true},
      {{"burg"}, vanDerBerg, true},
      {{"123"}, miller, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.query) shown += "[" + w + "]";
    EXPECT_EQ(found(c.query, true, c.person), c.expected) << shown << " " << c.person.surname;
  }
}

TEST(NameMatcherTest, ManyWordsEndQuickly) {
  // A query that cannot be placed, of as many words as a name can hold,
  // against a name whose words each take most of them.
  Words query(20, "a");
  query.push_back("b");
  const NameMatcher matcher(query, false);
  const PieceKey many = pieceKeyOf("a a a a a a a a b");
  EXPECT_FALSE(matcher.matches(many, many, pieceKeyOf("aa")));
  EXPECT_FALSE(NameMatcher(Words(40, "a"), false).matches(many, many, many));
}

}  // namespace
}  // namespace korvel
