// Benchmarks of the chart commands as a user runs them (`korvel ahnentafel`,
// `korvel descent`), in process: the source read from its directory or its
// GEDCOM file, the person found, the chart written to an output that counts
// its bytes.
//
//   BM_AhnentafelCommand/pedigree_20   1,048,575 entries (limit 0.3 s)
//   BM_AhnentafelCommand/wide_16_paf   65,535 entries from the PAF directory
//   BM_AhnentafelCommand/wide_16_gedcom the same from its GEDCOM export
//                                      (limit: 0.5 s more than the PAF one)
//   BM_DescentCommand/...              the longest line of each database
//                                      (limit 0.1 s each)
#include <benchmark/benchmark.h>

#include <sstream>
#include <streambuf>

#include "bench_support.h"
#include "flow/command_line.h"
#include "gedcom/export.h"

namespace korvel::bench {
namespace {

using test::SyntheticKind;

// An output stream that only counts what it is given.
class CountingBuffer : public std::streambuf {
 public:
  size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++bytes;
    return c;
  }
};

// The command line, run; its output's size, or -1 when it failed.
int64_t runCommandLine(const std::vector<std::string>& arguments) {
  CountingBuffer counted;
  std::ostream out(&counted);
  std::ostringstream messages;
  std::istringstream in;
  const int status = runCommand(parseCommandLine(arguments), out, messages, in);
  return status == 0 ? static_cast<int64_t>(counted.bytes) : -1;
}

// The wide database's GEDCOM export, written once.
const std::string& wideGedcom() {
  static const std::string path = [] {
    const BenchDatabase& db = Databases::get().of(SyntheticKind::kWide);
    const std::string file = db.dir + "wide.ged";
    std::ostringstream out, messages;
    gedcom::runExport({db.dir, file}, out, messages);
    return file;
  }();
  return path;
}

void BM_AhnentafelCommand(benchmark::State& state, SyntheticKind kind, int generations,
                          bool gedcom) {
  const BenchDatabase& db = Databases::get().of(kind);
  const std::string source = gedcom ? wideGedcom() : db.dir;
  const std::vector<std::string> arguments = {"ahnentafel", source, "1", "--generations",
                                              std::to_string(generations)};
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = runCommandLine(arguments);
    if (bytes <= 0) state.SkipWithError("the command failed");
  }
  state.counters["entries"] = static_cast<double>(db.db.entriesFor(generations));
  state.counters["output MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_DescentCommand(benchmark::State& state, SyntheticKind kind) {
  const BenchDatabase& db = Databases::get().of(kind);
  const bool noLine = db.db.deepestAncestor <= 1;
  // A database without a line (no marriages) is searched for one in vain.
  const std::string ancestor = std::to_string(noLine ? 2 : db.db.deepestAncestor);
  const std::vector<std::string> arguments = {"descent", db.dir, ancestor, "1", "--title",
                                              "Longest line"};
  for (auto _ : state) {
    const int64_t bytes = runCommandLine(arguments);
    if ((bytes <= 0) != noLine) state.SkipWithError("the command did not do as expected");
  }
  state.counters["individuals"] = db.db.builder.individualCount();
}

using benchmark::kMillisecond;

BENCHMARK_CAPTURE(BM_AhnentafelCommand, pedigree_20, SyntheticKind::kPedigree, 20, false)
    ->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelCommand, wide_16_paf, SyntheticKind::kWide, 16, false)
    ->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelCommand, wide_16_gedcom, SyntheticKind::kWide, 16, true)
    ->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DescentCommand, deep, SyntheticKind::kDeep)->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DescentCommand, pedigree, SyntheticKind::kPedigree)
    ->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DescentCommand, wide, SyntheticKind::kWide)->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DescentCommand, surname, SyntheticKind::kSurname)
    ->Unit(kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvel::bench
