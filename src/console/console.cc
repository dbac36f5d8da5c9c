/*
 * Turns what the screen and keyboard layers offer into lines, prompts, answers and numbers, and
 * holds the conversions between numbers and their text. Input calls flush the screen before they
 * read a key, so pending output is visible while the user thinks. A typed line goes from key codes
 * to code page 437 bytes and, beside them, to UTF-8; readNumber passes the bytes on to
 * readNumberText. Single-key answers go through waitKey, choicePosition and choiceNumber. In the
 * other direction, writeNumber relies on numberText, which gets its digits from
 * appendNumberDigits.
 */
#include "console/console.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/cp437.h"

namespace korvel {

void Console::writeLine(std::string_view text) {
  screen_.write(text);
  screen_.newLine();
}

void Console::writeNumber(double value) {
  std::string text = numberText(value);
  text.push_back(' ');
  screen_.write(text);
}

void Console::writePrompt(std::initializer_list<std::string_view> pieces) {
  int index = 0;
  for (std::string_view piece : pieces) {
    if (index > 0) screen_.setColour(index % 2 == 1 ? kBright : kNormal, 0);
    screen_.write(piece);
    ++index;
  }
  screen_.setColour(kNormal, 0);
}

// Builds the line and its UTF-8 form side by side: `typed` has one entry for each byte of `line`,
// so both must grow and shrink together. The UTF-8 form replaces lastLineUtf8_ only when the line
// ends.
std::string Console::readLine() {
  std::string line;
  std::vector<std::string> typed;  // UTF-8 form of each character of `line`
  for (;;) {
    screen_.flush();
    const Key key = keys_.next();
    if (key.kind != Key::Kind::Char) continue;
    const uint8_t c = key.code;
    if (c == '\r' || c == '\n') {
      // Only a carriage return may have a line feed belonging to it; a line feed that ended the
      // line itself has none to drop.
      if (c == '\r') keys_.dropNextLineFeed(/*afterKey=*/false);
      screen_.newLine();
      screen_.flush();
      lastLineUtf8_.clear();
      for (const std::string& t : typed) lastLineUtf8_ += t;
      return line;
    }
    if (c == 8 || c == 127) {
      if (!line.empty()) {
        line.pop_back();
        typed.pop_back();
        screen_.eraseLeft();
      }
      continue;
    }
    if (c < 32) continue;
    // The limit counts code page 437 bytes, not the longer UTF-8 form. Further characters are
    // neither stored nor echoed, but Backspace and Enter still work.
    if (line.size() >= kMaxLineLength) continue;
    line.push_back(static_cast<char>(c));
    std::string utf8;
    if (key.unicode != 0) {
      appendUtf8(utf8, key.unicode);
    } else if (c < 128) {
      utf8.push_back(static_cast<char>(c));
    } else {
      appendGlyphUtf8(utf8, c);
    }
    typed.push_back(std::move(utf8));
    // A character that code page 437 lacks is echoed as typed, not as the
    // "?" that stands for it in the line.
    if (c == '?' && key.unicode != 0 && key.unicode != '?' && isShownAsTyped(key.unicode)) {
      screen_.writeWide(key.unicode);
    } else {
      screen_.write(std::string_view(&line.back(), 1));
    }
  }
}

double Console::readNumber() { return readNumberText(readLine()); }

std::optional<Key> Console::pollKey() {
  screen_.flush();
  std::optional<Key> key = keys_.poll();
  // Done only when a key was taken; an empty poll leaves the reader's state alone.
  if (key) keys_.dropNextLineFeed();
  return key;
}

Key Console::waitKey() {
  screen_.flush();
  const Key key = keys_.next();
  keys_.dropNextLineFeed();
  return key;
}

// With the choices "rRqQ", "q" is at position 3 and "Q" at 4, and both give choice 2. The string
// must keep its pairs, or the numbers shift.
int Console::waitChoice(std::string_view choices) {
  for (;;) {
    const int position = choicePosition(choices, waitKey());
    if (position > 0) return choiceNumber(position);
  }
}

int choicePosition(std::string_view choices, const Key& key) {
  if (key.kind != Key::Kind::Char) return 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (static_cast<uint8_t>(choices[i]) == key.code) return static_cast<int>(i) + 1;
  }
  return 0;
}

