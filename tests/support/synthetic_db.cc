#include "support/synthetic_db.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <set>

namespace korvel::test {
namespace {

// SplitMix64: small, fast, and the same everywhere (the standard library's
// distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<size_t>(below(static_cast<int>(from.size())))];
  }

 private:
  uint64_t state_;
};

constexpr uint64_t kSeed = 0x4B4F5256454C;  // fixed, so every run builds the same files

constexpr std::array<const char*, 26> kOnsets = {"B",  "Br", "C", "Ch", "D", "Dr", "F",  "G", "Gr",
                                                 "H",  "J",  "K", "L",  "M", "N",  "P",  "R", "S",
                                                 "Sh", "St", "T", "Th", "V", "W",  "Wh", "Y"};
constexpr std::array<const char*, 9> kVowels = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "y"};
constexpr std::array<const char*, 19> kCodas = {"b",  "ck", "d",  "ff", "g",  "ll", "m",
                                                "n",  "nd", "ng", "r",  "rd", "rn", "s",
                                                "ss", "t",  "th", "tt", "x"};
constexpr std::array<const char*, 14> kSurnameEnds = {"",     "son",   "er",    "ley",  "ton",
                                                      "well", "wood",  "field", "by",   "ham",
                                                      "ford", "worth", "more",  "ridge"};
constexpr std::array<const char*, 8> kMaleEnds = {"",    "an",  "ert",  "ald",
                                                  "ric", "win", "mund", "on"};
constexpr std::array<const char*, 8> kFemaleEnds = {"a",    "ia", "elle", "ine",
                                                    "ette", "y",  "ora",  "anne"};
constexpr std::array<const char*, 8> kTownEnds = {"ton",  "by",   "ham",   "ford",
                                                  "wick", "bury", "stead", "mouth"};
const std::vector<std::string> kCountries = {"England", "Scotland", "Wales",  "Ireland",
                                             "France",  "Germany",  "Sweden", "Spain"};

constexpr const char* kRareGiven = "Zebedee";  // no generated name begins with Z

template <size_t N>
const char* pickFrom(Rng& rng, const std::array<const char*, N>& from) {
  return from[static_cast<size_t>(rng.below(static_cast<int>(N)))];
}

// `count` distinct made-up words, each a syllable and one of `ends`.
template <size_t N>
std::vector<std::string> wordPool(Rng& rng, int count, const std::array<const char*, N>& ends,
                                  const char* suffix = "") {
  std::vector<std::string> pool;
  std::set<std::string> seen;
  while (static_cast<int>(pool.size()) < count) {
    std::string word = std::string(pickFrom(rng, kOnsets)) + pickFrom(rng, kVowels) +
                       pickFrom(rng, kCodas) + pickFrom(rng, ends) + suffix;
    if (seen.insert(word).second) pool.push_back(word);
  }
  return pool;
}

struct Pools {
  explicit Pools(Rng& rng)
      : surnames(wordPool(rng, 3000, kSurnameEnds)),
        male(wordPool(rng, 300, kMaleEnds)),
        female(wordPool(rng, 300, kFemaleEnds)),
        towns(wordPool(rng, 2000, kTownEnds)),
        counties(wordPool(rng, 40, std::array<const char*, 1>{""}, "shire")) {}
  std::vector<std::string> surnames, male, female, towns, counties;
};

// A date near `year` in one of the forms people record: mostly day, month
// and year, some with a qualifier, month only, year only, a dual year in
// the first months before 1752, or no date at all.
DateBytes randomDate(Rng& rng, int year) {
  const int form = rng.below(100);
  if (form < 5) return kNoDate;
  year = std::clamp(year, 1, 1991);
  Qualifier qualifier = Qualifier::kNone;
  if (form < 20) {
    constexpr Qualifier kQualifiers[] = {Qualifier::kBefore, Qualifier::kAbout, Qualifier::kAfter};
    qualifier = kQualifiers[rng.below(3)];
  }
  const int shape = rng.below(10);
  const int month = shape >= 1 ? 1 + rng.below(12) : 0;
  const int day = shape >= 3 ? 1 + rng.below(28) : 0;
  const int offset = year < 1752 && month >= 1 && month <= 3 && rng.below(2) == 0 ? 1 : 0;
  return date(year, month, day, qualifier, offset);
}

