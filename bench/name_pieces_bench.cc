// The name search's collection of pieces at the largest size that PAF 2's
// links reach, on the worst shape for it: 65,534 pieces, every one the
// typed surname in another spelling (the two cases of sixteen accented
// letters and of one plain letter, all seventeen characters long), so that
// every record is compared in full and joins the set; the tree a chain of
// all of them in order, as a file whose names were entered in sorted order
// makes it.  Beside it the same file with a typed name that none of them
// is (it differs from each in the last character only), and the whole
// lookup on the same pieces: the pass over 65,535 individuals against the
// full set, one candidate, Y.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/cp437.h"
#include "lookup/lookup.h"
#include "paf/names.h"
#include "paf/records.h"
#include "support/paf_builder.h"

namespace korvel::bench {
namespace {

// Sixteen accented letters (the eight code page 437 pairs, twice) and one
// plain letter: 2^17 spellings of one name, of which the first 65,533 are
// stored, with one given name beside them.
constexpr char kSmallLetters[] = "\x81\x82\x84\x86\x87\x91\x94\xA4\x81\x82\x84\x86\x87\x91\x94\xA4x";
constexpr int kSpellings = 65533;

struct PiecesDatabase {
  test::TempDir dir;
  std::string path;
  std::string typed;     // UTF-8, as typed at the form
  std::string typedCp437;
  std::string missCp437;  // differs from every piece in the last letter
  int lastRin = 0;
};

const PiecesDatabase& database() {
  static std::unique_ptr<PiecesDatabase> made;
  if (made) return *made;
  made = std::make_unique<PiecesDatabase>();
  const std::string small(kSmallLetters);
  std::vector<std::string> spellings;
  for (int bits = 0; static_cast<int>(spellings.size()) < kSpellings; ++bits) {
    std::string text = small;
    for (size_t i = 0; i < text.size(); ++i) {
      if ((bits >> i & 1) == 0) continue;
      const auto code = static_cast<uint8_t>(text[i]);
      text[i] = static_cast<char>(code == 'x' ? 'X' : otherCaseOf(code));
    }
    spellings.push_back(text);
  }
  // Added in the order of the tree: each record hangs to the right of the
  // one before, a chain 65,533 records deep.
  std::sort(spellings.begin(), spellings.end(), [](const std::string& a, const std::string& b) {
    return treeOrderForm(a) < treeOrderForm(b);
  });
  test::PafBuilder db;
  for (const std::string& text : spellings) db.piece(text);
  const int individuals = test::PafBuilder::kMaxRecords;
  for (int rin = 1; rin < individuals; ++rin) db.person(spellings[static_cast<size_t>(rin) % spellings.size()]);
  made->lastRin = db.person(spellings[0], "Zebedee").rin();
  if (db.nameRecordCount() != 65536) std::abort();
  made->path = made->dir.path();
  db.write(made->path, test::NameCase::kUpper);
  made->typedCp437 = capitalsOf(small);
  made->typed = cp437ToUtf8(made->typedCp437);
  made->missCp437 = made->typedCp437;
  made->missCp437.back() = 'Y';
  return *made;
}

void BM_NamePieces(benchmark::State& state, bool everyPieceNamed) {
  const PiecesDatabase& db = database();
  const std::string& typed = everyPieceNamed ? db.typedCp437 : db.missCp437;
  int found = -1;
  for (auto _ : state) {
    state.PauseTiming();
    ScriptedRun run;
    state.ResumeTiming();
    run.runPart(db.path, [&](Program& p) {
      p.files.openRandom(kNamesChannel, p.namesName, kNamePieceRecordLength, Access::ReadOnly);
      found = findNamedPieces(p, {typed, "ZEBEDEE"})[0].size();
    });
  }
  if (found != (everyPieceNamed ? kSpellings : 0)) {
    state.SkipWithError("the search did not find the pieces it should");
  }
  state.counters["pieces"] = 65534;
  state.counters["pieces found"] = found;
}

void BM_NameSearchAllSpellings(benchmark::State& state) {
  const PiecesDatabase& db = database();
  for (auto _ : state) {
    state.PauseTiming();
    ScriptedRun run;
    run.line("").line(db.typed).line("zebedee").key("Y");
    state.ResumeTiming();
    std::optional<double> found;
    run.runPart(db.path, [&](Program& p) {
      p.roleWord = "Ancestor";
      found = lookupIndividual(p).value_or(-1);
    });
    if (found != static_cast<double>(db.lastRin)) state.SkipWithError("the search did not find the individual");
  }
  state.counters["pieces"] = 65534;
  state.counters["individuals"] = test::PafBuilder::kMaxRecords;
}

BENCHMARK_CAPTURE(BM_NamePieces, every_piece_named, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NamePieces, no_piece_named, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NameSearchAllSpellings)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvel::bench
