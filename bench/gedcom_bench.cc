// Benchmarks of the GEDCOM export at full scale: the 65,535 individuals of
// the wide database (every RIN in use, names, dates of every form, places,
// a marriage for every couple) exported to a file as `korvel export` does
// it (the three files read, the GEDCOM text made, the file written), and
// the making of the text alone from files already in memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "bench_support.h"
#include "gedcom/export.h"

namespace korvel::bench {
namespace {

using test::SyntheticKind;

void exportCounters(benchmark::State& state, const BenchDatabase& db) {
  state.counters["individuals"] = db.db.builder.individualCount();
  state.counters["individuals/s"] = benchmark::Counter(
      db.db.builder.individualCount(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Export(benchmark::State& state, SyntheticKind kind) {
  const BenchDatabase& db = Databases::get().of(kind);
  const std::string file = db.dir + "export.ged";
  for (auto _ : state) {
    std::ostringstream out, messages;
    if (gedcom::runExport({db.dir, file}, out, messages) != 0 || !messages.str().empty()) {
      state.SkipWithError("the export failed or warned");
    }
  }
  exportCounters(state, db);
  state.counters["file MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

void BM_ExportInMemory(benchmark::State& state, SyntheticKind kind) {
  const BenchDatabase& db = Databases::get().of(kind);
  const test::PafDatabase built = db.db.builder.build();
  const gedcom::PafFiles files{built.individuals, built.marriages, built.names};
  for (auto _ : state) {
    const gedcom::ExportResult result = gedcom::exportGedcom(files);
    benchmark::DoNotOptimize(result.gedcom.data());
    if (result.individuals != db.db.builder.individualCount()) {
      state.SkipWithError("not every individual was exported");
    }
  }
  exportCounters(state, db);
}

using benchmark::kMillisecond;

BENCHMARK_CAPTURE(BM_Export, wide, SyntheticKind::kWide)->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportInMemory, wide, SyntheticKind::kWide)->Unit(kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvel::bench