// One to three pieces, sometimes with the first or the middle one missing.
Place randomPlace(Rng& rng, const Pools& pools) {
  const std::string& town = rng.pick(pools.towns);
  const std::string& county = rng.pick(pools.counties);
  const std::string& country = rng.pick(kCountries);
  switch (rng.below(20)) {
    case 0:
      return {};
    case 1:
      return {"", county, country};
    case 2:
      return {town, "", country};
    case 3:
      return {town};
    case 4:
      return {"", "", country};
    default:
      return {town, county, country};
  }
}

// What the generators decide about one individual before it is laid out.
struct Plan {
  char sex = 'M';
  std::string surname;
  int birthYear = 1900;
  std::string given1;  // empty: chosen at random by sex
};

// Adds the planned individuals in RIN order, with given names, dates and
// places.
void addPeople(PafBuilder& db, Rng& rng, const Pools& pools, const std::vector<Plan>& plans) {
  for (const Plan& plan : plans) {
    const auto& givens = plan.sex == 'M' ? pools.male : pools.female;
    const std::string given1 = plan.given1.empty() ? rng.pick(givens) : plan.given1;
    const std::string given2 = rng.below(2) == 0 ? rng.pick(givens) : "";
    PersonRef person = db.person(plan.surname, given1, given2, plan.sex);
    person.born(randomDate(rng, plan.birthYear), randomPlace(rng, pools));
    if (rng.below(5) != 0) {
      person.died(randomDate(rng, plan.birthYear + 40 + rng.below(45)), randomPlace(rng, pools));
    }
  }
}

void marry(PafBuilder& db, Rng& rng, const Pools& pools, int husband, int wife, int year) {
  db.marriage(husband, wife).on(randomDate(rng, year)).at(randomPlace(rng, pools));
}

// --- wide --------------------------------------------------------------------

constexpr int kWideGenerations = 16;  // 2^16 - 1 = 65535 individuals

SyntheticDatabase makeWide() {
  Rng rng(kSeed);
  Pools pools(rng);
  constexpr int kLast = PafBuilder::kMaxRecords;
  std::vector<Plan> plans(kLast + 1);  // [n] is RIN n
  for (int n = kLast; n >= 1; --n) {
    Plan& plan = plans[static_cast<size_t>(n)];
    plan.sex = n == 1 || n % 2 == 0 ? 'M' : 'F';
    // A man's children carry his surname; the last generation has its own.
    plan.surname =
        2 * n <= kLast ? plans[static_cast<size_t>(2 * n)].surname : rng.pick(pools.surnames);
    const int generation = std::bit_width(static_cast<unsigned>(n));
    plan.birthYear = 1921 - 28 * (generation - 1) + rng.below(11) - 5;
  }
  plans[kLast].given1 = kRareGiven;
  plans.erase(plans.begin());

  SyntheticDatabase out;
  addPeople(out.builder, rng, pools, plans);
  for (int m = 1; 2 * m + 1 <= kLast; ++m) {
    marry(out.builder, rng, pools, 2 * m, 2 * m + 1,
          plans[static_cast<size_t>(m - 1)].birthYear - 2);
    out.builder.parents(m, m);
  }
  for (int g = 1; g <= kWideGenerations; ++g) {
    out.entriesPerGeneration.push_back(int64_t{1} << (g - 1));
  }
  out.deepestAncestor = 1 << (kWideGenerations - 1);
  out.rareSurname = plans.back().surname;
  out.rareGiven = kRareGiven;
  out.rareRin = kLast;
  return out;
}

