/*
 * Decodes UTF-8 one code point at a time and, on top of that, replaces controls, writes capitals
 * and counts terminal columns. The three text functions share one pattern: a byte below 0x80 is
 * handled in place, and anything else goes to nextUtf8CodePoint, which moves the index by at least
 * one byte, so the loops end on malformed input too. Capitals come from fixed code point ranges
 * and not from the locale. No state is kept between calls.
 */
#include "console/unicode_text.h"

#include <cstdint>

#include "console/cp437.h"
#include "console/utf8.h"

namespace korvel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isGreek(char32_t c) { return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF); }

// The capital of a letter of Greek Extended (polytonic Greek), without its
// breathings and accents, or 0 for a character that is none.
char32_t polytonicCapital(char32_t c) {
  constexpr char32_t kAlpha = 0x391, kEpsilon = 0x395, kEta = 0x397, kIota = 0x399,
                     kOmicron = 0x39F, kUpsilon = 0x3A5, kOmega = 0x3A9, kRho = 0x3A1;
  // Sixteen code points belong to each vowel here, so the high digit of the offset is the index:
  // 0x1F25 gives 0x25 >> 4 = 2, eta.
  if (c >= 0x1F00 && c <= 0x1F6F) {
    constexpr char32_t kBlocks[7] = {kAlpha, kEpsilon, kEta, kIota, kOmicron, kUpsilon, kOmega};
    return kBlocks[(c - 0x1F00) >> 4];
  }
  // Here each vowel has two neighbours, one with grave and one with acute: 0x1F7A gives 10 >> 1 =
  // 5, upsilon.
  if (c >= 0x1F70 && c <= 0x1F7D) {
    constexpr char32_t kPairs[7] = {kAlpha, kEpsilon, kEta, kIota, kOmicron, kUpsilon, kOmega};
    return kPairs[(c - 0x1F70) >> 1];
  }
  if (c >= 0x1F80 && c <= 0x1F8F) return kAlpha;
  if (c >= 0x1F90 && c <= 0x1F9F) return kEta;
  if (c >= 0x1FA0 && c <= 0x1FAF) return kOmega;
  if (c >= 0x1FB0 && c <= 0x1FBC && c != 0x1FB5) return kAlpha;
  if (c == 0x1FC8 || c == 0x1FC9) return kEpsilon;
  if ((c >= 0x1FC2 && c <= 0x1FC4) || (c >= 0x1FC6 && c <= 0x1FCC)) return kEta;
  if ((c >= 0x1FD0 && c <= 0x1FD3) || (c >= 0x1FD6 && c <= 0x1FDB)) return kIota;
  if (c == 0x1FE4 || c == 0x1FE5 || c == 0x1FEC) return kRho;
  if ((c >= 0x1FE0 && c <= 0x1FE3) || (c >= 0x1FE6 && c <= 0x1FEB)) return kUpsilon;
  if (c == 0x1FF8 || c == 0x1FF9) return kOmicron;
  if ((c >= 0x1FF2 && c <= 0x1FF4) || (c >= 0x1FF6 && c <= 0x1FFC)) return kOmega;
  // Zero is no capital, so the caller can use it as "leave the character alone".
  return 0;
}

// In the blocks where capitals and small letters alternate, the capital of
// a small letter: `capitalsEven` says which of the pair is the capital.
char32_t pairCapital(char32_t c, bool capitalsEven) {
  // The capital is the lower of the two in either parity, so a small letter steps down by one:
  // 0x105 gives 0x104 with even capitals, 0x13A gives 0x139 with odd ones. The caller must pass
  // only ranges that really alternate.
  const bool even = (c & 1) == 0;
  return even == capitalsEven ? c : c - 1;
}

