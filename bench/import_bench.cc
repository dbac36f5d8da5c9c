// The GEDCOM import at full scale: the made-up database of 65,535
// individuals (the most that RINs reach) and 32,767 marriages, exported to
// GEDCOM once by the program's own export, then imported anew into a
// directory of its own in each iteration (reading the file, decoding,
// building the records, writing the three files).  The target is an
// absolute time, 0.5 s, which bench/run.sh checks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_support.h"
#include "gedcom/export.h"
#include "gedcom/import.h"

namespace korvel::bench {
namespace {

using test::SyntheticKind;

// The export of the wide database, written once per run.
const std::string& wideGedcom() {
  static const std::string path = [] {
    const BenchDatabase& db = Databases::get().of(SyntheticKind::kWide);
    gedcom::PafFiles files;
    std::vector<std::string> warnings;
    std::string error;
    if (!gedcom::readPafFiles(db.dir, files, warnings, error)) return std::string();
    const std::string out = Databases::get().root() + "wide.ged";
    std::ofstream(out, std::ios::binary) << gedcom::exportGedcom(files).gedcom;
    return out;
  }();
  return path;
}

void BM_Import(benchmark::State& state) {
  const std::string& file = wideGedcom();
  if (file.empty()) {
    state.SkipWithError("the wide database could not be exported");
    return;
  }
  const std::string dir = Databases::get().root() + "imported";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::ostringstream messages;
    state.ResumeTiming();
    if (gedcom::runImport({file, dir, false}, messages) != 0) {
      state.SkipWithError(messages.str().c_str());
      break;
    }
  }
  state.counters["individuals"] = 65535;
  state.counters["file MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

BENCHMARK(BM_Import)->Name("BM_Import/wide")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvel::bench
