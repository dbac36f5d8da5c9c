// Benchmarks of the program at full scale: the index build, the Ahnentafel
// chart to the disk, the descent-line search and walk on the longest line,
// and the name search over all individuals, each driven through the real
// dialogues on a scripted console whose screen is written as the transcript
// that a file or a pipe gets, and counted.  The index
// build and the chart have a baseline each (bench_support.h) that does the
// same file work in a plain loop; bench/run.sh turns the pairs into ratios.
//
// The databases are made in a temporary directory when the first benchmark
// that needs them runs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_support.h"
#include "lookup/lookup.h"

namespace korvel::bench {
namespace {

using test::SyntheticKind;

void entryCounters(benchmark::State& state, int64_t entries) {
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// --- index build ---------------------------------------------------------------

// The program: path, Enter for base RIN 1, the generations, Q at the menu.
void BM_IndexBuild(benchmark::State& state, SyntheticKind kind, int generations) {
  const BenchDatabase& db = Databases::get().of(kind);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(db.dir + "korvel.idx");
    ScriptedRun run;
    run.line(db.dir).line("").line(std::to_string(generations)).key("Q");
    state.ResumeTiming();
    if (run.runMainFlow() != 0) state.SkipWithError("the program did not end normally");
  }
  entryCounters(state, db.db.entriesFor(generations));
}

void BM_IndexBuildBaseline(benchmark::State& state, SyntheticKind kind, int generations) {
  const BenchDatabase& db = Databases::get().of(kind);
  const std::string index = db.dir + "baseline.idx";
  int64_t entries = 0;
  for (auto _ : state) entries = baselineIndexBuild(db.dir, 1, generations, index);
  const std::string programs = Databases::get().indexedDir(kind, generations) + "korvel.idx";
  const std::string difference = firstDifference(index, programs);
  if (!difference.empty()) state.SkipWithError(difference.c_str());
  entryCounters(state, entries);
}

// --- Ahnentafel chart ------------------------------------------------------------

// The program with an existing index: path, E, A at the menu, D for the disk
// file; then Q at the restart dialogue and K to keep the index.
int runAhnentafel(const std::string& dir) {
  ScriptedRun run;
  run.line(dir).key("E").key("A").key("D").key("Q").key("K");
  return run.runMainFlow();
}

void BM_AhnentafelChart(benchmark::State& state, SyntheticKind kind, int generations) {
  const std::string& dir = Databases::get().indexedDir(kind, generations);
  for (auto _ : state) {
    if (runAhnentafel(dir) != 0) state.SkipWithError("the program did not end normally");
  }
  entryCounters(state, Databases::get().of(kind).db.entriesFor(generations));
  state.counters["report MB"] =
      static_cast<double>(std::filesystem::file_size(dir + "AHNENTAF.TXT")) / 1e6;
}

// The same chart with every file on a memory volume, as the command-line
// charts read a database: the four files are put in memory before the runs,
// and the report is written there.
void BM_AhnentafelChartInMemory(benchmark::State& state, SyntheticKind kind, int generations,
                                const char* destination) {
  const std::string& dir = Databases::get().indexedDir(kind, generations);
  MemoryVolume volume;
  for (const char* name : {kIndividualsFileName, kMarriagesFileName, kNamesFileName,
                           kIndexFileName}) {
    volume.put(dir + name, test::readFile(Files::resolve(dir + name)));
  }
  for (auto _ : state) {
    ScriptedRun run;
    run.files.useVolume(&volume);
    run.line(dir).key("E").key("A").key(destination).key("Q").key("K");
    if (run.runMainFlow() != 0) state.SkipWithError("the program did not end normally");
  }
  entryCounters(state, Databases::get().of(kind).db.entriesFor(generations));
  state.counters["report MB"] =
      static_cast<double>(volume.text(dir + kAhnentafelReportName).size()) / 1e6;
}

void BM_AhnentafelChartBaseline(benchmark::State& state, SyntheticKind kind, int generations) {
  const std::string& dir = Databases::get().indexedDir(kind, generations);
  if (!std::filesystem::exists(dir + "AHNENTAF.TXT")) runAhnentafel(dir);
  for (auto _ : state) baselineAhnentafel(dir, dir + "korvel.idx", dir + "baseline.txt");
  const std::string difference = firstDifference(dir + "baseline.txt", dir + "AHNENTAF.TXT");
  if (!difference.empty()) state.SkipWithError(difference.c_str());
  entryCounters(state, Databases::get().of(kind).db.entriesFor(generations));
}

// --- descent-line chart ------------------------------------------------------------

// From an ancestor of the last generation down to RIN 1, both chosen by
// RIN; the search reads the index backward to the ancestor's last entry and
// the walk reads all of it backward once more.
void BM_DescentChart(benchmark::State& state, int generations) {
  const std::string& dir = Databases::get().indexedDir(SyntheticKind::kDeep, generations);
  const int ancestor = Databases::get().of(SyntheticKind::kDeep).db.deepestAncestor;
  for (auto _ : state) {
    ScriptedRun run;
    run.line(dir).key("E").key("D");
    run.line(std::to_string(ancestor)).key("Y").line("1").key("Y");
    run.key("D").line("Longest line").key("Q").key("K");
    if (run.runMainFlow() != 0) state.SkipWithError("the program did not end normally");
  }
  const std::string report = test::readFile(dir + "descdat.txt");
  if (report.find(" 50 ggrandfather of ") == std::string::npos) {
    state.SkipWithError("the report has no relationship of 53 generations");
  }
  entryCounters(state, Databases::get().of(SyntheticKind::kDeep).db.entriesFor(generations));
}

// --- name search ---------------------------------------------------------------------

// The lookup screen with a surname and first name that only the last
// individual has: one pass over all individuals, one candidate, Y.
void BM_NameSearch(benchmark::State& state, SyntheticKind kind) {
  const BenchDatabase& db = Databases::get().of(kind);
  for (auto _ : state) {
    ScriptedRun run;
    run.line("").line(db.db.rareSurname).line(db.db.rareGiven).key("Y");
    double found = 0;
    run.runPart(db.dir, [&](Program& p) {
      p.roleWord = "Ancestor";
      found = lookupIndividual(p).value_or(0);
    });
    if (found != db.db.rareRin) state.SkipWithError("the search did not find the individual");
  }
  state.counters["individuals"] = db.db.builder.individualCount();
}

// Every one of the tens of thousands of candidates shown and passed over
// with N and C, then Q at the search-again prompt.
void BM_NameSearchAllCandidates(benchmark::State& state) {
  const BenchDatabase& db = Databases::get().of(SyntheticKind::kSurname);
  std::string answers;
  for (int i = 0; i < db.db.commonCount; ++i) answers += "NC";
  for (auto _ : state) {
    state.PauseTiming();
    ScriptedRun run;
    run.line("").line(db.db.rareSurname).line(db.db.commonGiven).key(answers).key("Q");
    state.ResumeTiming();
    const int status = run.runPart(db.dir, [&](Program& p) {
      p.roleWord = "Ancestor";
      lookupIndividual(p);
    });
    if (status != 0 || !run.input.empty()) state.SkipWithError("the candidates did not run out");
  }
  state.counters["candidates"] = db.db.commonCount;
  state.counters["candidates/s"] =
      benchmark::Counter(db.db.commonCount, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NameSearchBaseline(benchmark::State& state, SyntheticKind kind) {
  const BenchDatabase& db = Databases::get().of(kind);
  const int surname = db.db.builder.linkOf(db.db.rareSurname);
  const int given = db.db.builder.linkOf(db.db.rareGiven);
  int64_t matches = 0;
  for (auto _ : state) matches = baselineNamePass(db.dir, surname, given);
  if (matches != 1) state.SkipWithError("the pass did not find exactly one individual");
  state.counters["individuals"] = db.db.builder.individualCount();
}

using benchmark::kMillisecond;

BENCHMARK_CAPTURE(BM_IndexBuild, deep_53, SyntheticKind::kDeep, 53)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IndexBuildBaseline, deep_53, SyntheticKind::kDeep, 53)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IndexBuild, wide_16, SyntheticKind::kWide, 16)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IndexBuildBaseline, wide_16, SyntheticKind::kWide, 16)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelChart, deep_50, SyntheticKind::kDeep, 50)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelChartBaseline, deep_50, SyntheticKind::kDeep, 50)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelChart, pedigree_20, SyntheticKind::kPedigree, 20)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelChartInMemory, pedigree_20, SyntheticKind::kPedigree, 20, "D")
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelChartInMemory, pedigree_20_neither, SyntheticKind::kPedigree, 20, "N")
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AhnentafelChartBaseline, pedigree_20, SyntheticKind::kPedigree, 20)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DescentChart, deep_53, 53)->Unit(kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NameSearch, surname, SyntheticKind::kSurname)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NameSearchBaseline, surname, SyntheticKind::kSurname)
    ->Unit(kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NameSearch, wide, SyntheticKind::kWide)->Unit(kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearchAllCandidates)->Unit(kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvel::bench

BENCHMARK_MAIN();
