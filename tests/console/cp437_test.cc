#include "console/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace korvel {
namespace {

std::string hex(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    char part[8];
    std::snprintf(part, sizeof part, "%02x ", c);
    text += part;
  }
  return text;
}

TEST(Cp437Test, GlyphsAtKnownPlaces) {
  // One or two bytes from each stretch of the table, so that a row shifted
  // by one place shows.
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      // clang-format off
      {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'},
      {0x8F, U'Å'}, {0x9A, U'Ü'}, {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xA5, U'Ñ'}, {0xAF, U'»'},
      {0xB0, U'░'}, {0xB3, U'│'}, {0xBF, U'┐'}, {0xC4, U'─'}, {0xCD, U'═'}, {0xD9, U'┘'},
      {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xEF, U'∩'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(cp437ToUnicode(c.byte)), static_cast<uint32_t>(c.glyph))
        << "byte " << hex(std::string(1, static_cast<char>(c.byte)));
  }
}

TEST(Cp437Test, NoByteReachesTheTerminalAsAControl) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(glyph, U' ') << "byte " << b;
    EXPECT_NE(glyph, U'\x7f') << "byte " << b;
    EXPECT_FALSE(glyph >= 0x80 && glyph < 0xA0) << "byte " << b << " shows as a C1 control";
    // Only byte 0 shares its glyph (the blank) with another byte.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats a glyph";
    }
  }
}

TEST(Cp437Test, EveryByteSurvivesTheTripToTheTerminalAndBack) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const uint8_t expected = b == 0 ? ' ' : byte;  // 0 shows as a blank
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), expected) << "byte " << b;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string expected = all;
  expected[0] = ' ';
  EXPECT_EQ(hex(utf8ToCp437(cp437ToUtf8(all))), hex(expected));
}

TEST(Cp437Test, WritesUtf8) {
  const struct {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"Smith, Anna", "Smith, Anna"},
      {"M\x81ller", "M\xc3\xbcller"},                            // ü, two bytes
      {"\xb0\xc9\xcd", "\xe2\x96\x91\xe2\x95\x94\xe2\x95\x90"},  // ░╔═, three bytes
      {std::string("\x1b[2J\0", 5), "\xe2\x86\x90[2J "},         // ←[2J and a blank
      {"\x7f\x0d\x0a", "\xe2\x8c\x82\xe2\x99\xaa\xe2\x97\x99"},  // ⌂♪◙
      {"\xff", "\xc2\xa0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(cp437ToUtf8(c.cp437)), hex(c.utf8)) << "input: " << hex(c.cp437);
    std::string appended = "x";
    for (char ch : c.cp437) appendGlyphUtf8(appended, static_cast<uint8_t>(ch));
    EXPECT_EQ(hex(appended), hex("x" + c.utf8)) << "input: " << hex(c.cp437);
  }
}

TEST(Cp437Test, TextForFilesAndPrintersKeepsItsControls) {
  // Line ends and form feeds must stay controls in a UTF-8 report or print
  // job; every other byte reads as on the screen.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string want = b < 0x20 ? byte : cp437ToUtf8(byte);
    EXPECT_EQ(hex(cp437TextToUtf8(byte)), hex(want)) << "byte " << b;
  }
  EXPECT_EQ(cp437TextToUtf8("K\x94ln\r\n\x0c\r\nM\x81ller \x7f"),
            "K\xc3\xb6ln\r\n\x0c\r\nM\xc3\xbcller \xe2\x8c\x82");
}

TEST(Cp437Test, ReadsUtf8WithQuestionMarksForWhatHasNoCode) {
  const struct {
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"abc\r\n", "abc\r\n"},
      {"\xc3\xa9t\xc3\xa9", "\x82t\x82"},  // été
      {"\xe2\x99\xa5", "\x03"},            // a pasted ♥ is byte 3 in a text
      {"\xce\xb2", "\xe1"},                // Greek beta for sharp s
      {"\xe2\x82\xac", "?"},               // €
      {"\xf0\x9f\x98\x80", "?"},           // emoji
      {"\xc2\x85", "?"},                   // a C1 control
      {"\xff\xfe", "??"},
      {"a\xc3", "a?"},  // cut off at the end
      {"\xc3"
       "a",
       "?a"},  // cut off by a letter, which stays
      {"\xe2\x82"
       "a",
       "?a"},
      {"\xc0\xaf", "??"},            // overlong "/"
      {"\xe0\x80\x80", "???"},       // overlong NUL
      {"\xed\xa0\x80", "???"},       // a surrogate
      {"\xf4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\xbf", "?"},                 // a stray continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(utf8ToCp437(c.utf8)), hex(c.cp437)) << "input: " << hex(c.utf8);
  }
  EXPECT_EQ(unicodeToCp437(U'€'), '?');
  EXPECT_EQ(unicodeToCp437(0x110000), '?');
}

}  // namespace
}  // namespace korvel
