// Families in memory for the drawing tests, and a measure of fixed-width
// characters.
#pragma once

#include <map>
#include <string>

#include "drawing/ancestry.h"
#include "drawing/measure.h"

namespace korvel::test {

// Every character (not byte) as wide as six tenths of the size, a bold one
// seven tenths.
class FixedMeasure : public drawing::TextMeasure {
 public:
  double width(std::string_view text, const drawing::TextStyle& style) override {
    size_t chars = 0;
    for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return static_cast<double>(chars) * style.size * (style.bold ? 0.7 : 0.6);
  }
  double ascent(const drawing::TextStyle& style) override { return 0.8 * style.size; }
  double descent(const drawing::TextStyle& style) override { return 0.25 * style.size; }
};

// A family by key: each person's texts and parents.
struct Family {
  struct Member {
    drawing::ChartPerson person;
    drawing::Parents parents;
  };
  std::map<long, Member> members;

  void add(long key, std::string name, long father = -1, long mother = -1) {
    Member m;
    m.person.rin = key;
    m.person.name = std::move(name);
    m.person.birthDate = "12 MAR 1840";
    m.person.birthPlace = "Canterbury, Kent, England";
    m.person.deathDate = "ABT 1901";
    m.parents = {father, mother};
    members[key] = std::move(m);
  }

  drawing::Ancestry ancestry(long base, int generations) const {
    return drawing::collectAncestry(
        base, generations,
        [&](long k) {
          auto it = members.find(k);
          return it == members.end() ? drawing::Parents{} : it->second.parents;
        },
        [&](long k) { return members.at(k).person; });
  }
};

// Everyone known for `generations` generations: the person at Ahnentafel
// number n has key n and the name "SURNAME<n>, Given<n>".
inline Family fullFamily(int generations) {
  Family f;
  const long end = 1L << generations;
  for (long n = 1; n < end; ++n) {
    const bool parents = 2 * n < end;
    f.add(n, "SURNAME" + std::to_string(n) + ", Given" + std::to_string(n), parents ? 2 * n : -1,
          parents ? 2 * n + 1 : -1);
  }
  return f;
}

}  // namespace korvel::test
