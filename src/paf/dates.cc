#include "paf/dates.h"

namespace korvel {
namespace {

constexpr int kLastYear = 1991;

constexpr const char* kMonthText[] = {"",     " Jan", " Feb", " Mar", " Apr", " May", " Jun",
                                      " Jul", " Aug", " Sep", " Oct", " Nov", " Dec"};
constexpr int kMonths = sizeof kMonthText / sizeof kMonthText[0];

constexpr const char* kQualifierText[] = {" Bef ", " Abt ", "", " Aft "};

}  // namespace

std::string formatPafDate(const uint8_t* bytes) {
  const int year = bytes[0] * 16 + bytes[1] / 16;
  if (year == 0 || year > kLastYear) return {};
  const int month = (bytes[1] & 15) * 2 + (bytes[2] & 128) / 128;
  const int day = (bytes[2] & 124) / 4;
  const int qualifier = bytes[2] & 3;
  const int offset = bytes[3];

  std::string text = kQualifierText[qualifier];
  if (day > 0) text += " " + std::to_string(day);
  // Months 13 to 31 fit in the field but have no name: they show nothing.
  if (month < kMonths) text += kMonthText[month];
  text += " " + std::to_string(year);
  if (offset > 0) text += "/" + std::to_string(year + offset);
  return text;
}

}  // namespace korvel
