// A typed name: its characters from the UTF-8 line, the code page 437 text
// it is searched as, and how a message shows it.
#include "lookup/typed_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace korvel::test {
namespace {

TEST(TypedNameTest, SearchText) {
  const std::pair<std::string, std::string> cases[] = {
      {"Smith", "Smith"},
      {"M\xC3\xBCller", "M\x81ller"},                // ü is in code page 437
      {"M\xC3\x9CLLER", "M\x9ALLER"},                // so is Ü
      {"GARC\xC3\x8D" "A", "GARC\xA1" "A"},          // Í as í
      {"N\xC3\x9A\xC3\x91" "EZ", "N\xA3\xA5" "EZ"},  // Ú as ú, Ñ as it is
      {"LEF\xC3\x88VRE", "LEF\x8AVRE"},              // È as è
      {"ZO\xC3\x8B", "ZO\x89"},                      // Ë as ë
      {"\xC3\x82\xC3\x80\xC3\x8C\xC3\x92\xC3\x8E\xC3\x8F\xC3\x94\xC3\x9B\xC3\x99\xC3\x8A\xC3\x93",
       "\x83\x85\x8D\x95\x8C\x8B\x93\x96\x97\x88\xA2"},  // Â À Ì Ò Î Ï Ô Û Ù Ê Ó
      {"H\xC5\xB8", "H\x98"},                        // Ÿ as ÿ
      {"\xCE\x91", "\xE0"},                          // Greek Α as α
      {"\xC5\x81" "ukasz", "?ukasz"},                // Ł, and ł, are not there
      {"\xC3\x98", "?"},                             // neither Ø nor ø is there
      {"\xE2\x99\xA5", "?"},                         // the picture of a control byte
      {"a\xC3(b", "a?(b"},                           // an invalid sequence
      {"", ""},
  };
  for (const auto& [utf8, cp437] : cases) {
    EXPECT_EQ(searchTextOf(typedChars(utf8)), cp437) << utf8;
  }
}

TEST(TypedNameTest, ShownInMessages) {
  struct Case {
    std::string utf8;
    TypedShown shown;
    std::string screen;
  };
  const Case cases[] = {
      {"m\xC3\xBCller", TypedShown::kCapitals, "M\xC3\x9CLLER"},
      {"garc\xC3\xAD" "a", TypedShown::kCapitals, "GARC\xC3\xAD" "A"},  // í has no capital
      {"GARC\xC3\x8D" "A", TypedShown::kCapitals, "GARC\xC3\x8D" "A"},  // Í as typed
      {"\xC3\xA9lise", TypedShown::kFirstCapital, "\xC3\x89lise"},
      {"\xC3\x8D\xC3\xB1igo", TypedShown::kFirstCapital, "\xC3\x8D\xC3\xB1igo"},
      {"john smith", TypedShown::kFirstCapital, "John smith"},
      {"o?brien", TypedShown::kCapitals, "O?BRIEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    Harness h;
    h.runPart([&](Program& p) { writeTypedName(p.console, typedChars(c.utf8), c.shown); });
    EXPECT_EQ(h.row(1), c.screen);
  }
}

}  // namespace
}  // namespace korvel::test
