#include "gedcom/charsets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/cp437.h"
#include "console/utf8.h"
#include "gedcom/gedcom_error.h"

namespace korvel::gedcom {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The line (counted from 1) on which byte `position` lies; CR LF, LF and a
// lone CR each end a line, as the line reader takes them.
int lineAt(std::string_view bytes, size_t position, size_t unitWidth = 1, bool bigEndian = false) {
  int line = 1;
  auto unit = [&](size_t i) -> char32_t {
    if (unitWidth == 1) return static_cast<uint8_t>(bytes[i]);
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t i = 0; i + unitWidth <= position; i += unitWidth) {
    const char32_t c = unit(i);
    if (c == '\n') {
      ++line;
    } else if (c == '\r') {
      const bool pair = i + 2 * unitWidth <= bytes.size() && unit(i + unitWidth) == '\n';
      if (!pair) ++line;
    }
  }
  return line;
}

// ---------------------------------------------------------------- ANSEL ---

// The spacing characters 0xA1 to 0xC8 (0 where the code is undefined), with
// the two boxes and the German sharp s that GEDCOM adds at 0xBE, 0xBF, 0xCF.
constexpr char32_t kAnselSpacing[] = {
    0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9, 0x00B7,  // A1-A8
    0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC, 0,               // A9-AF
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA,  // B0-B7
    0x0131, 0x00A3, 0x00F0, 0,      0x01A1, 0x01B0, 0x25A1, 0x25A0,  // B8-BF
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF,  // C0-C7
    0x20AC,                                                          // C8
};

// The combining diacritics 0xE0 to 0xFE, written before their letter.
constexpr char32_t kAnselCombining[] = {
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307,  // E0-E7
    0x0308, 0x030C, 0x030A, 0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310,  // E8-EF
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326,  // F0-F7
    0x031C, 0x032E, 0xFE22, 0xFE23, 0,      0,      0x0313,          // F8-FE
};

char32_t anselSpacing(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xA1 && b <= 0xC8) {
    const char32_t cp = kAnselSpacing[b - 0xA1];
    return cp != 0 ? cp : kReplacement;
  }
  if (b == 0xCF) return 0x00DF;
  return kReplacement;
}

// ----------------------------------------------------------- Windows-1252 --

constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char32_t windows1252(uint8_t b) {
  if (b < 0x80 || b >= 0xA0) return b;
  const char32_t cp = kWindows1252High[b - 0x80];
  return cp != 0 ? cp : kReplacement;
}

// ----------------------------------------------------------- Mac Roman ---

// The upper half of the Macintosh's own character set (as Mac OS 8.5 and
// later have it, with the euro sign at 0xDB).
constexpr char32_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80-87
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88-8F
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90-97
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98-9F
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0-A7
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8-AF
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0-B7
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8-BF
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0-C7
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8-CF
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0-D7
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8-DF
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0-E7
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8-EF
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0-F7
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8-FF
};

// Bytes of an 8-bit set to UTF-8, the upper half through `high`.
template <typename High>
std::string eightBitToUtf8(std::string_view bytes, High high) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      appendUtf8(out, high(b));
    }
  }
  return out;
}

// ------------------------------------------------------------- decoding ---

