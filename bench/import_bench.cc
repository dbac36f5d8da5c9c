// The GEDCOM import at full scale: the made-up database of 65,535
// individuals (the most that RINs reach) and 32,767 marriages, exported to
// GEDCOM once by the program's own export, then imported anew into a
// directory of its own in each iteration (reading the file, decoding,
// building the records, writing the three files).  Three shapes of the same
// tree:
//   wide        the export as written (LF line ends);
//   wide_cr     the same with CR line ends only, as old Macintosh programs
//               write them;
//   wide_notes  the same with notes of CONT and CONC lines: every tenth
//               person a note of 20 lines, every 6,554th (ten in all) a
//               note of 5,000 lines.
// The target is an absolute time, 0.5 s, for each; bench/run.sh checks it,
// and measures the peak memory of the same imports run as commands (at most
// 100 MB).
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

// The export of the wide database.
const std::string& wideExport() {
  static const std::string text = [] {
    const BenchDatabase& db = Databases::get().of(SyntheticKind::kWide);
    gedcom::PafFiles files;
    std::vector<std::string> warnings;
    std::string error;
    if (!gedcom::readPafFiles(db.dir, files, warnings, error)) return std::string();
    return gedcom::exportGedcom(files).gedcom;
  }();
  return text;
}

std::string withCrLineEnds(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = '\r';
  }
  return text;
}

// The shape described above; bench/run.sh makes the same file for its runs.
std::string withNotes(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  std::istringstream in(text);
  int person = 0;
  for (std::string line; std::getline(in, line);) {
    out += line;
    out += '\n';
    if (!line.starts_with("0 @I") || !line.ends_with("@ INDI")) continue;
    ++person;
    const int lines = person % 6554 == 1 ? 5000 : person % 10 == 0 ? 20 : 0;
    if (lines == 0) continue;
    out += "1 NOTE Notes on person " + std::to_string(person) +
           ", as a program keeps a research log\n";
    for (int k = 0; k < lines; ++k) {
      out += std::string(k % 4 ? "2 CONT" : "2 CONC") + " line " + std::to_string(k) +
             " of the note, with some words of text as notes have\n";
    }
  }
  return out;
}

// The file of a shape, written once per run.
std::string shapeFile(const std::string& shape) {
  const std::string& text = wideExport();
  if (text.empty()) return {};
  const std::string path = Databases::get().root() + shape + ".ged";
  if (!std::filesystem::exists(path)) {
    const std::string bytes = shape == "wide_cr"      ? withCrLineEnds(text)
                              : shape == "wide_notes" ? withNotes(text)
                                                      : text;
    std::ofstream(path, std::ios::binary) << bytes;
  }
  return path;
}

void importShape(benchmark::State& state, const std::string& shape) {
  const std::string file = shapeFile(shape);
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

void BM_Import(benchmark::State& state) { importShape(state, "wide"); }
void BM_ImportCrLineEnds(benchmark::State& state) { importShape(state, "wide_cr"); }
void BM_ImportNotes(benchmark::State& state) { importShape(state, "wide_notes"); }

BENCHMARK(BM_Import)->Name("BM_Import/wide")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCrLineEnds)
    ->Name("BM_Import/wide_cr")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImportNotes)
    ->Name("BM_Import/wide_notes")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvel::bench
