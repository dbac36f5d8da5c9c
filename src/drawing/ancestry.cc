/*
 * Fills the chart's numbered slots in one ascending pass. A person's parents have higher numbers
 * than the person, so their keys are set before the loop reaches them.
 */
#include "drawing/ancestry.h"

#include <unordered_map>

namespace korvel::drawing {

std::string eventLine(std::string_view mark, const std::string& date, const std::string& place) {
  if (date.empty() && place.empty()) return {};
  std::string line(mark);
  if (!date.empty()) {
    line += ' ';
    line += date;
  }
  if (!place.empty()) {
    line += ' ';
    line += place;
  }
  return line;
}

Ancestry collectAncestry(long base, int generations,
                         const std::function<Parents(long)>& parentsOf,
                         const std::function<ChartPerson(long)>& personOf) {
  Ancestry a;
  // The limit bounds the arrays, which double with each generation: 20 means 2^20 entries.
  a.generations_ = generations < 1 ? 1 : generations > 20 ? 20 : generations;
  const uint64_t end = uint64_t{1} << a.generations_;
  a.slots_.assign(end, -1);
  a.first_.resize(end);
  std::vector<long> keys(end, -1);
  std::unordered_map<long, std::pair<int32_t, uint64_t>> seen;  // key -> person, first number
  keys[1] = base;
  for (uint64_t n = 1; n < end; ++n) {
    a.first_[n] = n;
    const long key = keys[n];
    if (key < 0) continue;
    // The index is the size before the push, so it fits the person added next; a repeated key
    // keeps its first index and number.
    auto [it, added] = seen.try_emplace(key, static_cast<int32_t>(a.people_.size()), n);
    if (added) a.people_.push_back(personOf(key));
    a.slots_[n] = it->second.first;
    a.first_[n] = it->second.second;
    ++a.known_;
    // The last generation's parents would fall outside the arrays and are not asked for.
    if (2 * n < end) {
      const Parents parents = parentsOf(key);
      keys[2 * n] = parents.father;
      keys[2 * n + 1] = parents.mother;
    }
  }
  return a;
}

}  // namespace korvel::drawing
