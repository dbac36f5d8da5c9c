#include "paf/dates.h"

namespace korvel {
namespace {

constexpr int kLastYear = 1991;

constexpr const char* kMonthText[] = {"",     " Jan", " Feb", " Mar", " Apr", " May", " Jun",
                                      " Jul", " Aug", " Sep", " Oct", " Nov", " Dec"};
constexpr int kMonths = sizeof kMonthText / sizeof kMonthText[0];

constexpr const char* kQualifierText[] = {" Bef ", " Abt ", "", " Aft "};

}  // namespace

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
  const auto [year, month, day, qualifier, offset] = decodePafDate(bytes);
  if (year == 0 || year > kLastYear) return {};

  std::string text = kQualifierText[qualifier];
  if (day > 0) text += " " + std::to_string(day);
  // Months 13 to 31 fit in the field but have no name: they show nothing.
  if (month < kMonths) text += kMonthText[month];
  text += " " + std::to_string(year);
  if (offset > 0) text += "/" + std::to_string(year + offset);
  return text;
}

}  // namespace korvel