// The length of a well-formed UTF-8 sequence at `i`, or 0.
size_t utf8SequenceAt(std::string_view s, size_t i) {
  const auto lead = static_cast<uint8_t>(s[i]);
  if (lead < 0x80) return 1;
  uint8_t low, high;
  const int count = utf8Continuations(lead, low, high);
  if (count < 0) return 0;
  for (int k = 1; k <= count; ++k) {
    if (i + k >= s.size()) return 0;
    const auto next = static_cast<uint8_t>(s[i + k]);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return static_cast<size_t>(count) + 1;
}

// Some programs cut a long value into CONC lines every so many bytes, even
// in the middle of a character: "1 NAME J\xC3" then "2 CONC \xBCrgen".  At
// `i`, the start of a sequence that a line end cuts short, this gives the
// bytes from `i` to the end of the character when the next line is a CONC
// line whose value begins with the character's missing bytes (the value is
// joined byte for byte, so the character is whole again); 0 otherwise.
size_t concSplitSequenceAt(std::string_view s, size_t i) {
  std::string character(1, s[i]);
  size_t j = i + 1;
  while (j < s.size() && static_cast<uint8_t>(s[j]) >= 0x80 && character.size() < 4) {
    character.push_back(s[j++]);
  }
  if (j >= s.size() || (s[j] != '\r' && s[j] != '\n')) return 0;
  while (j < s.size() && (s[j] == '\r' || s[j] == '\n')) ++j;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
  const size_t digits = j;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
  if (j == digits || s.substr(j, 6) != " CONC ") return 0;
  j += 6;
  for (;;) {
    if (utf8SequenceAt(character, 0) == character.size()) return j - i;
    if (character.size() >= 4 || j >= s.size()) return 0;
    character.push_back(s[j++]);
  }
}

// The position of the first byte that breaks UTF-8, or npos.
size_t firstBadUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // ASCII runs are the bulk of every file: eight bytes at a time.
    while (i + 8 <= s.size()) {
      uint64_t block;
      std::memcpy(&block, s.data() + i, 8);
      if (block & 0x8080808080808080ULL) break;
      i += 8;
    }
    while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80) ++i;
    if (i == s.size()) break;
    size_t length = utf8SequenceAt(s, i);
    if (length == 0) length = concSplitSequenceAt(s, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) {
    throw GedcomError(lineAt(bytes, bytes.size() - 1, 2, bigEndian),
                      "the file ends in the middle of a UTF-16 character");
  }
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      throw GedcomError(lineAt(bytes, i, 2, bigEndian), "a UTF-16 surrogate without its pair");
    }
    appendUtf8(out, cp);
  }
  return out;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct DeclaredCharset {
  std::string value;  // upper case, "" when the header names no character set
  int line = 0;
};

// The CHAR line of the header record (the lines before the second level 0
// line), read as ASCII.
DeclaredCharset declaredCharset(std::string_view bytes) {
  size_t pos = 0;
  int line = 0;
  bool firstRecord = true;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(pos, end - pos);
    ++line;
    pos = end;
    if (pos < bytes.size()) {
      pos += bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
    }
    text = trimBlanks(text);
    if (text.empty()) continue;
    if (text[0] == '0' && (text.size() == 1 || text[1] == ' ')) {
      if (!firstRecord) break;
      firstRecord = false;
      continue;
    }
    if (text.size() > 2 && text[0] == '1' && text[1] == ' ') {
      std::string_view rest = trimBlanks(text.substr(2));
      if (rest.substr(0, 4) == "CHAR" && (rest.size() == 4 || rest[4] == ' ')) {
        return {upperAscii(trimBlanks(rest.substr(4))), line};
      }
    }
  }
  return {};
}

}  // namespace

const char* charsetName(Charset charset) {
  switch (charset) {
    case Charset::kUtf8:
      return "UTF-8";
    case Charset::kUtf16Le:
      return "UTF-16 little endian";
    case Charset::kUtf16Be:
      return "UTF-16 big endian";
    case Charset::kWindows1252:
      return "Windows-1252";
    case Charset::kLatin1:
      return "Latin-1";
    case Charset::kMacRoman:
      return "Mac Roman";
    case Charset::kAnsel:
      return "ANSEL";
    case Charset::kCp437:
      return "code page 437";
  }
  return "";
}

