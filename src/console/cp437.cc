#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/utf8.h"

namespace korvel {
namespace {

// The glyph of every code page 437 byte.  Byte 0 is a blank; 1 to 31 and 127
// are the pictures the IBM PC showed for them.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 0x90
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};
// clang-format on

// Characters that a keyboard or a pasted text may give for a glyph whose
// code page 437 form was meant: Greek letters that look like the ones in the
// table, and the sign forms of two of them.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {U'β', 0xE1},  // beta typed for sharp s, which the IBM PC also used for it
    {U'μ', 0xE6},  // Greek mu for the micro sign
    {U'Ω', 0xEA},  // ohm sign (U+2126) for capital omega
    {U'∑', 0xE4},  // n-ary summation for capital sigma
    {U'ϕ', 0xED},  // the other form of phi
    {U'∈', 0xEE},  // element-of for epsilon
};

// Code points above 0x7F paired with their byte, sorted by code point, for
// the reverse lookup.
struct ReverseTable {
  std::array<std::pair<char32_t, uint8_t>, 129 + std::size(kLookAlikes)> entries{};
  size_t size = 0;

  ReverseTable() {
    for (int b = 0x80; b <= 0xFF; ++b) entries[size++] = {kGlyphs[b], static_cast<uint8_t>(b)};
    entries[size++] = {kGlyphs[0x7F], 0x7F};
    for (const auto& alike : kLookAlikes) entries[size++] = alike;
    std::sort(entries.begin(), entries.begin() + size);
  }
};

const ReverseTable& reverseTable() {
  static const ReverseTable table;
  return table;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

uint8_t unicodeToCp437(char32_t cp) {
  // ASCII, control characters included, is the same in both.  The pictures
  // of the control bytes map back to them too (a pasted "♥" is byte 3).
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  for (int b = 1; b < 0x20; ++b) {
    if (kGlyphs[b] == cp) return static_cast<uint8_t>(b);
  }
  const ReverseTable& table = reverseTable();
  const auto* begin = table.entries.data();
  const auto* end = begin + table.size;
  const auto* it = std::lower_bound(begin, end, std::pair<char32_t, uint8_t>{cp, 0});
  if (it != end && it->first == cp) return it->second;
  return '?';
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendGlyphUtf8(std::string& out, uint8_t byte) { appendUtf8(out, kGlyphs[byte]); }

char* putGlyphUtf8(char* at, uint8_t byte) {
  const char32_t cp = kGlyphs[byte];
  static_assert(
      std::all_of(kGlyphs.begin(), kGlyphs.end(), [](char32_t g) { return g < 0x10000; }));
  if (cp < 0x80) {
    *at++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *at++ = static_cast<char>(0xC0 | (cp >> 6));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *at++ = static_cast<char>(0xE0 | (cp >> 12));
    *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return at;
}

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) appendGlyphUtf8(out, static_cast<uint8_t>(c));
  return out;
}

std::string cp437TextToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20) {
      out.push_back(c);
    } else {
      appendGlyphUtf8(out, byte);
    }
  }
  return out;
}

int utf8Continuations(uint8_t lead, uint8_t& low, uint8_t& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // surrogates are not characters
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    return 3;
  }
  return -1;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i++]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      continue;
    }
    uint8_t low, high;
    const int count = utf8Continuations(lead, low, high);
    if (count < 0) {
      out.push_back('?');
      continue;
    }
    char32_t cp = utf8LeadBits(lead, count);
    bool complete = true;
    for (int k = 0; k < count; ++k) {
      const auto next = i < utf8.size() ? static_cast<uint8_t>(utf8[i]) : uint8_t{0};
      if (next < low || next > high) {
        // The broken part becomes one '?'; the byte that broke it starts
        // afresh.
        complete = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
      ++i;
      low = 0x80;
      high = 0xBF;
    }
    out.push_back(complete ? static_cast<char>(unicodeToCp437(cp)) : '?');
  }
  return out;
}

bool isShownAsTyped(char32_t cp) {
  struct Range {
    char32_t first, last;
  };
  // Controls, combining and zero-width marks, surrogates, and the wide
  // blocks of East Asian scripts and emoji.
  static constexpr Range kNotOneColumn[] = {
      {0x0000, 0x001F}, {0x007F, 0x009F},   {0x00AD, 0x00AD},    {0x0300, 0x036F}, {0x0483, 0x0489},
      {0x0591, 0x05C7}, {0x0610, 0x061A},   {0x064B, 0x065F},    {0x0670, 0x0670}, {0x06D6, 0x06ED},
      {0x0900, 0x0903}, {0x093A, 0x094F},   {0x1100, 0x115F},    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
      {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x206F},    {0x20D0, 0x20FF}, {0x2E80, 0x303E},
      {0x3040, 0xA4CF}, {0xAC00, 0xD7A3},   {0xD800, 0xDFFF},    {0xF900, 0xFAFF}, {0xFE00, 0xFE0F},
      {0xFE20, 0xFE2F}, {0xFE30, 0xFE4F},   {0xFEFF, 0xFEFF},    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
      {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF}, {0x20000, 0x10FFFF},
  };
  for (const Range& r : kNotOneColumn) {
    if (cp >= r.first && cp <= r.last) return false;
  }
  return cp <= 0x10FFFF;
}

}  // namespace korvel
