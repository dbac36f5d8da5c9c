#include "gedcom/gedcom_dates.h"

#include <string>
#include <vector>

namespace korvel::gedcom {
namespace {

constexpr int kMaxYear = 4095;
constexpr int kMaxDualOffset = 255;

constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// 1 to 12, or 0 when `word` is no month name.
int monthOf(std::string_view word) {
  for (int m = 0; m < 12; ++m) {
    if (word == kMonths[m]) return m + 1;
  }
  return 0;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number of at most `maxDigits` digits, or -1.
int numberOf(std::string_view s, size_t maxDigits) {
  if (!allDigits(s) || s.size() > maxDigits) return -1;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

std::vector<std::string> upperWords(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A qualifier word, with or without a full stop ("ABT", "Abt.", "ABOUT"), or
// -1.
int qualifierOf(std::string word) {
  if (!word.empty() && word.back() == '.') word.pop_back();
  if (word == "ABT" || word == "ABOUT" || word == "EST" || word == "CAL" || word == "CIRCA" ||
      word == "CA" || word == "C") {
    return kQualifierAbout;
  }
  if (word == "BEF" || word == "BEFORE") return kQualifierBefore;
  if (word == "AFT" || word == "AFTER") return kQualifierAfter;
  return -1;
}

}  // namespace

PafDateBytes packPafDate(int year, int month, int day, int qualifier, int dualOffset) {
  const auto y = static_cast<unsigned>(year) & 0xFFF;
  const auto m = static_cast<unsigned>(month) & 0x1F;
  const auto d = static_cast<unsigned>(day) & 0x1F;
  const auto q = static_cast<unsigned>(qualifier) & 0x3;
  return {static_cast<uint8_t>(y >> 4), static_cast<uint8_t>(((y & 0xF) << 4) | (m >> 1)),
          static_cast<uint8_t>(((m & 1) << 7) | (d << 2) | q),
          static_cast<uint8_t>(static_cast<unsigned>(dualOffset) & 0xFF)};
}

ConvertedDate convertGedcomDate(std::string_view value) {
  std::vector<std::string> words = upperWords(value);
  if (words.empty()) return {};
  size_t at = 0;
  DateLoss keptLoss = DateLoss::kNone;

  // A calendar escape: "@#DJULIAN@", "@#DFRENCH R@" (which holds a blank).
  if (words[0].rfind("@#D", 0) == 0) {
    std::string calendar = words[0];
    while (calendar.size() < 4 || calendar.back() != '@') {
      if (++at >= words.size()) return {{}, DateLoss::kText};
      calendar += " " + words[at];
    }
    ++at;
    if (calendar == "@#DJULIAN@") {
      keptLoss = DateLoss::kJulian;
    } else if (calendar != "@#DGREGORIAN@") {
      return {{}, DateLoss::kCalendar};
    }
  }
  if (at >= words.size()) return {{}, DateLoss::kText};

  const std::string& lead = words[at];
  if (lead == "BET" || lead == "FROM" || lead == "TO" || lead == "BETWEEN") {
    return {{}, DateLoss::kRange};
  }
  if (lead.front() == '(') return {{}, DateLoss::kText};

  for (size_t w = at; w < words.size() && words[w].front() != '('; ++w) {
    if (words[w].find("B.C") != std::string::npos || words[w] == "BC") {
      return {{}, DateLoss::kYearRange};
    }
  }

  int qualifier = kQualifierNone;
  if (lead == "INT") {
    ++at;
  } else if (const int q = qualifierOf(lead); q >= 0) {
    qualifier = q;
    ++at;
  }

  // The date itself: [[DAY] MONTH] YEAR[/YY]; after it only the phrase of an
  // interpreted date.
  size_t end = at;
  while (end < words.size() && words[end].front() != '(') ++end;
  const size_t count = end - at;
  if (count < 1 || count > 3) return {{}, DateLoss::kText};
  if (lead != "INT" && end != words.size()) return {{}, DateLoss::kText};

  std::string yearWord = words[end - 1];
  int month = 0;
  int day = 0;
  if (count >= 2) {
    month = monthOf(words[end - 2]);
    if (month == 0) return {{}, DateLoss::kText};
  }
  if (count == 3) {
    day = numberOf(words[at], 2);
    if (day < 1 || day > 31) return {{}, DateLoss::kText};
  }

  int dualOffset = 0;
  std::string dualWord;
  bool dual = false;
  if (const size_t slash = yearWord.find('/'); slash != std::string::npos) {
    dual = true;
    dualWord = yearWord.substr(slash + 1);
    yearWord.resize(slash);
  }
  if (!allDigits(yearWord)) return {{}, DateLoss::kText};
  if (yearWord.size() > 4 || numberOf(yearWord, 4) > kMaxYear) return {{}, DateLoss::kYearRange};
  const int year = numberOf(yearWord, 4);
  if (year == 0) return {{}, DateLoss::kYearRange};
  if (dual) {
    // The later year in full ("1740/1741") or its last two digits
    // ("1740/41"; "1699/00" is 1700).
    const int second = numberOf(dualWord, 4);
    if (second < 0 || (dualWord.size() != 2 && dualWord.size() != 4)) return {{}, DateLoss::kText};
    int full = second;
    if (dualWord.size() == 2) {
      full = year - year % 100 + second;
      if (full <= year) full += 100;
    }
    dualOffset = full - year;
    if (dualOffset < 1 || dualOffset > kMaxDualOffset) return {{}, DateLoss::kText};
    if (full > kMaxYear + kMaxDualOffset) return {{}, DateLoss::kYearRange};
  }
  return {packPafDate(year, month, day, qualifier, dualOffset), keptLoss};
}

}  // namespace korvel::gedcom
