// The ancestors that a drawn chart shows, by Ahnentafel number (base 1,
// father of n 2n, mother 2n + 1), with the texts their boxes hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvel::drawing {

// One person's texts, as the text charts show them.
struct ChartPerson {
  long rin = 0;
  std::string name;        // "HARROW, Thomas Edward"
  std::string birthDate;   // "14 MAR 1921", or empty
  std::string birthPlace;  // "Canterbury, Kent, England", or empty
  std::string deathDate;
  std::string deathPlace;
};

// The person's birth or death as one line ("b: 14 MAR 1921 Canterbury,
// Kent"), or empty when neither date nor place is known.
std::string eventLine(std::string_view mark, const std::string& date, const std::string& place);

// A person's parents, as keys of the source (negative: unknown).
struct Parents {
  long father = -1;
  long mother = -1;
};

class Ancestry {
 public:
  // Number of generations the chart holds (1: the base person alone).
  int generations() const { return generations_; }
  // Highest Ahnentafel number of the chart, 2^generations - 1.
  uint64_t lastNumber() const { return slots_.size() - 1; }
  // The person at number n, or nullptr when that ancestor is unknown.
  const ChartPerson* at(uint64_t n) const {
    return n < slots_.size() && slots_[n] >= 0 ? &people_[slots_[n]] : nullptr;
  }
  // The number where the person at n stands first (n itself when n is the
  // first appearance, or unknown).
  uint64_t firstNumber(uint64_t n) const { return n < first_.size() ? first_[n] : n; }
  // True when an ancestor of n (within the chart) is known.
  bool hasKnownParent(uint64_t n) const {
    return at(2 * n) != nullptr || at(2 * n + 1) != nullptr;
  }
  size_t knownCount() const { return known_; }
  size_t distinctCount() const { return people_.size(); }

  friend Ancestry collectAncestry(long, int, const std::function<Parents(long)>&,
                                  const std::function<ChartPerson(long)>&);

 private:
  int generations_ = 0;
  std::vector<int32_t> slots_;   // [n]: index into people_, -1 unknown; [0] unused
  std::vector<uint64_t> first_;  // [n]: number of the first appearance
  std::vector<ChartPerson> people_;
  size_t known_ = 0;
};

// The ancestors of `base` over `generations` generations (1 to 20), walking
// parents in memory: `parentsOf(key)` gives a person's parents,
// `personOf(key)` the person's texts (asked once per distinct person).
// Numbers are visited in increasing order, so the first appearance of a
// person who stands more than once is the lowest of its numbers.
Ancestry collectAncestry(long base, int generations,
                         const std::function<Parents(long)>& parentsOf,
                         const std::function<ChartPerson(long)>& personOf);

}  // namespace korvel::drawing
