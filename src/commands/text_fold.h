// The search form of names: what `korvel find` compares.
//
// A name is folded to small letters without accents, so that "é", "É" and
// "e" are alike, "ß" is "ss", "æ" is "ae", "ø" is "o" and "ł" is "l"; Greek
// and Cyrillic letters likewise keep their script, small and without
// accents ("Ό", "ό" and "Ο" are "ο", final "ς" is "σ", "Ё" is "е"), and
// Vietnamese letters are their base letters ("ễ" is "e").  It is cut into
// words: letters and digits make a word, apostrophes inside a
// word are left out ("O'Brien" is the one word "obrien"), and everything
// else (blanks, hyphens, full stops) separates words ("Smith-Jones" is
// "smith" and "jones").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The search words of a UTF-8 text (a name typed on the command line).  An
// invalid UTF-8 byte counts as a separator.
std::vector<std::string> searchWordsOfUtf8(std::string_view utf8);

// The search words of a code page 437 text (a stored name piece).
std::vector<std::string> searchWordsOfCp437(std::string_view cp437);

// The search form of one code point: small ASCII letters for the Latin
// letters ("É" "e", "ß" "ss", "Æ" "ae"), the code point itself in UTF-8 for
// other letters (Greek and Cyrillic made small and without accents), "" for
// a mark that is left out (a combining accent, an apostrophe), and nullptr
// for a separator.
const char* searchFormOf(char32_t cp, char (&buffer)[8]);

}  // namespace korvel
