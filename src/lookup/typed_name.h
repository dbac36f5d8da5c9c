// A name as the user typed it on the lookup screen: the characters as
// typed (the console hands them over in UTF-8), the code page 437 text that
// the name tree is searched with, and the form that messages show.
//
// Code page 437 lacks many capitals whose small letters it has ("Í", "È",
// "Ÿ"; "í", "è", "ÿ" are there): such a capital is searched as its small
// letter, so that "GARCÍA" finds "García".  In messages every character is
// shown as it was typed, never as the "?" that code page 437 text puts in
// place of a character that it lacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace korvel {

// One typed character: its code page 437 byte ("?" when code page 437
// lacks it, or when it stands for a control byte) and the character itself.
struct TypedChar {
  uint8_t byte = 0;
  char32_t typed = 0;
};

// The characters of a typed line given in UTF-8 (as Console::lastLineUtf8
// holds it); an invalid sequence is one "?".
std::vector<TypedChar> typedChars(std::string_view utf8);

// The code page 437 text that a typed name is searched as: each
// character's byte; a letter that code page 437 lacks as its small letter
// when code page 437 has that one; any other character as "?".
std::string searchTextOf(const std::vector<TypedChar>& typed);

// The code page 437 text that `korvel import` stores for the typed name: a
// letter that code page 437 lacks becomes its nearest letters ("Ł" "L",
// "Í" "I"), a letter and its combining mark one letter.  A name typed as a
// GEDCOM file writes it ("Łukasz", "GARCÍA") is also searched as this
// text, so that it finds the person imported from that file.
std::string importedTextOf(const std::vector<TypedChar>& typed);

// How a typed name is written in a message.
enum class TypedShown {
  kCapitals,     // every letter in capitals as surnames are shown (capitalsOf)
  kFirstCapital  // the first character so, the rest as typed
};

// Writes the typed name at the cursor: the code page 437 characters (in
// capitals as `shown` says), and each character that code page 437 lacks
// as it was typed.
void writeTypedName(Console& c, const std::vector<TypedChar>& typed, TypedShown shown);

}  // namespace korvel
