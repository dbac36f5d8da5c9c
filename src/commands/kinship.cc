#include "commands/kinship.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <tuple>

namespace korvel {
namespace {

constexpr int kUnreached = -1;

// The walk up from one person: for every ancestor reached, the generations
// up to it and the child through which it was first reached (0 for the
// person itself).
struct Walk {
  std::vector<int> generations;
  std::vector<uint32_t> child;
};

uint32_t validRin(const ParentTable& parents, uint32_t rin) {
  return rin > 0 && rin < parents.size() ? rin : 0;
}

// Breadth first up from `start`, each person visited once, at the lowest
// number of generations.  With `stopAt`, a person for whom it is true is
// reached but not gone past (the start too).
template <typename Stop>
Walk walkUp(const ParentTable& parents, uint32_t start, Stop stopAt) {
  Walk walk;
  walk.generations.assign(parents.size(), kUnreached);
  walk.child.assign(parents.size(), 0);
  std::deque<uint32_t> queue;
  walk.generations[start] = 0;
  queue.push_back(start);
  while (!queue.empty()) {
    const uint32_t person = queue.front();
    queue.pop_front();
    if (stopAt(person)) continue;
    for (uint32_t parent : {parents[person].father, parents[person].mother}) {
      parent = validRin(parents, parent);
      if (parent == 0 || walk.generations[parent] != kUnreached) continue;
      walk.generations[parent] = walk.generations[person] + 1;
      walk.child[parent] = person;
      queue.push_back(parent);
    }
  }
  return walk;
}

// The line from `ancestor` down to the walk's start, along the children
// through which the walk reached each person first.
std::vector<uint32_t> lineDown(const Walk& walk, uint32_t ancestor) {
  std::vector<uint32_t> line{ancestor};
  for (uint32_t person = ancestor; walk.generations[person] > 0;) {
    person = walk.child[person];
    line.push_back(person);
  }
  return line;
}

// One nearest common ancestor before the couples are formed.
struct Found {
  uint32_t rin = 0;
  int generations1 = 0;
  int generations2 = 0;
  uint32_t child1 = 0;  // the child through which each line reaches it
  uint32_t child2 = 0;
  const Walk* walk1 = nullptr;  // the walks whose lines are counted
  const Walk* walk2 = nullptr;
};

bool sameParents(const ParentTable& parents, uint32_t childA, uint32_t childB) {
  return childA != 0 && childB != 0 && parents[childA].father == parents[childB].father &&
         parents[childA].mother == parents[childB].mother;
}

// Whether `b` is the partner of `a` on both lines: both reached at the same
// generations through children of the couple a and b (father and mother).
bool formCouple(const ParentTable& parents, const Found& a, const Found& b) {
  if (a.generations1 != b.generations1 || a.generations2 != b.generations2) return false;
  if (a.generations1 == 0 || a.generations2 == 0) return false;
  if (!sameParents(parents, a.child1, b.child1) || !sameParents(parents, a.child2, b.child2)) {
    return false;
  }
  const ParentLinks& couple = parents[a.child1];
  return couple.father == a.rin && couple.mother == b.rin;
}

std::string ordinalNumber(int n) {
  const int lastTwo = n % 100;
  const int last = n % 10;
  const char* suffix = "th";
  if (lastTwo < 11 || lastTwo > 13) {
    if (last == 1) suffix = "st";
    if (last == 2) suffix = "nd";
    if (last == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string ordinalWord(int n) {
  static const char* const kWords[] = {"first", "second", "third",   "fourth", "fifth",
                                       "sixth", "seventh", "eighth", "ninth",  "tenth"};
  if (n >= 1 && n <= 10) return kWords[n - 1];
  return ordinalNumber(n);
}

// "", "great-", "2nd great-", ... for `level` 0, 1, 2 ...
std::string greats(int level) {
  if (level <= 0) return "";
  if (level == 1) return "great-";
  return ordinalNumber(level) + " great-";
}

// The word of a sex: male, female, or neither.
const char* bySex(uint8_t sex, const char* male, const char* female, const char* neither) {
  if (sex == 'M') return male;
  if (sex == 'F') return female;
  return neither;
}

}  // namespace

std::vector<CommonAncestry> nearestCommonAncestors(const ParentTable& parents, uint32_t person1,
                                                   uint32_t person2) {
  std::vector<CommonAncestry> result;
  person1 = validRin(parents, person1);
  person2 = validRin(parents, person2);
  if (person1 == 0 || person2 == 0 || person1 == person2) return result;

  auto never = [](uint32_t) { return false; };
  const Walk all1 = walkUp(parents, person1, never);
  const Walk all2 = walkUp(parents, person2, never);
  auto common = [&](uint32_t rin) {
    return all1.generations[rin] != kUnreached && all2.generations[rin] != kUnreached;
  };
  // The lines up that stop at the first common ancestor they meet.
  const Walk near1 = walkUp(parents, person1, common);
  const Walk near2 = walkUp(parents, person2, common);

  std::vector<Found> found;
  for (uint32_t rin = 1; rin < parents.size(); ++rin) {
    if (!common(rin)) continue;
    const bool from2 = near2.generations[rin] != kUnreached;
    const bool from1 = near1.generations[rin] != kUnreached;
    if (!from1 && !from2) continue;
    Found f;
    f.rin = rin;
    // Either the second person's line meets no other common ancestor (the
    // first person's line is then its shortest), or the other way round.
    const int sumA = from2 ? all1.generations[rin] + near2.generations[rin] : 0;
    const int sumB = from1 ? near1.generations[rin] + all2.generations[rin] : 0;
    if (from2 && (!from1 || sumA <= sumB)) {
      f.generations1 = all1.generations[rin];
      f.generations2 = near2.generations[rin];
      f.child1 = all1.child[rin];
      f.child2 = near2.child[rin];
      f.walk1 = &all1;
      f.walk2 = &near2;
    } else {
      f.generations1 = near1.generations[rin];
      f.generations2 = all2.generations[rin];
      f.child1 = near1.child[rin];
      f.child2 = all2.child[rin];
      f.walk1 = &near1;
      f.walk2 = &all2;
    }
    found.push_back(f);
  }

  // Couples: each father with the mother of the child on his lines.
  std::vector<int> indexOf(parents.size(), -1);
  for (size_t i = 0; i < found.size(); ++i) indexOf[found[i].rin] = static_cast<int>(i);
  std::vector<int> partnerOf(found.size(), -1);
  std::vector<bool> isFather(found.size(), false);
  for (size_t i = 0; i < found.size(); ++i) {
    const Found& a = found[i];
    if (a.child1 == 0 || parents[a.child1].father != a.rin) continue;
    const uint32_t mother = validRin(parents, parents[a.child1].mother);
    const int j = mother == 0 ? -1 : indexOf[mother];
    if (j >= 0 && j != static_cast<int>(i) && partnerOf[j] < 0 && formCouple(parents, a, found[j])) {
      partnerOf[i] = j;
      partnerOf[j] = static_cast<int>(i);
      isFather[i] = true;
    }
  }
  for (size_t i = 0; i < found.size(); ++i) {
    const int j = partnerOf[i];
    if (j >= 0 && !isFather[i]) continue;  // listed with her husband
    CommonAncestry ancestry;
    ancestry.generations1 = found[i].generations1;
    ancestry.generations2 = found[i].generations2;
    ancestry.ancestors.push_back(found[i].rin);
    if (j >= 0) ancestry.ancestors.push_back(found[j].rin);
    ancestry.line1 = lineDown(*found[i].walk1, found[i].rin);
    ancestry.line2 = lineDown(*found[i].walk2, found[i].rin);
    result.push_back(std::move(ancestry));
  }
  // A single ancestor of two lines that come down through two couples:
  // half relatives.  Lines through one couple whose other partner is not
  // known are full relatives.
  for (CommonAncestry& ancestry : result) {
    if (ancestry.ancestors.size() != 1) continue;
    const Found& a = found[indexOf[ancestry.ancestors[0]]];
    ancestry.half = a.generations1 > 0 && a.generations2 > 0 &&
                    !sameParents(parents, a.child1, a.child2);
  }
  std::sort(result.begin(), result.end(), [](const CommonAncestry& x, const CommonAncestry& y) {
    return std::make_tuple(x.generations1 + x.generations2, x.generations1, x.ancestors) <
           std::make_tuple(y.generations1 + y.generations2, y.generations1, y.ancestors);
  });
  return result;
}

std::string relationshipTerm(const CommonAncestry& ancestry, uint8_t sex1) {
  const int up1 = ancestry.generations1;
  const int up2 = ancestry.generations2;
  if (up1 == 0 && up2 == 0) return "same person";
  if (up1 == 0) {
    // The first person is the ancestor of the second.
    if (up2 == 1) return bySex(sex1, "father", "mother", "parent");
    return greats(up2 - 2) + bySex(sex1, "grandfather", "grandmother", "grandparent");
  }
  if (up2 == 0) {
    if (up1 == 1) return bySex(sex1, "son", "daughter", "child");
    return greats(up1 - 2) + bySex(sex1, "grandson", "granddaughter", "grandchild");
  }
  const std::string half = ancestry.half ? "half-" : "";
  const std::string halfApart = ancestry.half ? "half " : "";
  if (up1 == 1 && up2 == 1) return half + bySex(sex1, "brother", "sister", "sibling");
  if (up1 == 1) {
    // A sibling of an ancestor of the second person.
    const std::string level = greats(up2 - 2);
    if (sex1 == 'M' || sex1 == 'F') {
      return (level.empty() ? half : halfApart) + level + (sex1 == 'M' ? "uncle" : "aunt");
    }
    if (up2 == 2) return "parent's " + half + "sibling";
    return greats(up2 - 3) + "grandparent's " + half + "sibling";
  }
  if (up2 == 1) {
    // A descendant of a sibling of the second person.
    const std::string level = greats(up1 - 2);
    if (sex1 == 'M' || sex1 == 'F') {
      return (level.empty() ? half : halfApart) + level + (sex1 == 'M' ? "nephew" : "niece");
    }
    if (up1 == 2) return half + "sibling's child";
    return half + "sibling's " + greats(up1 - 3) + "grandchild";
  }
  const int degree = std::min(up1, up2) - 1;
  const int removed = std::abs(up1 - up2);
  std::string term = halfApart + ordinalWord(degree) + " cousin";
  if (removed == 1) term += " once removed";
  if (removed == 2) term += " twice removed";
  if (removed > 2) term += " " + std::to_string(removed) + " times removed";
  return term;
}

}  // namespace korvel
