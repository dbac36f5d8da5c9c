#include "commands/text_fold.h"

#include <cstdint>

#include "console/cp437.h"
#include "console/unicode_text.h"
#include "console/utf8.h"

namespace korvel {
namespace {

// Search forms of U+00C0 to U+017F (Latin-1 letters and Latin Extended-A);
// nullptr for the two signs among them (× and ÷), which separate words.
constexpr const char* kLatinForms[0x180 - 0xC0] = {
    // U+00C0 À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00D0 Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",
    // U+00E0 à á â ã ä å æ ç è é ê ë ì í î ï
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0 ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100 Ā ā Ă ă Ą ą Ć ć Ĉ ĉ Ċ ċ Č č Ď ď
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    // U+0110 Đ đ Ē ē Ĕ ĕ Ė ė Ę ę Ě ě Ĝ ĝ Ğ ğ
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    // U+0120 Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ Ĩ ĩ Ī ī Ĭ ĭ Į į
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    // U+0130 İ ı Ĳ ĳ Ĵ ĵ Ķ ķ ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    // U+0140 ŀ Ł ł Ń ń Ņ ņ Ň ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    // U+0150 Ő ő Œ œ Ŕ ŕ Ŗ ŗ Ř ř Ś ś Ŝ ŝ Ş ş
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    // U+0160 Š š Ţ ţ Ť ť Ŧ ŧ Ũ ũ Ū ū Ŭ ŭ Ů ů
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    // U+0170 Ű ű Ų ų Ŵ ŵ Ŷ ŷ Ÿ Ź ź Ż ż Ž ž ſ
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};

// The search form of a Vietnamese letter of Latin Extended Additional
// (U+1EA0 to U+1EF9): its base letter.
const char* vietnameseForm(char32_t cp) {
  if (cp <= 0x1EB7) return "a";
  if (cp <= 0x1EC7) return "e";
  if (cp <= 0x1ECB) return "i";
  if (cp <= 0x1EE3) return "o";
  if (cp <= 0x1EF1) return "u";
  return "y";
}

// A Greek or Cyrillic letter as a small letter without accents: "Ό", "ό"
// and "Ο" alike, final "ς" as "σ", "ё" as "е", so that a word typed in
// capitals (which Greek writes without accents) finds the name.
char32_t greekOrCyrillicForm(char32_t cp) {
  cp = capitalOfCodePoint(cp);
  if (cp == 0x03AA) cp = 0x0399;  // Ϊ: Ι
  if (cp == 0x03AB) cp = 0x03A5;  // Ϋ: Υ
  if (cp == 0x0401) cp = 0x0415;  // Ё: Е
  if ((cp >= 0x0391 && cp <= 0x03A9) || (cp >= 0x0410 && cp <= 0x042F)) return cp + 0x20;
  if (cp >= 0x0400 && cp <= 0x040F) return cp + 0x50;
  if (cp == 0x04C0) return 0x04CF;
  const bool evenCapitals = (cp >= 0x03D8 && cp <= 0x03EF) || (cp >= 0x0460 && cp <= 0x0481) ||
                            (cp >= 0x048A && cp <= 0x04BF) || (cp >= 0x04D0 && cp <= 0x052F);
  const bool oddCapitals = cp >= 0x04C1 && cp <= 0x04CE;
  if ((evenCapitals && cp % 2 == 0) || (oddCapitals && cp % 2 == 1)) return cp + 1;
  return cp;
}

bool isApostrophe(char32_t cp) {
  return cp == U'\'' || cp == U'`' || cp == 0x2018 || cp == 0x2019 || cp == 0x02BC ||
         cp == 0x00B4;
}

// Collects words from the code points of a text.
class WordCollector {
 public:
  explicit WordCollector(std::vector<std::string>& words) : words_(words) {}
  ~WordCollector() { endWord(); }

