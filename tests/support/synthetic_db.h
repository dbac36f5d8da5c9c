// Made-up PAF databases at the largest sizes that the program meets, for
// the benchmarks and the database maker tool.  Each is the same on every
// run and every machine (a fixed seed and a generator of our own).
//
//   wide     65,535 individuals, the most that RINs reach: individual n has
//            father 2n and mother 2n + 1, so the pedigree of RIN 1 is
//            complete for 16 generations and its last generation has RINs
//            32768 to 65535, which the files store as negative numbers.
//            Marriage m is the couple 2m, 2m + 1.
//   deep     a pedigree of 53 generations with a few individuals per
//            generation whose parents come from the couples of the
//            generation above, so ancestors are reached along many lines
//            (cousins marry): the index of RIN 1 for 53 generations has
//            millions of entries from a few hundred individuals.
//   surname  65,535 individuals all called SMITH, most of them John; the
//            last one, RIN 65535, is the only Zebedee.
//   pedigree a pedigree of 30 generations and 380 individuals with no gap:
//            the index of RIN 1 for 20 generations holds all 1,048,575
//            Ahnentafel numbers below 2^20, most individuals on many lines.
//
// All of them have names, dates of every form and places of one to three
// pieces, and a man's children carry his surname.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/paf_builder.h"

namespace korvel::test {

enum class SyntheticKind { kWide, kDeep, kSurname, kPedigree };

// "wide", "deep", "surname" or "pedigree".
std::optional<SyntheticKind> syntheticKindNamed(std::string_view name);
const char* syntheticKindName(SyntheticKind kind);

struct SyntheticDatabase {
  PafBuilder builder;
  // Index entries of RIN 1 in each generation, [0] being generation 1 (the
  // base alone); an index built for g generations holds the sum of the
  // first g of them.
  std::vector<int64_t> entriesPerGeneration;
  // An individual of the last generation that has index entries: the far
  // end of the longest descent line down to RIN 1.
  int deepestAncestor = 0;
  // A surname and first name that exactly one individual has.
  std::string rareSurname;
  std::string rareGiven;
  int rareRin = 0;
  // The first name that most individuals with rareSurname share (surname
  // kind), and how many individuals have both.
  std::string commonGiven;
  int commonCount = 0;

  // Index entries for an index built for `generations` generations.
  int64_t entriesFor(int generations) const;
};

SyntheticDatabase makeSyntheticDatabase(SyntheticKind kind);

}  // namespace korvel::test