double readNumberText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // The sign lies inside the text from `start`, so the strtod path gets it from there and
  // `negative` serves the short path alone.
  const size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Whole numbers, the common case (headers, RINs, generations), are read
  // without strtod.
  double whole = 0;
  size_t digitCount = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    whole = whole * 10 + (text[i++] - '0');
    ++digitCount;
  }
  bool digits = digitCount > 0;
  const bool more = i < text.size() && (text[i] == '.' || text[i] == 'E' || text[i] == 'e' ||
                                        text[i] == 'D' || text[i] == 'd');
  // Up to 15 digits the sum is exact; longer numbers go through strtod,
  // which rounds them correctly.
  if (!more && digitCount <= 15) return digits ? (negative ? -whole : whole) : 0;
  // "-12.5D2" is put together as "-12", ".5" and "e2", giving -1250; D becomes "e" because strtod
  // does not know it.
  std::string number(text.substr(start, i - start));
  if (i < text.size() && text[i] == '.') {
    number.push_back(text[i++]);
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number.push_back(text[i++]);
      digits = true;
    }
  }
  // A lone sign or point ends here as 0.
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    bool expDigits = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) &&
           exponent.size() < 8) {
      exponent.push_back(text[j++]);
      expDigits = true;
    }
    // An exponent mark without digits is dropped: "5E+" reads as 5.
    if (expDigits) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  // An overflowing number is as large as a double goes, never infinite.
  if (std::isinf(value)) return value > 0 ? 1.7976931348623157e308 : -1.7976931348623157e308;
  return value;
}

std::string numberDigits(double value) {
  std::string digits;
  appendNumberDigits(digits, value);
  return digits;
}

// Writes backwards from `end`, so the caller must provide room for up to 10 digits before it.
char* putWholeDigitsBefore(char* end, double value) {
  if (!(value >= 0 && value <= 4294967296.0)) return nullptr;
  auto rest = static_cast<uint64_t>(value);
  // A fraction is lost in the conversion, so 2.5 compares unequal to 2 and is refused.
  if (static_cast<double>(rest) != value) return nullptr;
  do {
    *--end = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  return end;
}

void appendNumberDigits(std::string& out, double value) {
  // Whole numbers, the usual case, are written in place: the string is
  // lengthened by their digit count and they are put at its end.
  if (value >= 0 && value <= 4294967296.0 &&
      value == static_cast<double>(static_cast<uint64_t>(value))) {
    // For 162 the loop divides twice, giving a count of 3.
    size_t count = 1;
    for (auto rest = static_cast<uint64_t>(value); rest >= 10; rest /= 10) ++count;
    out.resize(out.size() + count);
    putWholeDigitsBefore(out.data() + out.size(), value);
    return;
  }
  if (std::isnan(value)) {
    out += '0';
    return;
  }
  char text[64];
  // The bound keeps the value within long long, where the cast is defined.
  if (value == std::floor(value) && std::fabs(value) < 9.2e18) {
    const auto end = std::to_chars(text, text + sizeof text, static_cast<long long>(value)).ptr;
    out.append(text, end);
    return;
  }
  // Fractions and still larger whole numbers get seven significant digits, so the latter may
  // appear with an exponent.
  std::snprintf(text, sizeof text, "%.7g", value);
  std::string_view s = text;
  // BASIC drops the zero before the decimal point: .5, -.25
  if (s.starts_with("0.")) {
    s.remove_prefix(1);
  } else if (s.starts_with("-0.")) {
    out += '-';
    s.remove_prefix(2);
  }
  out += s;
}

std::string numberText(double value) {
  const std::string digits = numberDigits(value);
  if (!digits.empty() && digits[0] == '-') return digits;
  return " " + digits;
}

}  // namespace korvel
