// How two people are related by blood: their nearest common ancestors, the
// generations from each of them up to those ancestors, and the English term
// for it.
//
// A common ancestor is an ancestor of both people (a person counts as their
// own ancestor, zero generations up, so a direct line is a relation too).
// It is a nearest one when one of the two people reaches it by a line of
// parents that meets no other common ancestor on the way up: the ancestors
// of a nearest common ancestor are common ancestors as well, but reached
// only through it, so they are not listed, while a second, independent
// relation (cousins related through both their mothers and their fathers,
// a pedigree that folds back on itself) gives common ancestors of its own.
// The generations are counted along those lines: the shortest line up from
// each person, except that one of the two lines meets no other common
// ancestor (the shorter pair of counts of the two choices).
//
// Two nearest common ancestors who are the father and the mother of the
// children on both lines down form a couple, which counts once; a single
// common ancestor whose lines come down through two different couples
// makes half relatives (half-siblings, half first cousins).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

// The parents of one person (RIN 0: none).
struct ParentLinks {
  uint32_t father = 0;
  uint32_t mother = 0;
};

// The parents of every person, indexed by RIN (entry 0 unused).  A parent
// RIN beyond the end, or 0, means no parent.
using ParentTable = std::vector<ParentLinks>;

// One nearest common ancestor, or couple of them.
struct CommonAncestry {
  std::vector<uint32_t> ancestors;  // one RIN, or father and mother
  int generations1 = 0;             // from the first person up to them
  int generations2 = 0;             // from the second person up to them
  bool half = false;                // a single ancestor of half relatives
  // The lines down from the (first) ancestor to each person, both ends
  // included, along which the generations are counted.
  std::vector<uint32_t> line1;
  std::vector<uint32_t> line2;
};

// The nearest common ancestors of two different people, nearest first (by
// the sum of the generations, then by the first person's generations, then
// by RIN); empty when they are not related by blood.  Each person's lines
// are followed once each, so a pedigree of any size or collapse is walked
// in time linear in the number of ancestors.
std::vector<CommonAncestry> nearestCommonAncestors(const ParentTable& parents, uint32_t person1,
                                                   uint32_t person2);

// The term for the first person of an ancestry seen from the second, by the
// first person's sex byte ("M", "F", or other for neither): "father",
// "2nd great-grandmother", "half-brother", "great-aunt", "nephew", "first
// cousin once removed", "half second cousin 3 times removed".
std::string relationshipTerm(const CommonAncestry& ancestry, uint8_t sex1);

}  // namespace korvel