std::string anselToUtf8(std::string_view ansel) {
  std::string out;
  out.reserve(ansel.size());
  std::string marks;  // combining marks waiting for their letter
  for (size_t i = 0; i < ansel.size(); ++i) {
    const auto b = static_cast<uint8_t>(ansel[i]);
    if (b >= 0xE0 && b <= 0xFE) {
      const char32_t mark = kAnselCombining[b - 0xE0];
      appendUtf8(marks, mark != 0 ? mark : kReplacement);
      continue;
    }
    if (b == '\n' || b == '\r') {
      // Marks at the end of a line have no letter after them: they stay on
      // their line (on the character before them), so that the next line
      // still begins with its level.
      out += marks;
      marks.clear();
      out.push_back(static_cast<char>(b));
      continue;
    }
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      appendUtf8(out, anselSpacing(b));
    }
    out += marks;
    marks.clear();
  }
  out += marks;
  return out;
}

std::string windows1252ToUtf8(std::string_view bytes) { return eightBitToUtf8(bytes, windows1252); }

std::string latin1ToUtf8(std::string_view bytes) {
  return eightBitToUtf8(bytes, [](uint8_t b) { return static_cast<char32_t>(b); });
}

std::string macRomanToUtf8(std::string_view bytes) {
  return eightBitToUtf8(bytes, [](uint8_t b) { return kMacRomanHigh[b - 0x80]; });
}

DecodedFile decodeGedcomFile(std::string file) {
  const std::string_view bytes = file;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    const auto b1 = static_cast<uint8_t>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE)
      return {utf16ToUtf8(bytes.substr(2), false), Charset::kUtf16Le, {}};
    if (b0 == 0xFE && b1 == 0xFF)
      return {utf16ToUtf8(bytes.substr(2), true), Charset::kUtf16Be, {}};
    if (b0 == '0' && b1 == 0) return {utf16ToUtf8(bytes, false), Charset::kUtf16Le, {}};
    if (b0 == 0 && b1 == '0') return {utf16ToUtf8(bytes, true), Charset::kUtf16Be, {}};
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    const std::string_view rest = bytes.substr(3);
    if (const size_t bad = firstBadUtf8(rest); bad != std::string_view::npos) {
      throw GedcomError(lineAt(rest, bad), "bytes that are not UTF-8 in a file marked as UTF-8");
    }
    file.erase(0, 3);
    return {std::move(file), Charset::kUtf8, {}};
  }

  const DeclaredCharset declared = declaredCharset(bytes);
  const std::string& name = declared.value;
  // UTF-8 when the bytes are, otherwise Windows-1252: the bytes of a file
  // that names no set, or one not known here, are read so rather than
  // refused, since nearly every such file is one or the other.
  auto byTheBytes = [&](bool said) -> DecodedFile {
    const std::string why = said ? "the header's CHAR " + name + " is no character set read here"
                                 : "the header names no character set";
    if (firstBadUtf8(bytes) == std::string_view::npos) {
      return {std::move(file), Charset::kUtf8, why + ", and the bytes are UTF-8"};
    }
    return {windows1252ToUtf8(bytes), Charset::kWindows1252, why + ", and the bytes are not UTF-8"};
  };
  if (name.empty()) return byTheBytes(false);
  if (name == "UTF-8" || name == "UTF8") {
    if (const size_t bad = firstBadUtf8(bytes); bad != std::string_view::npos) {
      throw GedcomError(lineAt(bytes, bad),
                        "bytes that are not UTF-8, although the header says CHAR " + name);
    }
    return {std::move(file), Charset::kUtf8, {}};
  }
  // UNICODE is UTF-16 in GEDCOM 5.5; a file marked so has been read above
  // by its byte-order mark or its zero bytes.  An 8-bit file that says
  // UNICODE is nearly always UTF-8.
  if (name == "UNICODE") {
    if (firstBadUtf8(bytes) == std::string_view::npos) return {std::move(file), Charset::kUtf8, {}};
    return {windows1252ToUtf8(bytes), Charset::kWindows1252,
            "the header says CHAR UNICODE, but the file is neither UTF-16 nor UTF-8"};
  }
  // An 8-bit set named by a file whose bytes are UTF-8 with letters beyond
  // ASCII: programs that write UTF-8 under an old header ("CHAR ANSEL",
  // "CHAR ANSI", "CHAR ASCII").  The file's letters would come out as
  // "JÃ¼rgen"; no text in those sets is UTF-8 of more than ASCII (their
  // accented letters stand alone or before a letter, never in UTF-8's
  // lead-and-continuation pairs), so the bytes decide.
  const auto namedUtf8 = [&]() -> std::optional<DecodedFile> {
    const bool beyondAscii = std::any_of(bytes.begin(), bytes.end(),
                                         [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    if (!beyondAscii || firstBadUtf8(bytes) != std::string_view::npos) return std::nullopt;
    return DecodedFile{std::move(file), Charset::kUtf8,
                       "the header says CHAR " + name + ", but the bytes are UTF-8"};
  };
  if (name == "ANSI" || name == "ASCII" || name == "WINDOWS-1252" || name == "CP1252" ||
      name == "WINDOWS" || name == "IBM WINDOWS" || name == "IBMWINDOWS" || name == "WINDOWS1252" ||
      name == "CP-1252") {
    if (auto utf8 = namedUtf8()) return std::move(*utf8);
    return {windows1252ToUtf8(bytes), Charset::kWindows1252, {}};
  }
  if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "LATIN-1" ||
      name == "ISO_8859-1") {
    if (auto utf8 = namedUtf8()) return std::move(*utf8);
    return {latin1ToUtf8(bytes), Charset::kLatin1, {}};
  }
  if (name == "MACINTOSH" || name == "MACROMAN" || name == "MAC ROMAN" || name == "MAC") {
    if (auto utf8 = namedUtf8()) return std::move(*utf8);
    return {macRomanToUtf8(bytes), Charset::kMacRoman, {}};
  }
  if (name == "ANSEL") {
    if (auto utf8 = namedUtf8()) return std::move(*utf8);
    return {anselToUtf8(bytes), Charset::kAnsel, {}};
  }
  if (name == "IBMPC" || name == "IBM PC" || name == "IBM-PC" || name == "CP437" ||
      name == "IBM DOS" || name == "IBM") {
    if (auto utf8 = namedUtf8()) return std::move(*utf8);
    return {eightBitToUtf8(bytes, cp437ToUnicode), Charset::kCp437, {}};
  }
  return byTheBytes(true);
}

