// Benchmarks of `korvel find` and `korvel relationship` as whole commands in
// the process: the source read into memory, the search or the walk, and the
// lines written (to a stream that counts the bytes and keeps none).  The
// speed target of find: every one of the 65,535 SMITHs of the surname
// database listed within 50 ms.
#include <benchmark/benchmark.h>

#include <sstream>
#include <streambuf>

#include "bench_support.h"
#include "commands/find.h"
#include "commands/relationship.h"

namespace korvel::bench {
namespace {

using test::SyntheticKind;

// Standard output that counts what it is given.
class CountingBuffer : public std::streambuf {
 public:
  int64_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += n;
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++bytes;
    return c;
  }
};

int runCommand(int (*command)(const std::vector<std::string>&, commands::CommandIo&),
               const std::vector<std::string>& arguments, int64_t& bytes) {
  CountingBuffer buffer;
  std::ostream out(&buffer);
  std::ostringstream messages;
  std::istringstream in;
  commands::CommandIo io{in, out, messages};
  const int status = command(arguments, io);
  bytes = buffer.bytes;
  return status;
}

void BM_FindCommand(benchmark::State& state, SyntheticKind kind, std::vector<std::string> name) {
  const BenchDatabase& db = Databases::get().of(kind);
  std::vector<std::string> arguments{db.dir};
  arguments.insert(arguments.end(), name.begin(), name.end());
  int64_t bytes = 0;
  for (auto _ : state) {
    if (runCommand(commands::runFind, arguments, bytes) != 0) {
      state.SkipWithError("find found no one");
    }
  }
  state.counters["output MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_RelationshipCommand(benchmark::State& state, SyntheticKind kind, int rin1, int rin2) {
  const BenchDatabase& db = Databases::get().of(kind);
  const std::vector<std::string> arguments{db.dir, std::to_string(rin1), std::to_string(rin2),
                                           "--format", "tsv"};
  int64_t bytes = 0;
  for (auto _ : state) {
    if (runCommand(commands::runRelationship, arguments, bytes) > 1) {
      state.SkipWithError("relationship failed");
    }
  }
  state.counters["output bytes"] = static_cast<double>(bytes);
}

}  // namespace

// Every SMITH: 65,535 lines.
BENCHMARK_CAPTURE(BM_FindCommand, surname_all, SyntheticKind::kSurname,
                  std::vector<std::string>{"smith"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FindCommand, surname_all_tsv, SyntheticKind::kSurname,
                  std::vector<std::string>{"smith", "--format", "tsv"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The one Zebedee: the search over everyone, one line.
BENCHMARK_CAPTURE(BM_FindCommand, surname_one, SyntheticKind::kSurname,
                  std::vector<std::string>{"zebedee", "smith"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FindCommand, surname_soundex, SyntheticKind::kSurname,
                  std::vector<std::string>{"--soundex", "smyth", "zeb"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The base of the 53-generation pedigree with its deepest ancestor, reached
// along many lines, and the base of the complete 16-generation pedigree with
// one of its farthest ancestors.
BENCHMARK_CAPTURE(BM_RelationshipCommand, deep, SyntheticKind::kDeep, 1, 411)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RelationshipCommand, wide, SyntheticKind::kWide, 1, 65535)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace korvel::bench