  void add(char32_t cp) {
    char buffer[8];
    const char* form = searchFormOf(cp, buffer);
    if (form == nullptr) {
      endWord();
    } else {
      word_ += form;
    }
  }
  void endWord() {
    if (!word_.empty()) words_.push_back(std::move(word_));
    word_.clear();
  }

 private:
  std::vector<std::string>& words_;
  std::string word_;
};

}  // namespace

const char* searchFormOf(char32_t cp, char (&buffer)[8]) {
  if (cp < 0x80) {
    const char c = static_cast<char>(cp);
    if (c >= 'a' && c <= 'z') {
      buffer[0] = c;
    } else if (c >= 'A' && c <= 'Z') {
      buffer[0] = static_cast<char>(c - 'A' + 'a');
    } else if (c >= '0' && c <= '9') {
      buffer[0] = c;
    } else if (isApostrophe(cp)) {
      return "";
    } else {
      return nullptr;
    }
    buffer[1] = '\0';
    return buffer;
  }
  if (cp >= 0xC0 && cp < 0x180) return kLatinForms[cp - 0xC0];
  if (isApostrophe(cp)) return "";
  // Latin-1 signs and blanks, general punctuation, arrows, box drawing and
  // the other symbols of code page 437 separate words.
  if (cp < 0xC0 || (cp >= 0x2000 && cp < 0x2C00) || (cp >= 0x3000 && cp < 0x3040)) {
    return nullptr;
  }
  if (cp >= 0x0300 && cp < 0x0370) return "";  // combining accents
  switch (cp) {
    case 0x0218: case 0x0219: return "s";  // Ș ș
    case 0x021A: case 0x021B: return "t";  // Ț ț
    case 0x01A0: case 0x01A1: return "o";  // Ơ ơ
    case 0x01AF: case 0x01B0: return "u";  // Ư ư
    default: break;
  }
  if (cp >= 0x1EA0 && cp <= 0x1EF9) return vietnameseForm(cp);
  if (cp == 0x037E || cp == 0x0387) return nullptr;  // Greek question mark, ano teleia
  if (cp == 0x0384 || cp == 0x0385) return "";       // spacing tonos
  if ((cp >= 0x0370 && cp < 0x0530) || (cp >= 0x1F00 && cp < 0x2000)) cp = greekOrCyrillicForm(cp);
  std::string utf8;
  appendUtf8(utf8, cp);
  size_t i = 0;
  for (; i < utf8.size() && i < sizeof buffer - 1; ++i) buffer[i] = utf8[i];
  buffer[i] = '\0';
  return buffer;
}

std::vector<std::string> searchWordsOfUtf8(std::string_view utf8) {
  std::vector<std::string> words;
  {
    WordCollector collect(words);
    size_t i = 0;
    while (i < utf8.size()) {
      const auto lead = static_cast<uint8_t>(utf8[i]);
      if (lead < 0x80) {
        collect.add(lead);
        ++i;
        continue;
      }
      uint8_t low = 0;
      uint8_t high = 0;
      const int count = utf8Continuations(lead, low, high);
      bool valid = count > 0 && i + static_cast<size_t>(count) < utf8.size();
      char32_t cp = valid ? utf8LeadBits(lead, count) : 0;
      for (int k = 1; valid && k <= count; ++k) {
        const auto b = static_cast<uint8_t>(utf8[i + k]);
        const uint8_t lo = k == 1 ? low : 0x80;
        const uint8_t hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) {
          valid = false;
          break;
        }
        cp = (cp << 6) | (b & 0x3F);
      }
      if (!valid) {
        collect.endWord();
        ++i;
        continue;
      }
      collect.add(cp);
      i += count + 1;
    }
  }
  return words;
}

std::vector<std::string> searchWordsOfCp437(std::string_view cp437) {
  std::vector<std::string> words;
  {
    WordCollector collect(words);
    for (char c : cp437) collect.add(cp437ToUnicode(static_cast<uint8_t>(c)));
  }
  return words;
}

}  // namespace korvel
