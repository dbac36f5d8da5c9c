// Fuzz target: formatPafDate over every four-byte field.
//
// Each four bytes of the input are one packed date.  Checks, from the
// layout of the field rather than from the decoder's code:
//   - a year of 0 gives the empty text, any other year (1 to 4095) a text
//     that begins with a blank, holds the year's digits and is at most 22
//     characters long (" Abt ", " 31", " Dec", " 4095", "/4350");
//   - the text is printable ASCII only, so no month or qualifier table is
//     read beyond its end.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "paf/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 4 <= size || (at == 0 && size > 0); at += 4) {
    uint8_t field[4] = {};
    for (size_t i = 0; i < 4 && at + i < size; ++i) field[i] = data[at + i];
    const std::string text = korvel::formatPafDate(field);
    const int year = field[0] * 16 + field[1] / 16;
    if (year == 0) {
      KORVEL_FUZZ_CHECK(text.empty(), "year %d gave '%s'", year, text.c_str());
      continue;
    }
    KORVEL_FUZZ_CHECK(!text.empty() && text[0] == ' ', "year %d gave '%s'", year, text.c_str());
    KORVEL_FUZZ_CHECK(text.size() <= 22, "'%s' is %zu long", text.c_str(), text.size());
    KORVEL_FUZZ_CHECK(text.find(" " + std::to_string(year)) != std::string::npos,
                      "year %d missing from '%s'", year, text.c_str());
    for (char c : text) {
      KORVEL_FUZZ_CHECK(c >= 32 && c < 127, "byte %d in '%s'", static_cast<uint8_t>(c),
                        text.c_str());
    }
  }
  return 0;
}
