// American Soundex, by which genealogists search the variant spellings of a
// surname: "Müller", "Mueller" and "Miller" are all M460.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// The code of a name in search form (small ASCII letters, as text_fold.h
// makes them; other bytes are passed over): its first letter in capitals and
// three digits, the consonants after it coded 1 to 6, the same digit written
// once for letters side by side (also across "h" and "w", but not across a
// vowel), and zeros filling the code up.  Empty when the name has no letter
// a to z.
std::string americanSoundex(std::string_view folded);

}  // namespace korvel
