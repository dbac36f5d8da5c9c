// What the benchmarks share: the full-scale databases, made once per run in
// a temporary directory; a whole program run on a scripted console whose
// screen is the transcript a pipe gets, counted and not kept; and the
// baselines, plain loops that do the same file
// work as the program (the same records read, the same bytes written, with
// the same buffering: 16 KiB read blocks, a 64 KiB write buffer) and
// nothing else, for the speed targets measured as ratios in the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"
#include "support/synthetic_db.h"

namespace korvel::bench {

// One synthetic database written into its own directory (path ends in "/").
struct BenchDatabase {
  test::SyntheticDatabase db;
  std::string dir;
};

// The databases of this run.  An index of RIN 1 is built by the program on
// first use of indexedDir(): a copy of the database's files in a directory
// of its own with KORVEL.IDX for `generations` generations.
class Databases {
 public:
  static Databases& get();
  const BenchDatabase& of(test::SyntheticKind kind);
  const std::string& indexedDir(test::SyntheticKind kind, int generations);
  const std::string& root() const { return root_.path(); }

 private:
  Databases() = default;
  test::TempDir root_;
  std::vector<std::pair<test::SyntheticKind, std::unique_ptr<BenchDatabase>>> made_;
  std::vector<std::pair<std::string, std::string>> indexed_;  // key -> dir
};

// The program on the scripted console of the tests, its screen written as
// the transcript that a pipe gets (what `korvel > file` writes), the bytes
// counted instead of kept.
struct ScriptedRun : test::Harness {
  ScriptedRun() : Harness(Screen::kDefaultRows, Screen::Kind::kTranscript) { output.keep = false; }
  // Runs the main flow with what has been typed; returns the exit status.
  int runMainFlow() { return run(); }
  // Runs one part of the program with the file names formed for `dir`;
  // returns the exit status when the program ended inside it, -1
  // otherwise.
  int runPart(const std::string& dir, const std::function<void(Program&)>& part);
};

// The index build as a plain loop: breadth first from `baseRin`, reading
// the entries of each pass back from the file and appending the parents.
// Writes `indexPath` and returns the number of entries.
int64_t baselineIndexBuild(const std::string& dir, double baseRin, double generations,
                           const std::string& indexPath);

// The Ahnentafel chart's report as a plain loop: every index entry's
// individual and name pieces read, the lines formed and written to
// `reportPath` and, as the screen copy, to /dev/null the way a transcript
// has them (rows of 80 columns, trailing blanks removed, LF ends).  Returns
// the number of lines.
int64_t baselineAhnentafel(const std::string& dir, const std::string& indexPath,
                           const std::string& reportPath);

// The name search's pass as a plain loop: every individual read, in RIN
// order, and its surname and first given name links compared with those
// given.  Returns the number of matches.
int64_t baselineNamePass(const std::string& dir, int surnameLink, int givenLink);

// The first difference between two files' bytes, or "" when equal.
std::string firstDifference(const std::string& pathA, const std::string& pathB);

}  // namespace korvel::bench
