/*
 * Checks the whole command line first, then opens the source, resolves the person to a RIN and
 * lets writeChart run the chart writer. A failure at any of these steps returns its exit status
 * before writeChart is reached, so the output file has not been opened by then.
 */
#include "commands/ahnentafel.h"

#include "charts/ahnentafel.h"
#include "commands/chart_options.h"
#include "commands/commands.h"
#include "commands/person.h"
#include "commands/ancestor_entries.h"

namespace korvel::commands {
namespace {

constexpr int kDefaultGenerations = 10;
constexpr int kMostGenerations = 53;

// A whole number from 1 to 53, or nothing.
std::optional<int> generationsOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // Tested after each digit, so n cannot pass 539 (53 * 10 + 9) and a long row of digits cannot
    // overflow it: "100" goes 1, 10, 100 and stops.
    if (n > kMostGenerations) return std::nullopt;
  }
  // Zero gets through the loop, as "0" or "000". Leading zeros are accepted, so "007" is 7.
  if (n < 1 || n > kMostGenerations) return std::nullopt;
  return n;
}

}  // namespace

int runAhnentafel(const std::vector<std::string>& arguments, CommandIo& io) {
  const std::string_view usage = findCommand("ahnentafel")->usage;
  Arguments a;
  if (!a.parse(arguments, {"generations", "output", "encoding"}, {})) {
    return usageError(io, a.error(), usage);
  }
  if (a.words().size() != 2) return usageError(io, "ahnentafel takes SOURCE and PERSON", usage);
  int generations = kDefaultGenerations;
  if (const std::optional<std::string> text = a.value("generations")) {
    const std::optional<int> n = generationsOf(*text);
    if (!n) {
      return usageError(io, "--generations takes a whole number from 1 to 53, not '" + *text + "'",
                        usage);
    }
    generations = *n;
  }
  ChartOptions options;
  std::string error;
  if (!readChartOptions(a, options, error)) return usageError(io, error, usage);

  const std::unique_ptr<Source> source = openSourceOrSay(a.words()[0], io);
  if (!source) return kExitFailed;
  const ResolvedPerson person =
      resolvePerson(*source, a.words()[1], io.messages, sourceName(a.words()[0]));
  if (person.outcome != ResolvedPerson::Outcome::kFound) return exitStatusOf(person);

  return writeChart(*source, options, io, [&](Program& p) {
    // The chart of the dialogue after "Enter base RIN", the number of
    // generations and D (the disk) at its destination question, its index
    // made entry by entry as the chart lists it.
    const AncestorEntries::Parents parents = AncestorEntries::parentsOf(*source);
    // The entries keep a reference to parents, which therefore has to be a local that outlives
    // them.
    AncestorEntries entries(parents, static_cast<uint16_t>(person.rin), generations);
    p.destination = ReportDestination{};
    // Report lines are dropped unless diskOn is set; with p.reportLines set by writeChart they go
    // to the chart output.
    p.destination.diskOn = true;
    writeAhnentafelChart(p, &entries);
  });
}

}  // namespace korvel::commands
