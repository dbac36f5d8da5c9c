#include "paf/dates.h"

#include <string_view>

namespace korvel {
namespace {

constexpr std::string_view kMonthText[] = {"",     " Jan", " Feb", " Mar", " Apr", " May", " Jun",
                                           " Jul", " Aug", " Sep", " Oct", " Nov", " Dec"};
// Counts the empty entry for month 0, so a month below 13 is a valid index.
constexpr int kMonths = sizeof kMonthText / sizeof kMonthText[0];

constexpr std::string_view kQualifierText[] = {" Bef ", " Abt ", "", " Aft "};

// Writes the decimal digits of a day, a year or a year with its dual offset
// (0 to 4350: twelve bits and eight) at `at`; the end of them.  No division
// loop: a list formats dates by the hundred thousand.
char* putDigits(char* at, int value) {
  const auto v = static_cast<unsigned>(value);
  if (v >= 1000) {
    *at++ = static_cast<char>('0' + v / 1000);
    *at++ = static_cast<char>('0' + v / 100 % 10);
    *at++ = static_cast<char>('0' + v / 10 % 10);
  } else if (v >= 100) {
    *at++ = static_cast<char>('0' + v / 100);
    *at++ = static_cast<char>('0' + v / 10 % 10);
  } else if (v >= 10) {
    *at++ = static_cast<char>('0' + v / 10);
  }
  *at++ = static_cast<char>('0' + v % 10);
  return at;
}

char* putText(char* at, std::string_view text) {
  for (char c : text) *at++ = c;
  return at;
}

}  // namespace

std::array<uint8_t, 4> packPafDate(int year, int month, int day, int qualifier, int dualOffset) {
  const auto y = static_cast<unsigned>(year) & 0xFFF;
  const auto m = static_cast<unsigned>(month) & 0x1F;
  const auto d = static_cast<unsigned>(day) & 0x1F;
  const auto q = static_cast<unsigned>(qualifier) & 0x3;
  return {static_cast<uint8_t>(y >> 4), static_cast<uint8_t>(((y & 0xF) << 4) | (m >> 1)),
          static_cast<uint8_t>(((m & 1) << 7) | (d << 2) | q),
          static_cast<uint8_t>(static_cast<unsigned>(dualOffset) & 0xFF)};
}

PafDateFields decodePafDate(const uint8_t* bytes) {
  PafDateFields f;
  f.year = bytes[0] * 16 + bytes[1] / 16;
  f.month = (bytes[1] & 15) * 2 + (bytes[2] & 128) / 128;
  f.day = (bytes[2] & 124) / 4;
  f.qualifier = bytes[2] & 3;
  f.offset = bytes[3];
  return f;
}

std::string formatPafDate(const uint8_t* bytes) {
  std::string text;
  appendPafDate(text, bytes);
  return text;
}

void appendPafDate(std::string& out, const uint8_t* bytes) {
  const auto [year, month, day, qualifier, offset] = decodePafDate(bytes);
  // Every year the field holds is shown: a limit of 1991 kept the dates of
  // today's people (born 1995, say) from the charts.
  if (year == 0) return;

  // Formed in a buffer and appended at once: a chart or a list formats two
  // dates for each of tens of thousands of people.  At most 5 + 3 + 4 +
  // 1 + 4 + 1 + 4 characters.
  char text[32];
  char* end = putText(text, kQualifierText[qualifier]);
  if (day > 0) {
    *end++ = ' ';
    end = putDigits(end, day);
  }
  // Months 13 to 31 fit in the field but have no name: they show nothing.
  if (month < kMonths) end = putText(end, kMonthText[month]);
  *end++ = ' ';
  end = putDigits(end, year);
  if (offset > 0) {
    *end++ = '/';
    end = putDigits(end, year + offset);
  }
  out.append(text, static_cast<size_t>(end - text));
}

}  // namespace korvel
