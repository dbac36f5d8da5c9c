#include "lookup/typed_name.h"

#include "console/cp437.h"
#include "console/utf8.h"
#include "gedcom/charsets.h"
#include "paf/names.h"

namespace korvel {
namespace {

// The small letter of a capital, for the capitals whose small letters code
// page 437 may hold: Latin-1 (À to Þ, not ×), Ÿ, and Greek; 0 otherwise.
char32_t smallLetterOf(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp == 0x178) return 0xFF;  // Ÿ, ÿ
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  return 0;
}

// The code page 437 byte of a typed character, as the key reader gives it:
// "?" for a character that it lacks and for the picture of a control byte,
// which must not stand for the control itself.
uint8_t typedByte(char32_t cp) {
  const uint8_t byte = unicodeToCp437(cp);
  if (cp >= 0x80 && (byte < 0x20 || byte == 0x7F)) return '?';
  return byte;
}

bool lacksByte(const TypedChar& c) { return c.byte == '?' && c.typed != '?'; }

}  // namespace

std::vector<TypedChar> typedChars(std::string_view utf8) {
  std::vector<TypedChar> chars;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i++]);
    if (lead < 0x80) {
      chars.push_back({lead, lead});
      continue;
    }
    uint8_t low, high;
    const int count = utf8Continuations(lead, low, high);
    char32_t cp = count < 0 ? 0 : utf8LeadBits(lead, count);
    bool valid = count > 0;
    for (int k = 0; valid && k < count; ++k) {
      const auto b = i < utf8.size() ? static_cast<uint8_t>(utf8[i]) : 0;
      if (b < low || b > high) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      low = 0x80;
      high = 0xBF;
      ++i;
    }
    chars.push_back(valid ? TypedChar{typedByte(cp), cp} : TypedChar{'?', '?'});
  }
  return chars;
}

std::string searchTextOf(const std::vector<TypedChar>& typed) {
  std::string text;
  text.reserve(typed.size());
  for (const TypedChar& c : typed) {
    uint8_t byte = c.byte;
    if (lacksByte(c)) {
      const char32_t small = smallLetterOf(c.typed);
      if (small != 0 && typedByte(small) != '?') byte = typedByte(small);
    }
    text.push_back(static_cast<char>(byte));
  }
  return text;
}

std::string importedTextOf(const std::vector<TypedChar>& typed) {
  std::string utf8;
  for (const TypedChar& c : typed) appendUtf8(utf8, c.typed);
  int approximated = 0;
  return gedcom::toCp437Piece(utf8, approximated);
}

void writeTypedName(Console& c, const std::vector<TypedChar>& typed, TypedShown shown) {
  std::string bytes;
  for (size_t i = 0; i < typed.size(); ++i) {
    const TypedChar& ch = typed[i];
    if (lacksByte(ch) && isShownAsTyped(ch.typed)) {
      c.write(bytes);
      bytes.clear();
      c.screen().writeWide(ch.typed);
      continue;
    }
    const bool capital = shown == TypedShown::kCapitals || i == 0;
    bytes.push_back(static_cast<char>(ch.byte));
    if (capital) bytes.back() = capitalsOf(std::string_view(&bytes.back(), 1))[0];
  }
  c.write(bytes);
}

}  // namespace korvel
