#include "gedcom/gedcom_dates.h"

#include <array>
#include <string>

namespace korvel::gedcom {
namespace {

constexpr int kMaxYear = 4095;
constexpr int kMaxDualOffset = 255;

constexpr std::string_view kPhraseQualifiers[] = {"BEF", "ABT", "", "AFT"};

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

// The words of a date in capitals, up to a phrase in brackets (which runs
// to the end of the value).  Dates are short: a value of more words than a
// date has is no date.
struct DateWords {
  static constexpr size_t kMost = 8;
  std::string upper;  // the value in capitals; the words are views into it
  std::array<std::string_view, kMost> words;
  size_t count = 0;
  bool phrase = false;  // a "(" word came after them
  bool tooMany = false;

  explicit DateWords(std::string_view value) : upper(value) {
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    const std::string_view text = upper;
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && isBlank(text[i])) ++i;
      if (i == text.size()) break;
      if (text[i] == '(') {
        phrase = true;
        break;
      }
      const size_t start = i;
      while (i < text.size() && !isBlank(text[i])) ++i;
      if (count == kMost) {
        tooMany = true;
        break;
      }
      words[count++] = text.substr(start, i - start);
    }
  }
  DateWords(const DateWords&) = delete;  // the words are views into `upper`
  DateWords& operator=(const DateWords&) = delete;
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
};

int qualifierOf(std::string_view word) {
  if (!word.empty() && word.back() == '.') word.remove_suffix(1);
  if (word == "ABT" || word == "ABOUT" || word == "EST" || word == "CAL" || word == "CIRCA" ||
      word == "CA" || word == "C") {
    return kQualifierAbout;
  }
  if (word == "BEF" || word == "BEFORE") return kQualifierBefore;
  if (word == "AFT" || word == "AFTER") return kQualifierAfter;
  return -1;
}

// The date phrase that the export writes for a stored dual year more than
// one year on, which GEDCOM's own dual year cannot hold:
// "(" [Bef |Abt |Aft ] [DAY ] [Mon ] YEAR/SECOND ")", the second year in
// full, e.g. "(Abt 1056/1060)", "(12 Mar 1647/1716)".  The stored date
// again, or false for any other phrase.
bool readDualYearPhrase(std::string_view value, PafDateBytes& bytes) {
  while (!value.empty() && DateWords::isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && DateWords::isBlank(value.back())) value.remove_suffix(1);
  if (value.size() < 3 || value.front() != '(' || value.back() != ')') return false;
  const DateWords date(value.substr(1, value.size() - 2));
  if (date.phrase || date.tooMany || date.count == 0) return false;
  size_t at = 0;
  int qualifier = kQualifierNone;
  for (int q : {kQualifierBefore, kQualifierAbout, kQualifierAfter}) {
    if (date.words[0] == kPhraseQualifiers[q]) {
      qualifier = q;
      at = 1;
    }
  }
  const size_t count = date.count - at;
  if (count < 1 || count > 3) return false;
  int day = 0;
  int month = 0;
  if (count >= 2) {
    const std::string_view before = date.words[date.count - 2];
    month = monthOf(before);
    if (month == 0) {
      // A stored day without a month is written so too.
      if (count == 3) return false;
      day = numberOf(before, 2);
    } else if (count == 3) {
      day = numberOf(date.words[at], 2);
    }
    if (day < 0 || day > 31 || (month == 0 && day == 0)) return false;
  }
  const std::string_view years = date.words[date.count - 1];
  const size_t slash = years.find('/');
  if (slash == std::string_view::npos) return false;
  const int year = numberOf(years.substr(0, slash), 4);
  const int second = numberOf(years.substr(slash + 1), 4);
  if (year < 1 || year > kMaxYear || second <= year || second - year > kMaxDualOffset) {
    return false;
  }
  bytes = packPafDate(year, month, day, qualifier, second - year);
  return true;
}

}  // namespace

ConvertedDate convertGedcomDate(std::string_view value) {
  if (PafDateBytes bytes; readDualYearPhrase(value, bytes)) return {bytes, DateLoss::kNone};
  const DateWords date(value);
  const auto& words = date.words;
  const size_t wordCount = date.count;
  if (wordCount == 0) return date.phrase ? ConvertedDate{{}, DateLoss::kText} : ConvertedDate{};
  if (date.tooMany) return {{}, DateLoss::kText};
  size_t at = 0;
  DateLoss keptLoss = DateLoss::kNone;

  // A calendar escape: "@#DJULIAN@", "@#DFRENCH R@" (which holds a blank).
  if (words[0].substr(0, 3) == "@#D") {
    std::string calendar(words[0]);
    while (calendar.size() < 4 || calendar.back() != '@') {
      if (++at >= wordCount) return {{}, DateLoss::kText};
      calendar += " ";
      calendar += words[at];
    }
    ++at;
    if (calendar == "@#DJULIAN@") {
      keptLoss = DateLoss::kJulian;
    } else if (calendar != "@#DGREGORIAN@") {
      return {{}, DateLoss::kCalendar};
    }
  }
  if (at >= wordCount) return {{}, DateLoss::kText};

  const std::string_view lead = words[at];
  if (lead == "BET" || lead == "FROM" || lead == "TO" || lead == "BETWEEN") {
    return {{}, DateLoss::kRange};
  }
  for (size_t w = at; w < wordCount; ++w) {
    if (words[w].find("B.C") != std::string_view::npos || words[w] == "BC") {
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
  const size_t end = wordCount;
  const size_t count = end - at;
  if (count < 1 || count > 3) return {{}, DateLoss::kText};
  if (lead != "INT" && date.phrase) return {{}, DateLoss::kText};

  std::string_view yearWord = words[end - 1];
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
  std::string_view dualWord;
  bool dual = false;
  if (const size_t slash = yearWord.find('/'); slash != std::string_view::npos) {
    dual = true;
    dualWord = yearWord.substr(slash + 1);
    yearWord = yearWord.substr(0, slash);
  }
  if (!allDigits(yearWord)) return {{}, DateLoss::kText};
  if (yearWord.size() > 4 || numberOf(yearWord, 4) > kMaxYear) return {{}, DateLoss::kYearRange};
  const int year = numberOf(yearWord, 4);
  if (year == 0) return {{}, DateLoss::kYearRange};
  if (dual) {
    // A dual year is the next year, in full ("1699/1700") or by its last
    // digits ("1740/41", "1699/00"): the year that began in March beside
    // the one that began in January.  Any other second year ("1647/16",
    // "1056/1060") says something else, such as a doubt between two years:
    // the first year is kept, and the loss counted.
    if (!allDigits(dualWord) || dualWord.size() > 4) return {{}, DateLoss::kText};
    int modulus = 1;
    for (size_t i = 0; i < dualWord.size(); ++i) modulus *= 10;
    if ((year + 1) % modulus == numberOf(dualWord, 4)) {
      dualOffset = 1;
    } else {
      keptLoss = DateLoss::kNotDualYear;
    }
  }
  return {packPafDate(year, month, day, qualifier, dualOffset), keptLoss};
}

}  // namespace korvel::gedcom