// ------------------------------------------------------- to code page 437 --

namespace {

// Decompositions of the Latin letters U+00C0 to U+017F: two characters per
// code point, the base letter and a mark code ("-" when the letter is not a
// base letter with one mark).  Mark codes: ` grave, ' acute, ^ circumflex,
// ~ tilde, _ macron, u breve, . dot above, : diaeresis, o ring, " double
// acute, v caron, , cedilla, ; ogonek.
constexpr std::string_view kLatinDecompositions =
    // C0
    "A`A'A^A~A:AoAEC,E`E'E^E:I`I'I^I:"
    // D0
    "D-N~O`O'O^O~O:x-O-U`U'U^U:Y'Ths-"
    // E0
    "a`a'a^a~a:aoaec,e`e'e^e:i`i'i^i:"
    // F0
    "d-n~o`o'o^o~o:/-o-u`u'u^u:y'thy:"
    // 100
    "A_a_AuauA;a;C'c'C^c^C.c.CvcvDvdv"
    // 110
    "D-d-E_e_EueuE.e.E;e;EvevG^g^Gugu"
    // 120
    "G.g.G,g,H^h^H-h-I~i~I_i_IuiuI;i;"
    // 130
    "I.i-IJijJ^j^K,k,k-L'l'L,l,LvlvL-"
    // 140
    "l-L-l-N'n'N,n,Nvnvn-N-n-O_o_Ouou"
    // 150
    "O\"o\"OEoeR'r'R,r,RvrvS's'S^s^S,s,"
    // 160
    "SvsvT,t,TvtvT-t-U~u~U_u_UuuuUouo"
    // 170
    "U\"u\"U;u;W^w^Y^y^Y:Z'z'Z.z.Zvzvs-";
static_assert(kLatinDecompositions.size() == 2 * (0x180 - 0xC0));

// The base letters of U+01CD to U+0233 (the carons of pinyin, "Ǎ" to "ǜ",
// and more letters of Latin Extended-B) and of U+1E00 to U+1EFF (Latin
// Extended Additional: Vietnamese "ạ" to "ỹ", Welsh "ẁ", the dots below of
// transliterations), "?" where there is none.
constexpr std::string_view kLatinExtendedB =
    // 1CD
    "AaIiOoUuUuUuUuUu?AaAa????GgKkOoOo??j???Gg??NnAa????AaAaEeEeIiIiO"
    // 20D
    "oOoRrRrUuUuSsTt??Hh??????AaEeOoOoOoOoYy";
static_assert(kLatinExtendedB.size() == 0x234 - 0x1CD);
constexpr std::string_view kLatinExtendedAdditional =
    // 1E00
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
    // 1E40
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
    // 1E80
    "WwWwWwWwWwXxXxYyZzZzZzhtwy?s????AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    // 1EC0
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy??????";
static_assert(kLatinExtendedAdditional.size() == 0x100);

// Letters whose nearest form is two letters (the table holds both).
constexpr char32_t kTwoLetterForms[] = {0xC6, 0xE6, 0xDE, 0xFE, 0x132, 0x133, 0x152, 0x153};

char32_t markOf(char code) {
  switch (code) {
    case '`':
      return 0x0300;
    case '\'':
      return 0x0301;
    case '^':
      return 0x0302;
    case '~':
      return 0x0303;
    case '_':
      return 0x0304;
    case 'u':
      return 0x0306;
    case '.':
      return 0x0307;
    case ':':
      return 0x0308;
    case 'o':
      return 0x030A;
    case '"':
      return 0x030B;
    case 'v':
      return 0x030C;
    case ',':
      return 0x0327;
    case ';':
      return 0x0328;
  }
  return 0;
}

bool isCombining(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
         (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF);
}

// The precomposed letter of base + mark from the table, or 0.
char32_t compose(char32_t base, char32_t mark) {
  if (base >= 0x80) return 0;
  for (size_t i = 0; i < kLatinDecompositions.size(); i += 2) {
    if (static_cast<char32_t>(kLatinDecompositions[i]) == base &&
        markOf(kLatinDecompositions[i + 1]) == mark) {
      return static_cast<char32_t>(0xC0 + i / 2);
    }
  }
  return 0;
}

// The code page 437 byte of a code point, or 0 when it has none that a
// piece can hold (control bytes have no place in a name).
uint8_t cp437Byte(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  if (cp < 0x80) return 0;
  const uint8_t b = unicodeToCp437(cp);
  if (b == '?' || b < 0x20 || b == 0x7F || b == 0xFF) return 0;
  return b;
}

// The nearest ASCII letters or signs of a character code page 437 lacks, or
// "" when there are none.
std::string nearestForm(char32_t cp) {
  if (cp >= 0xC0 && cp < 0x180) {
    const size_t i = 2 * (cp - 0xC0);
    for (char32_t two : kTwoLetterForms) {
      if (two == cp) return std::string(kLatinDecompositions.substr(i, 2));
    }
    const char base = kLatinDecompositions[i];
    if (base != '/') return std::string(1, base);
  }
  if (cp >= 0x1CD && cp < 0x1CD + kLatinExtendedB.size()) {
    const char base = kLatinExtendedB[cp - 0x1CD];
    if (base != '?') return std::string(1, base);
  }
  if (cp >= 0x1E00 && cp < 0x1F00) {
    const char base = kLatinExtendedAdditional[cp - 0x1E00];
    if (base != '?') return std::string(1, base);
  }
  switch (cp) {
    case 0x01C4:
    case 0x01F1:
      return "DZ";
    case 0x01C5:
    case 0x01F2:
      return "Dz";
    case 0x01C6:
    case 0x01F3:
      return "dz";
    case 0x01C7:
      return "LJ";
    case 0x01C8:
      return "Lj";
    case 0x01C9:
      return "lj";
    case 0x01CA:
      return "NJ";
    case 0x01CB:
      return "Nj";
    case 0x01CC:
      return "nj";
    case 0x1E9E:  // capital sharp s
      return "SS";
    case 0x1EFA:
      return "LL";
    case 0x1EFB:
      return "ll";
    case 0xFB00:
      return "ff";
    case 0xFB01:
      return "fi";
    case 0xFB02:
      return "fl";
    case 0xFB03:
      return "ffi";
    case 0xFB04:
      return "ffl";
    case 0xFB05:
    case 0xFB06:
      return "st";
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02B9:
    case 0x02BB:
    case 0x02BC:
    case 0x00B4:
    case 0x0060:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
    case 0x02BA:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    case 0x2044:  // fraction slash
    case 0x2215:  // division slash
      return "/";
    case 0x2039:
      return "<";
    case 0x203A:
      return ">";
    case 0x02C6:
      return "^";
    case 0x02DC:
      return "~";
    case 0x00D7:
      return "x";
    case 0x0180:
    case 0x0253:
      return "b";
    case 0x01A0:
      return "O";
    case 0x01A1:
      return "o";
    case 0x01AF:
      return "U";
    case 0x01B0:
      return "u";
    case 0x0218:
      return "S";
    case 0x0219:
      return "s";
    case 0x021A:
      return "T";
    case 0x021B:
      return "t";
  }
  return {};
}

void appendCodePoint(std::string& out, char32_t base, bool marksLeft, int& approximated) {
  if (base < 0x20 || base == 0x7F || base == 0xA0) {
    // Line breaks of continued values, tabs, no-break spaces: blanks.
    out.push_back(' ');
    if (marksLeft) ++approximated;
    return;
  }
  if (!marksLeft) {
    if (const uint8_t b = cp437Byte(base); b != 0) {
      out.push_back(static_cast<char>(b));
      return;
    }
  }
  ++approximated;
  if (marksLeft) {
    if (const uint8_t b = cp437Byte(base); b != 0) {
      out.push_back(static_cast<char>(b));
      return;
    }
  }
  const std::string nearest = nearestForm(base);
  out += nearest.empty() ? "?" : nearest;
}

char32_t nextCodePoint(std::string_view s, size_t& i) {
  const auto lead = static_cast<uint8_t>(s[i++]);
  if (lead < 0x80) return lead;
  uint8_t low, high;
  const int count = utf8Continuations(lead, low, high);
  if (count < 0) return kReplacement;
  char32_t cp = utf8LeadBits(lead, count);
  for (int k = 0; k < count; ++k) {
    if (i >= s.size()) return kReplacement;
    const auto next = static_cast<uint8_t>(s[i]);
    if (next < low || next > high) return kReplacement;
    cp = (cp << 6) | (next & 0x3F);
    ++i;
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

}  // namespace

std::string toCp437Piece(std::string_view utf8, int& approximated) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<uint8_t>(utf8[i]) < 0x80 &&
        (i + 1 >= utf8.size() || static_cast<uint8_t>(utf8[i + 1]) < 0x80)) {
      const char c = utf8[i++];
      if (c >= 0x20 && c < 0x7F) {
        out.push_back(c);
      } else {
        out.push_back(' ');
      }
      continue;
    }
    char32_t base = nextCodePoint(utf8, i);
    bool marksLeft = false;
    if (isCombining(base)) {
      // A mark with no letter before it.
      ++approximated;
      out.push_back('?');
      continue;
    }
    while (i < utf8.size()) {
      size_t at = i;
      const char32_t mark = nextCodePoint(utf8, at);
      if (!isCombining(mark)) break;
      i = at;
      if (!marksLeft) {
        if (const char32_t composed = compose(base, mark); composed != 0) {
          base = composed;
          continue;
        }
      }
      marksLeft = true;
    }
    appendCodePoint(out, base, marksLeft, approximated);
  }
  return out;
}

}  // namespace korvel::gedcom
