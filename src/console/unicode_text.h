// UTF-8 texts as the commands show them: names and places from a GEDCOM
// file keep every letter they were written with, so that a Greek, Cyrillic,
// Polish or Chinese name reaches a drawn chart or a list as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// The code point at `i` of a UTF-8 text, `i` moved past it; U+FFFD for a
// byte that begins no well-formed sequence (`i` moved past that byte).
char32_t nextUtf8CodePoint(std::string_view utf8, size_t& i);

// The text with no control in it, for a line or a picture: a control of
// ASCII (below 32, and 127) becomes a blank, as code page 437 pieces have
// them; a C1 control (U+0080 to U+009F) and a byte of no well-formed
// sequence become U+FFFD.
std::string withoutControls(std::string_view utf8);

// The text in capitals, as a surname is shown: the letters of the Latin
// (Latin-1, Latin Extended-A and -B, Latin Extended Additional), Greek,
// Cyrillic and Armenian scripts get their capitals; every other character
// stays.  Greek is written in capitals without its accent (tonos), as Greek
// capitals are set: "Παπαδόπουλος" is "ΠΑΠΑΔΟΠΟΥΛΟΣ"; "ß", which has no
// capital of one letter in common use, stays.
std::string capitalsOfUtf8(std::string_view utf8);

// The capital of one code point by the rule of capitalsOfUtf8 (the code
// point itself when it has none).
char32_t capitalOfCodePoint(char32_t cp);

// The columns a terminal gives the text: none for combining and zero-width
// marks, two for the wide characters of East Asian scripts, one for the
// others.
size_t terminalColumns(std::string_view utf8);

}  // namespace korvel