char32_t capitalOf(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  if (c < 0x100) {
    if (c == 0xB5) return 0x39C;  // micro sign: Greek mu
    // The division sign 0xF7 sits among the small letters and must not be shifted. 0xDF (ß) lies
    // below the range and stays.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // The capital of ÿ lies outside Latin-1, so the shift by 0x20 cannot reach it.
    if (c == 0xFF) return 0x178;
    return c;
  }
  // Latin Extended-A.
  if (c == 0x131) return 'I';  // dotless i
  if (c == 0x17F) return 'S';  // long s
  // Dotless i has to be taken out before this test, since the pair rule would turn 0x131 into
  // 0x130, the dotted capital. The parity changes at 0x139, back at 0x14A and again at 0x179;
  // 0x138, 0x149 and 0x178 fall between the ranges and stay.
  if (c <= 0x137 || (c >= 0x14A && c <= 0x177)) return pairCapital(c, true);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return pairCapital(c, false);
  if (c < 0x180) return c;
  // Latin Extended-B: the letters of European and Vietnamese names.
  switch (c) {
    case 0x180: return 0x243;
    case 0x192: return 0x191;
    case 0x1A1: return 0x1A0;  // ơ
    case 0x1B0: return 0x1AF;  // ư
    // Digraphs come in three forms; the one with only its first letter large goes to the full
    // capital as well.
    case 0x1C5: case 0x1C6: return 0x1C4;
    case 0x1C8: case 0x1C9: return 0x1C7;
    case 0x1CB: case 0x1CC: return 0x1CA;
    case 0x1F2: case 0x1F3: return 0x1F1;
    default: break;
  }
  if (c >= 0x1CD && c <= 0x1DC) return pairCapital(c, false);
  if ((c >= 0x1DE && c <= 0x1EF) || c == 0x1F4 || c == 0x1F5 || (c >= 0x1F8 && c <= 0x21F) ||
      (c >= 0x222 && c <= 0x233)) {
    return pairCapital(c, true);
  }
  if (c < 0x370) return c;
  // Greek, capitals without the tonos.
  if (c < 0x400) {
    // Accented capitals are listed beside the small letters because they lose the tonos too.
    switch (c) {
      case 0x386: case 0x3AC: return 0x391;
      case 0x388: case 0x3AD: return 0x395;
      case 0x389: case 0x3AE: return 0x397;
      case 0x38A: case 0x3AF: return 0x399;
      case 0x38C: case 0x3CC: return 0x39F;
      case 0x38E: case 0x3CD: return 0x3A5;
      case 0x38F: case 0x3CE: return 0x3A9;
      // This letter and 0x3B0 carry a dialytika as well, which the capital keeps.
      case 0x390: return 0x3AA;
      case 0x3B0: return 0x3AB;
      case 0x3C2: return 0x3A3;  // final sigma
      default: break;
    }
    // Final sigma is handled above because 0x3C2 - 0x20 would give 0x3A2, which is no letter.
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c >= 0x3D8 && c <= 0x3EF) return pairCapital(c, true);
    return c;
  }
  // Cyrillic.
  if (c < 0x530) {
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // The gap from 0x482 to 0x489 holds a sign and combining marks, which have no capitals.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
      return pairCapital(c, true);
    }
    // The parity is turned round here because 0x4C0 is a capital whose small letter, 0x4CF, stands
    // at the far end of the run.
    if (c >= 0x4C1 && c <= 0x4CE) return pairCapital(c, false);
    if (c == 0x4CF) return 0x4C0;
    return c;
  }
  if (c >= 0x561 && c <= 0x586) return c - 0x30;  // Armenian
  // The code points 0x1E96 to 0x1E9F do not alternate, so they are returned unchanged.
  if (c >= 0x1E00 && c <= 0x1EFF) {
    // Latin Extended Additional (Vietnamese and Welsh letters among them).
    if (c <= 0x1E95 || c >= 0x1EA0) return pairCapital(c, true);
    return c;
  }
  if (const char32_t greek = polytonicCapital(c)) return greek;
  return c;
}

}  // namespace

char32_t capitalOfCodePoint(char32_t cp) { return capitalOf(cp); }

// `i` must be below the size, as the first byte is read without a check.
char32_t nextUtf8CodePoint(std::string_view utf8, size_t& i) {
  const auto lead = static_cast<uint8_t>(utf8[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  uint8_t low = 0;
  uint8_t high = 0;
  const int count = utf8Continuations(lead, low, high);
  // i + count is the index of the last byte needed. A lead with two continuations that stands
  // second to last reaches exactly size() and is refused as cut short.
  if (count <= 0 || i + static_cast<size_t>(count) >= utf8.size()) {
    ++i;
    return kReplacement;
  }
  // For E2 82 AC the lead gives 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
  char32_t cp = utf8LeadBits(lead, count);
  for (int k = 1; k <= count; ++k) {
    const auto b = static_cast<uint8_t>(utf8[i + k]);
    // Only the first continuation has the narrowed range. On a mismatch just the lead is skipped,
    // so in E2 41 42 the "A" and "B" are still read as characters.
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(count) + 1;
  return cp;
}

std::string withoutControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead < 0x20 || lead == 0x7F ? ' ' : static_cast<char>(lead));
      ++i;
      continue;
    }
    const size_t start = i;
    const char32_t cp = nextUtf8CodePoint(utf8, i);
    // A U+FFFD already in the text takes this branch too and comes out the same. A bad byte grows
    // to three, so the reserved size is a starting point and no limit.
    if (cp == kReplacement || (cp >= 0x80 && cp <= 0x9F)) {
      appendUtf8(out, kReplacement);
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  return out;
}

std::string capitalsOfUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The code point before the current one, as written and not as its capital. A dropped accent
  // does not replace it, so a second accent after the same Greek letter is dropped as well.
  char32_t previous = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 0x20)
                                               : static_cast<char>(lead));
      previous = lead;
      ++i;
      continue;
    }
    const size_t start = i;
    const char32_t cp = nextUtf8CodePoint(utf8, i);
    // A tonos written as a combining mark after a Greek letter goes as the
    // letter's own does.
    if ((cp == 0x0301 || cp == 0x0344) && isGreek(previous)) continue;
    const char32_t capital = cp == kReplacement ? cp : capitalOf(cp);
    // Unchanged characters are copied from the source bytes. A malformed byte therefore passes
    // through as it is, and does not become U+FFFD as in withoutControls.
    if (capital == cp) {
      out.append(utf8.substr(start, i - start));
    } else {
      appendUtf8(out, capital);
    }
    previous = cp;
  }
  return out;
}

size_t terminalColumns(std::string_view utf8) {
  size_t columns = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      ++columns;
      ++i;
      continue;
    }
    const char32_t cp = nextUtf8CodePoint(utf8, i);
    // Tested before the wide ranges, so whatever passes here counts as one column even if it lies
    // in one of them.
    if (isShownAsTyped(cp) || cp == kReplacement) {
      ++columns;
      continue;
    }
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
                      (cp >= 0x3040 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                      (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
                      (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) ||
                      (cp >= 0x1F300 && cp <= 0x1F64F) || (cp >= 0x1F900 && cp <= 0x1F9FF) ||
                      (cp >= 0x20000 && cp <= 0x3FFFD);
    if (wide) columns += 2;
    // Controls, combining and zero-width marks take no column.
  }
  return columns;
}

}  // namespace korvel