// --- deep --------------------------------------------------------------------

constexpr int kDeepGenerations = 53;
constexpr int kCouples = 4;  // per generation above the base
// Index entries per generation grow by about this factor: 2 would be a
// pedigree without collapse and without gaps.
constexpr double kDeepGrowth = 1.29;

// Generation 1 is the base (RIN 1) and the base's wife (RIN 2, no parents);
// generation g >= 2 has couples c = 0..3 with the husband at
// 3 + 8 (g - 2) + 2c and the wife after him.  The base couple is MRIN 1,
// couple c of generation g is MRIN 2 + 4 (g - 2) + c.
int deepRin(int generation, int person) {
  return generation == 1 ? 1 + person : 3 + 2 * kCouples * (generation - 2) + person;
}
int deepMrin(int generation, int couple) { return 2 + kCouples * (generation - 2) + couple; }

SyntheticDatabase makeDeep() {
  Rng rng(kSeed + 1);
  Pools pools(rng);
  const int people = deepRin(kDeepGenerations, 2 * kCouples - 1);

  // weight[g][i]: the index entries of person i of generation g, that is the
  // number of lines from the base up to that person.  parents[g][i]: the
  // couple of generation g + 1 that are the parents, or -1.
  std::vector<std::vector<int64_t>> weight(kDeepGenerations + 1);
  std::vector<std::vector<int>> parents(kDeepGenerations + 1);
  weight[1] = {1, 0};
  parents[1] = {-1, -1};
  for (int g = 1; g < kDeepGenerations; ++g) {
    const std::vector<int64_t>& w = weight[g];
    parents[g].assign(w.size(), -1);
    // The individuals that get parents: the set whose lines, doubled, come
    // nearest the planned size of the next generation.
    const auto target = static_cast<int64_t>(std::llround(std::pow(kDeepGrowth, g)));
    uint32_t best = 0;
    int64_t bestGap = INT64_MAX;
    for (uint32_t set = 1; set < (1u << w.size()); ++set) {
      int64_t sum = 0;
      bool reached = true;
      for (size_t i = 0; i < w.size(); ++i) {
        if (set & (1u << i)) {
          sum += w[i];
          reached = reached && w[i] > 0;
        }
      }
      const int64_t gap = std::llabs(2 * sum - target);
      if (reached && gap < bestGap) {
        best = set;
        bestGap = gap;
      }
    }
    // Heaviest first, each to the couple with the fewest lines so far, so
    // the next generation's weights stay even; siblings and cousins end up
    // as husband and wife.
    std::vector<size_t> chosen;
    for (size_t i = 0; i < w.size(); ++i) {
      if (best & (1u << i)) chosen.push_back(i);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) { return w[a] > w[b]; });
    std::array<int64_t, kCouples> lines{};
    for (size_t i : chosen) {
      const int couple =
          static_cast<int>(std::min_element(lines.begin(), lines.end()) - lines.begin());
      lines[static_cast<size_t>(couple)] += w[i];
      parents[g][i] = couple;
    }
    weight[g + 1].clear();
    for (int64_t l : lines) weight[g + 1].insert(weight[g + 1].end(), {l, l});
  }
  parents[kDeepGenerations].assign(2 * kCouples, -1);

  // Surnames from the top down: a man's children carry his.
  std::vector<Plan> plans(static_cast<size_t>(people));
  for (int g = kDeepGenerations; g >= 1; --g) {
    for (size_t i = 0; i < weight[g].size(); ++i) {
      Plan& plan = plans[static_cast<size_t>(deepRin(g, static_cast<int>(i)) - 1)];
      plan.sex = i % 2 == 0 ? 'M' : 'F';
      const int couple = parents[g][i];
      plan.surname = couple >= 0
                         ? plans[static_cast<size_t>(deepRin(g + 1, 2 * couple) - 1)].surname
                         : rng.pick(pools.surnames);
      plan.birthYear = 1921 - 30 * (g - 1) + rng.below(9) - 4;
    }
  }
  plans.back().given1 = kRareGiven;

  SyntheticDatabase out;
  addPeople(out.builder, rng, pools, plans);
  marry(out.builder, rng, pools, 1, 2, 1946);
  for (int g = 2; g <= kDeepGenerations; ++g) {
    for (int c = 0; c < kCouples; ++c) {
      const int husband = deepRin(g, 2 * c);
      marry(out.builder, rng, pools, husband, husband + 1,
            plans[static_cast<size_t>(husband - 1)].birthYear + 24);
    }
  }
  for (int g = 1; g < kDeepGenerations; ++g) {
    for (size_t i = 0; i < parents[g].size(); ++i) {
      if (parents[g][i] >= 0) {
        out.builder.parents(deepRin(g, static_cast<int>(i)), deepMrin(g + 1, parents[g][i]));
      }
    }
  }
  for (int g = 1; g <= kDeepGenerations; ++g) {
    out.entriesPerGeneration.push_back(
        std::accumulate(weight[g].begin(), weight[g].end(), int64_t{0}));
  }
  out.deepestAncestor = deepRin(kDeepGenerations, 0);  // couple 0 always has children
  out.rareSurname = plans.back().surname;
  out.rareGiven = kRareGiven;
  out.rareRin = people;
  return out;
}

