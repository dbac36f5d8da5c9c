// Code page 437, the character set of PAF texts and of the program's own
// texts, and its translation to and from UTF-8 for the terminal.
//
// Every byte has a glyph: bytes below 32 and byte 127 are shown as their
// code page 437 pictures (0x1B as "←", 0x03 as "♥"), so that no byte of a
// name or place can reach the terminal as a control.  Byte 0 shows as a
// blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// The Unicode code point shown for a code page 437 byte.
char32_t cp437ToUnicode(uint8_t byte);
// The code page 437 byte of a code point, or '?' when it has none.
uint8_t unicodeToCp437(char32_t cp);
// Appends the UTF-8 form of the glyph of `byte`.
void appendGlyphUtf8(std::string& out, uint8_t byte);
// Writes the UTF-8 form of the glyph of `byte` at `at` (at most three
// bytes: every glyph is in the Basic Multilingual Plane); returns its end.
char* putGlyphUtf8(char* at, uint8_t byte);
// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t cp);
// The UTF-8 form of a whole code page 437 text, every byte as its glyph.
std::string cp437ToUtf8(std::string_view cp437);
// The UTF-8 form of a code page 437 text for a text file or a text
// printer: bytes below 32 stay as they are (line ends, form feeds are
// controls there, not pictures), every other byte becomes its glyph.
std::string cp437TextToUtf8(std::string_view cp437);
// Whether a terminal shows the code point as one printable character one
// column wide: not a control, not a combining or zero-width mark, not a
// wide (East Asian, emoji) character.  Such a character can stand in one
// cell of the screen as it was typed.
bool isShownAsTyped(char32_t cp);
// Code page 437 bytes of a UTF-8 text; characters without a code (and
// invalid sequences) become '?'.
std::string utf8ToCp437(std::string_view utf8);

}  // namespace korvel
