// UTF-8 texts as the commands show them: capitals of every script that has
// them, columns on a terminal, and no controls.
#include "console/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

TEST(UnicodeTextTest, CapitalsOfEachScript) {
  const std::pair<const char*, const char*> cases[] = {
      {"Harrow", "HARROW"},
      {"Núñez", "NÚÑEZ"},  // code page 437 has no capital ú
      {"Wójcik", "WÓJCIK"},
      {"Białek", "BIAŁEK"},
      {"Erdős", "ERDŐS"},
      {"Čapek", "ČAPEK"},
      {"Ştefănescu", "ŞTEFĂNESCU"},
      {"Ștefan", "ȘTEFAN"},
      {"Nguyễn", "NGUYỄN"},
      {"Lưu", "LƯU"},
      {"ÿ ı ſ", "Ÿ I S"},
      {"Straße", "STRAßE"},  // no capital of one letter in common use
      {"Παπαδόπουλος", "ΠΑΠΑΔΟΠΟΥΛΟΣ"},  // Greek capitals without tonos
      {"Άγγελος", "ΑΓΓΕΛΟΣ"},
      {"Παπαδο\u0301πουλος", "ΠΑΠΑΔΟΠΟΥΛΟΣ"},  // the tonos as a combining mark
      {"Ἀθανάσιος", "ΑΘΑΝΑΣΙΟΣ"},             // polytonic
      {"Προϊστάμενος", "ΠΡΟΪΣΤΑΜΕΝΟΣ"},       // the dialytika stays
      {"Иванов", "ИВАНОВ"},
      {"Ёлкин", "ЁЛКИН"},
      {"ґалаґан", "ҐАЛАҐАН"},
      {"Їжак", "ЇЖАК"},
      {"Պետրոսյան", "ՊԵՏՐՈՍՅԱՆ"},
      {"José\u0301", "JOSÉ\u0301"},  // a combining mark after a Latin letter stays
      {"王秀英", "王秀英"},
      {"כהן", "כהן"},
      {"a\xFF" "b", "A\xFF" "B"},  // a byte of no sequence stays as it is
      {"", ""},
  };
  for (const auto& [text, capitals] : cases) {
    EXPECT_EQ(capitalsOfUtf8(text), capitals) << text;
  }
}

TEST(UnicodeTextTest, ColumnsOnATerminal) {
  const std::pair<const char*, size_t> cases[] = {
      {"Harrow", 6}, {"Łódź", 4}, {"王秀英", 6}, {"王, 秀英", 8},
      {"e\u0301", 1}, {"ΠΑΠ", 3}, {"\uFFFD", 1}, {"", 0},
  };
  for (const auto& [text, columns] : cases) {
    EXPECT_EQ(terminalColumns(text), columns) << text;
  }
}

TEST(UnicodeTextTest, NoControlsLeft) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\tb\x01", "a b "},
      {"a\x7F" "b", "a b"},
      {"a\xC2\x85" "b", "a\uFFFD" "b"},  // a C1 control
      {"a\xFF" "b", "a\uFFFD" "b"},
      {"\xC3", "\uFFFD"},  // a sequence cut short
      {"Łódź 王", "Łódź 王"},
  };
  for (const auto& [text, clean] : cases) {
    EXPECT_EQ(withoutControls(text), clean) << text;
  }
}

}  // namespace
}  // namespace korvel