// --- surname -----------------------------------------------------------------

SyntheticDatabase makeSurname() {
  Rng rng(kSeed + 2);
  Pools pools(rng);
  constexpr int kLast = PafBuilder::kMaxRecords;
  SyntheticDatabase out;
  out.rareSurname = "Smith";
  out.commonGiven = "John";
  std::vector<Plan> plans(kLast);
  for (int n = 1; n <= kLast; ++n) {
    Plan& plan = plans[static_cast<size_t>(n - 1)];
    plan.surname = out.rareSurname;
    plan.birthYear = 1600 + rng.below(390);
    if (n == kLast) {
      plan.given1 = kRareGiven;
    } else if (n % 3 != 0) {
      plan.given1 = out.commonGiven;
      ++out.commonCount;
    } else {
      plan.sex = rng.below(2) == 0 ? 'M' : 'F';
    }
  }
  addPeople(out.builder, rng, pools, plans);
  out.entriesPerGeneration = {1};
  out.deepestAncestor = 1;
  out.rareGiven = kRareGiven;
  out.rareRin = kLast;
  return out;
}

// --- pedigree ----------------------------------------------------------------

// A pedigree of 30 generations and 380 individuals without a gap: every
// ancestor of RIN 1 up to generation 29 has both parents, so the index of
// RIN 1 for g generations (g <= 30) holds 2^g - 1 entries, a million for 20
// generations, from individuals met over and over again along different
// lines.  Generation 1 is the base (RIN 1) and the base's wife (RIN 2, no
// parents); generations 2 to 4 hold 2, 4 and 8 individuals, the 26 above
// them 14 each (7 couples); husbands come before their wives.
constexpr int kPedigreeGenerations = 30;

int pedigreeSize(int generation) {
  return generation <= 4 ? (generation == 1 ? 2 : 1 << (generation - 1)) : 14;
}

