// The entries of an ancestor index, made in the index's order without the
// index: what buildAncestorIndex writes for a base RIN and a number of
// generations, entry for entry, but one at a time.
//
// The index is breadth first: generation after generation, each in
// increasing Ahnentafel number.  Within one generation the increasing
// numbers are the order of a walk up the pedigree that takes the father
// before the mother, so each generation is made by one such walk, to that
// generation's depth.  Nothing is kept but the walk's path (53 people at
// most), so a chart of a billion entries needs no memory for them, where
// an index in memory would need 12 bytes each.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "charts/ahnentafel.h"

namespace korvel::commands {

class Source;

class AncestorEntries : public AhnentafelEntries {
 public:
  // The father and mother of every RIN as the index build reads them (the
  // husband and wife of its parents' marriage, 0 for none): [rin], 65,536
  // pairs.
  using Parents = std::vector<std::pair<uint16_t, uint16_t>>;
  static Parents parentsOf(const Source& source);

  // `generations` as the dialogue's answer: 1 to 53 (below 1 the base
  // alone, above 53 as 53).  `parents` must outlive the entries.
  AncestorEntries(const Parents& parents, uint16_t baseRin, int generations);

  bool next(IndexEntry& entry) override;

 private:
  struct Step {
    double number;
    uint16_t rin;
    int depth;
    int tried;  // 0: no parent tried yet, 1: the father, 2: both
  };
  bool startGeneration();

  const Parents& parents_;
  uint16_t baseRin_;
  int generations_;
  int generation_ = 0;   // the generation being made (1 = the base)
  bool made_ = false;    // an entry of this generation has been made
  std::vector<Step> path_;
};

}  // namespace korvel::commands
