// The drawn charts at their largest: `korvel pedigree` of the wide
// database's RIN 1 for ten generations (1,023 ancestors, all known), as a
// paged PDF (273 pages) and as a fan chart, each run whole as the command
// runs it: the source read into memory, the ancestors walked, the layout,
// the drawing and the file written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "bench_support.h"
#include "commands/command.h"
#include "commands/pedigree.h"

namespace korvel::bench {
namespace {

using test::SyntheticKind;

void BM_PedigreeCommand(benchmark::State& state, std::vector<std::string> options) {
  const BenchDatabase& db = Databases::get().of(SyntheticKind::kWide);
  const std::string out = Databases::get().root() + "/pedigree-bench.pdf";
  std::vector<std::string> arguments = {db.dir, "1", "--generations", "10", "--output", out};
  arguments.insert(arguments.end(), options.begin(), options.end());
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream stdoutStream, messages;
    commands::CommandIo io{in, stdoutStream, messages};
    if (commands::runPedigree(arguments, io) != 0) {
      state.SkipWithError(messages.str().c_str());
      break;
    }
  }
  state.counters["file MB"] =
      static_cast<double>(std::filesystem::file_size(out)) / (1024.0 * 1024.0);
  state.counters["boxes"] = 1023;
}

BENCHMARK_CAPTURE(BM_PedigreeCommand, pdf_10, std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PedigreeCommand, fan_10, std::vector<std::string>{"--fan"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvel::bench