SyntheticDatabase makePedigree() {
  Rng rng(kSeed + 3);
  Pools pools(rng);
  // first[g]: the RIN of the first individual of generation g.
  std::vector<int> first(kPedigreeGenerations + 2, 1);
  for (int g = 1; g <= kPedigreeGenerations; ++g) first[g + 1] = first[g] + pedigreeSize(g);
  const int people = first[kPedigreeGenerations + 1] - 1;
  // Couple c of generation g (>= 2) is the husband first[g] + 2c and his
  // wife; its MRIN counts the couples from the base's marriage (MRIN 1) on.
  std::vector<int> firstMrin(kPedigreeGenerations + 2, 2);
  for (int g = 2; g <= kPedigreeGenerations; ++g) {
    firstMrin[g + 1] = firstMrin[g] + pedigreeSize(g) / 2;
  }
  // The parents of individual i of generation g are couple i mod n of
  // generation g + 1 (n its couples), except for the base's wife; in the
  // lowest generations that is one couple per individual.
  auto parentCouple = [](int generation, int i) {
    return i % (pedigreeSize(generation + 1) / 2);
  };
  auto hasParents = [](int generation, int i) {
    return generation < kPedigreeGenerations && !(generation == 1 && i == 1);
  };

  std::vector<Plan> plans(static_cast<size_t>(people));
  for (int g = kPedigreeGenerations; g >= 1; --g) {
    for (int i = 0; i < pedigreeSize(g); ++i) {
      Plan& plan = plans[static_cast<size_t>(first[g] + i - 1)];
      plan.sex = i % 2 == 0 ? 'M' : 'F';
      plan.surname =
          hasParents(g, i)
              ? plans[static_cast<size_t>(first[g + 1] + 2 * parentCouple(g, i) - 1)].surname
              : rng.pick(pools.surnames);
      plan.birthYear = 1921 - 30 * (g - 1) + rng.below(9) - 4;
    }
  }
  plans.back().given1 = kRareGiven;

  SyntheticDatabase out;
  addPeople(out.builder, rng, pools, plans);
  marry(out.builder, rng, pools, 1, 2, 1946);
  for (int g = 2; g <= kPedigreeGenerations; ++g) {
    for (int c = 0; c < pedigreeSize(g) / 2; ++c) {
      const int husband = first[g] + 2 * c;
      marry(out.builder, rng, pools, husband, husband + 1,
            plans[static_cast<size_t>(husband - 1)].birthYear + 24);
    }
  }
  for (int g = 1; g < kPedigreeGenerations; ++g) {
    for (int i = 0; i < pedigreeSize(g); ++i) {
      if (hasParents(g, i)) {
        out.builder.parents(first[g] + i, firstMrin[g + 1] + parentCouple(g, i));
      }
    }
  }
  for (int g = 1; g <= kPedigreeGenerations; ++g) {
    out.entriesPerGeneration.push_back(int64_t{1} << (g - 1));
  }
  out.deepestAncestor = first[kPedigreeGenerations];
  out.rareSurname = plans.back().surname;
  out.rareGiven = kRareGiven;
  out.rareRin = people;
  return out;
}

}  // namespace

std::optional<SyntheticKind> syntheticKindNamed(std::string_view name) {
  for (SyntheticKind kind : {SyntheticKind::kWide, SyntheticKind::kDeep, SyntheticKind::kSurname,
                             SyntheticKind::kPedigree}) {
    if (name == syntheticKindName(kind)) return kind;
  }
  return std::nullopt;
}

const char* syntheticKindName(SyntheticKind kind) {
  switch (kind) {
    case SyntheticKind::kWide:
      return "wide";
    case SyntheticKind::kDeep:
      return "deep";
    case SyntheticKind::kSurname:
      return "surname";
    case SyntheticKind::kPedigree:
      return "pedigree";
  }
  return "";
}

int64_t SyntheticDatabase::entriesFor(int generations) const {
  const size_t g = static_cast<size_t>(
      std::clamp(generations, 1, static_cast<int>(entriesPerGeneration.size())));
  return std::accumulate(entriesPerGeneration.begin(),
                         entriesPerGeneration.begin() + static_cast<std::ptrdiff_t>(g), int64_t{0});
}

SyntheticDatabase makeSyntheticDatabase(SyntheticKind kind) {
  switch (kind) {
    case SyntheticKind::kWide:
      return makeWide();
    case SyntheticKind::kDeep:
      return makeDeep();
    case SyntheticKind::kSurname:
      return makeSurname();
    case SyntheticKind::kPedigree:
      return makePedigree();
  }
  return {};
}

}  // namespace korvel::test
