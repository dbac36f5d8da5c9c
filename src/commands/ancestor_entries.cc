#include "commands/ancestor_entries.h"

#include "commands/source.h"

namespace korvel::commands {
namespace {

// The most generations an index holds: its numbers stay below 2^53.
constexpr int kMostGenerations = 53;

}  // namespace

AncestorEntries::Parents AncestorEntries::parentsOf(const Source& source) {
  Parents parents(65536);
  for (size_t rin = 1; rin < parents.size(); ++rin) {
    const uint16_t marriage = source.individual(static_cast<double>(rin)).parentsMarriage();
    if (marriage == 0) continue;
    const MarriageRecord record = source.marriage(marriage);
    parents[rin] = {record.husbandRin(), record.wifeRin()};
  }
  return parents;
}

AncestorEntries::AncestorEntries(const Parents& parents, uint16_t baseRin, int generations)
    : parents_(parents), baseRin_(baseRin),
      generations_(generations < 1 ? 1 : generations > kMostGenerations ? kMostGenerations
                                                                         : generations) {}

bool AncestorEntries::startGeneration() {
  // A generation without an entry ends the index: none can follow.
  if (generation_ > 0 && !made_) return false;
  if (generation_ >= generations_) return false;
  // A base of RIN 0 has no parents read for it.
  if (generation_ >= 1 && baseRin_ == 0) return false;
  ++generation_;
  made_ = false;
  path_.clear();
  path_.push_back(Step{1, baseRin_, 1, 0});
  return true;
}

bool AncestorEntries::next(IndexEntry& entry) {
  for (;;) {
    if (path_.empty() && !startGeneration()) return false;
    Step& top = path_.back();
    if (top.depth == generation_) {
      // An entry of this generation: made, and the walk goes back down.
      entry = IndexEntry{top.number, static_cast<float>(top.rin)};
      made_ = true;
      path_.pop_back();
      return true;
    }
    if (top.tried == 2) {
      path_.pop_back();
      continue;
    }
    const auto [father, mother] = parents_[top.rin];
    const bool fatherNext = top.tried == 0;
    ++top.tried;
    const uint16_t parent = fatherNext ? father : mother;
    if (parent == 0) continue;
    const double number = top.number * 2 + (fatherNext ? 0 : 1);
    const int depth = top.depth + 1;
    path_.push_back(Step{number, parent, depth, 0});
  }
}

}  // namespace korvel::commands
