// Character sets of GEDCOM files and the way to code page 437 pieces.
#include "gedcom/charsets.h"

#include <gtest/gtest.h>

#include <string>

#include "gedcom/gedcom_error.h"

namespace korvel::gedcom {
namespace {

using namespace std::string_literals;

std::string header(std::string_view charset) {
  return "0 HEAD\r\n1 GEDC\r\n2 VERS 5.5\r\n1 CHAR " + std::string(charset) + "\r\n";
}

std::string utf16(std::u16string_view text, bool bigEndian) {
  std::string out;
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(DecodeGedcomFileTest, CharacterSets) {
  struct Case {
    const char* what;
    std::string bytes;
    Charset charset;
    std::string utf8;  // what the file's name line becomes
  };
  const std::string name = "1 NAME ";
  const Case cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + header("UTF-8") + name + "J\xC3\xBCrgen",
       Charset::kUtf8, "J\xC3\xBCrgen"},
      {"UTF-8 said", header("UTF-8") + name + "J\xC3\xBCrgen", Charset::kUtf8, "J\xC3\xBCrgen"},
      // A character cut in two by a CONC line, as some programs cut long
      // values every so many bytes: whole again once the value is joined.
      {"UTF-8 cut by CONC", header("UTF-8") + name + "J\xC3\r\n2 CONC \xBCrgen", Charset::kUtf8,
       "J\xC3\r\n2 CONC \xBCrgen"},
      {"no CHAR, UTF-8 of three bytes cut by CONC", "0 HEAD\n" + name + "\xE2\x82\n  3 CONC \xAC",
       Charset::kUtf8, "\xE2\x82\n  3 CONC \xAC"},
      {"UNICODE said, 8-bit bytes", header("UNICODE") + name + "\xC3\xA9", Charset::kUtf8,
       "\xC3\xA9"},
      {"no CHAR, UTF-8 bytes", "0 HEAD\n" + name + "\xC5\x81\x61", Charset::kUtf8, "\xC5\x81\x61"},
      {"no CHAR, other bytes", "0 HEAD\n" + name + "\xE9\x80", Charset::kWindows1252,
       "\xC3\xA9\xE2\x82\xAC"},
      {"ANSI", header("ANSI") + name + "Ren\xE9 \x93x\x94", Charset::kWindows1252,
       "Ren\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D"},
      {"ASCII holding Latin-1", header("ASCII") + name + "M\xFCller", Charset::kWindows1252,
       "M\xC3\xBCller"},
      {"lower case CHAR", header("ansi") + name + "\xE9", Charset::kWindows1252, "\xC3\xA9"},
      // ANSEL: the diaeresis (E8) comes before its letter, the result after.
      {"ANSEL",
       header("ANSEL") + name +
           "M\xE8uller \xA1\xF0"
           "c",
       Charset::kAnsel,
       "Mu\xCC\x88ller \xC5\x81"
       "c\xCC\xA7"},
      {"IBMPC", header("IBMPC") + name + "M\x81ller", Charset::kCp437, "M\xC3\xBCller"},
      {"UTF8", header("UTF8") + name + "J\xC3\xBCrgen", Charset::kUtf8, "J\xC3\xBCrgen"},
      // EasyTree writes "IBM WINDOWS"; others WINDOWS, CP1252.
      {"IBM WINDOWS", header("IBM WINDOWS") + name + "Ren\xE9 \x80", Charset::kWindows1252,
       "Ren\xC3\xA9 \xE2\x82\xAC"},
      {"WINDOWS", header("WINDOWS") + name + "\x8A", Charset::kWindows1252, "\xC5\xA0"},
      {"CP1252", header("CP1252") + name + "\x9C", Charset::kWindows1252, "\xC5\x93"},
      {"WINDOWS-1252", header("Windows-1252") + name + "\xFC", Charset::kWindows1252, "\xC3\xBC"},
      // Latin-1 has no letters at 0x80 to 0x9F, where Windows-1252 has some.
      {"ISO-8859-1", header("ISO-8859-1") + name + "\xE9\x8A", Charset::kLatin1,
       "\xC3\xA9\xC2\x8A"},
      {"LATIN1", header("LATIN1") + name + "\xFC", Charset::kLatin1, "\xC3\xBC"},
      // Mac Roman: 0x8A is "ä", 0x87 "á", 0xDB the euro sign.
      {"MACINTOSH", header("MACINTOSH") + name + "M\x8A\x87\xDB", Charset::kMacRoman,
       "M\xC3\xA4\xC3\xA1\xE2\x82\xAC"},
      // Not refused: UTF-8 when the bytes are, otherwise Windows-1252.
      {"an unknown set, UTF-8 bytes", header("EBCDIC") + name + "\xC3\xA9", Charset::kUtf8,
       "\xC3\xA9"},
      {"an unknown set, other bytes", header("EBCDIC") + name + "\xE9", Charset::kWindows1252,
       "\xC3\xA9"},
      {"UNICODE said, bytes of neither", header("UNICODE") + name + "\xE9", Charset::kWindows1252,
       "\xC3\xA9"},
      // An old header over UTF-8 bytes: the bytes decide, and say so.
      {"ANSEL said, but UTF-8 bytes", header("ANSEL") + name + "J\xC3\xBCrgen", Charset::kUtf8,
       "J\xC3\xBCrgen"},
      {"ANSI said, but UTF-8 bytes", header("ANSI") + name + "\xC5\x81\xC3\xB3" "d\xC5\xBA",
       Charset::kUtf8, "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      {"ASCII said, but UTF-8 bytes", header("ASCII") + name + "Ren\xC3\xA9", Charset::kUtf8,
       "Ren\xC3\xA9"},
      {"IBMPC said, but UTF-8 bytes", header("IBMPC") + name + "M\xC3\xBCller", Charset::kUtf8,
       "M\xC3\xBCller"},
      {"ANSEL said, ASCII only", header("ANSEL") + name + "Smith", Charset::kAnsel, "Smith"},
      {"UTF-16 LE with a mark", "\xFF\xFE"s + utf16(u"0 HEAD\r\n1 NAME J\u00FCrgen", false),
       Charset::kUtf16Le, "J\xC3\xBCrgen"},
      {"UTF-16 BE without one", utf16(u"0 HEAD\n1 NAME \u0141\U0001F600", true), Charset::kUtf16Be,
       "\xC5\x81\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    const DecodedFile decoded = decodeGedcomFile(c.bytes);
    EXPECT_EQ(decoded.charset, c.charset) << c.what;
    const size_t at = decoded.utf8.find(name);
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(decoded.utf8.substr(at + name.size()), c.utf8) << c.what;
    // Only a set taken from the bytes is explained.
    const std::string_view what = c.what;
    const bool byTheBytes = what.find("an unknown set") != std::string_view::npos ||
                            what.find("of neither") != std::string_view::npos ||
                            what.rfind("no CHAR", 0) == 0 ||
                            what.find("but UTF-8 bytes") != std::string_view::npos;
    EXPECT_EQ(decoded.reason.empty(), !byTheBytes) << c.what << ": " << decoded.reason;
  }
}

TEST(DecodeGedcomFileTest, AnUnknownSetIsExplained) {
  const std::string name = "1 NAME ";
  EXPECT_EQ(decodeGedcomFile(header("EBCDIC") + name + "x").reason,
            "the header's CHAR EBCDIC is no character set read here, and the bytes are UTF-8");
  EXPECT_EQ(decodeGedcomFile(header("EBCDIC") + name + "\xE9").reason,
            "the header's CHAR EBCDIC is no character set read here, and the bytes are not UTF-8");
  // A header without a CHAR line (or with an empty one) is explained too.
  EXPECT_EQ(decodeGedcomFile("0 HEAD\n1 SOUR X\n" + name + "x").reason,
            "the header names no character set, and the bytes are UTF-8");
  EXPECT_EQ(decodeGedcomFile("0 HEAD\n1 SOUR X\n" + name + "\xE9").reason,
            "the header names no character set, and the bytes are not UTF-8");
}

TEST(DecodeGedcomFileTest, BadBytesNameTheLine) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"Latin-1 in a UTF-8 file", header("UTF-8") + "0 @I1@ INDI\r\n1 NAME Ren\xE9\r\n0 TRLR\r\n",
       6, "not UTF-8"},
      {"a cut sequence, LF ends", "0 HEAD\n1 CHAR UTF-8\n1 NAME \xC3", 3, "not UTF-8"},
      // CONT puts a line break inside the character; a CONC line that does
      // not go on with the character's bytes leaves it cut.
      {"a sequence cut by CONT", "0 HEAD\n1 CHAR UTF-8\n1 NAME \xC3\n2 CONT \xBC", 3, "not UTF-8"},
      {"CONC without the rest", "0 HEAD\n1 CHAR UTF-8\n1 NAME \xC3\n2 CONC x", 3, "not UTF-8"},
      {"CR ends", "0 HEAD\r1 CHAR UTF-8\r\r1 NAME \xC0\xAF", 4, "not UTF-8"},
      {"after a mark",
       "\xEF\xBB\xBF"
       "0 HEAD\n1 NAME \xFF",
       2, "not UTF-8"},
      {"half a UTF-16 unit", "\xFF\xFE"s + utf16(u"0 HEAD\n1 X", false) + "A", 2, "UTF-16"},
      {"a lone surrogate", "\xFF\xFE"s + utf16(u"0 HEAD\n\n1 NAME \xD800 x", false), 3,
       "surrogate"},
  };
  for (const Case& c : cases) {
    try {
      decodeGedcomFile(c.bytes);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const GedcomError& e) {
      EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(AnselTest, SpacingAndCombiningCharacters) {
  // Every defined spacing character has a Unicode form, and the undefined
  // codes are marked as such.
  EXPECT_EQ(anselToUtf8("\xA5\xB5\xA6\xB6\xB9\xC3\xC7\xCF\xC8"),
            "\xC3\x86\xC3\xA6\xC5\x92\xC5\x93\xC2\xA3\xC2\xA9\xC3\x9F\xC3\x9F\xE2\x82\xAC");
  EXPECT_EQ(anselToUtf8("\xAF\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Two marks on one letter keep their order after it; a mark at the end
  // of the text, with no letter, is kept.
  EXPECT_EQ(anselToUtf8("\xE5\xE2"
                        "a\xE1"),
            "a\xCC\x84\xCC\x81\xCC\x80");
  // Marks before a line break stay on their line, so the next line still
  // begins with its level.
  EXPECT_EQ(anselToUtf8("1 NAME x\xE2\r\n2 CONC e"), "1 NAME x\xCC\x81\r\n2 CONC e");
}

TEST(ToCp437PieceTest, Table) {
  struct Case {
    std::string utf8;
    std::string cp437;
    int approximated;
  };
  const Case cases[] = {
      {"Smith", "Smith", 0},
      {"M\xC3\xBCller", "M\x81ller", 0},  // ü is in code page 437
      {"Ren\x65\xCC\x81", "Ren\x82", 0},  // e + combining acute composes to é
      {"\xC3\xB1"
       "and\xC3\xBA",
       "\xA4"
       "and\xA3",
       0},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xA2"
       "dz",
       2},  // Łódź: ł and ź have no code
      {"\xC5\x93uvre", "oeuvre", 1},
      {"\xC3\x98resund", "Oresund", 1},
      {"\xE2\x80\x9Cx\xE2\x80\x9D", "\"x\"", 2},
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "????", 4},  // Cyrillic: no nearest letter
      {"t\xCC\xA3", "t", 1},                            // a mark that composes with nothing
      {"\xCC\x81"
       "a",
       "?a", 1},  // a mark with no letter
      {"two\nlines\tand\xC2\xA0"
       "blank",
       "two lines and blank", 0},
      {"\xCE\xB1\xC3\x9F", "\xE0\xE1", 0},  // α and ß are in code page 437
      // Latin Extended Additional and B: Vietnamese, pinyin, digraphs.
      {"Nguy\xE1\xBB\x85n", "Nguyen", 1},                // Nguyễn
      {"\xE1\xBA\xA0\xE1\xBB\xB3", "Ay", 2},             // Ạỳ
      {"L\xC7\x9C", "Lu", 1},                            // Lǜ
      {"\xC7\x85"
       "ani\xC4\x87",
       "Dzanic", 2},  // ǅanić
      {"GRO\xE1\xBA\x9E", "GROSS", 1},                   // capital sharp s
      {"\xEF\xAC\x81sh", "fish", 1},                      // the fi ligature
  };
  for (const Case& c : cases) {
    int approximated = 0;
    EXPECT_EQ(toCp437Piece(c.utf8, approximated), c.cp437) << c.utf8;
    EXPECT_EQ(approximated, c.approximated) << c.utf8;
  }
}

}  // namespace
}  // namespace korvel::gedcom
