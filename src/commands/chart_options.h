// The options that the chart commands share: --output FILE and --encoding.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"
#include "commands/output.h"
#include "commands/source.h"

namespace korvel::commands {

struct ChartOptions {
  std::optional<std::string> outputFile;  // none, or "-": standard output
  OutputEncoding encoding = OutputEncoding::kUtf8;
};

// Reads --output and --encoding; false with `error` set for an encoding
// that is neither.
bool readChartOptions(const Arguments& arguments, ChartOptions& options, std::string& error);

// The name of a source in messages: the argument, "standard input" for "-".
std::string sourceName(const std::string& argument);

// Opens SOURCE; null after the message (status 1).
std::unique_ptr<Source> openSourceOrSay(const std::string& argument, CommandIo& io);

// Runs `write` (the chart writers, over source.program()) with the chart
// output of `options` taking the report lines; then the output is written
// out.  Returns 0, or 1 after the message when the output cannot be
// written or the source cannot be read as the chart reads it.
template <typename Write>
int writeChart(Source& source, const ChartOptions& options, CommandIo& io, Write write);

int finishChart(ChartOutput& output, const ChartOptions& options, CommandIo& io);
// --output FILE that names a file of the SOURCE: the message, status 1, and
// the file left as it was.
int refuseSourceAsOutput(const std::string& file, CommandIo& io);
bool openChartOutput(ChartOutput& output, const ChartOptions& options, CommandIo& io);

template <typename Write>
int writeChart(Source& source, const ChartOptions& options, CommandIo& io, Write write) {
  if (options.outputFile && *options.outputFile != "-" && source.readFrom(*options.outputFile)) {
    return refuseSourceAsOutput(*options.outputFile, io);
  }
  ChartOutput output(io.out, options.encoding);
  if (!openChartOutput(output, options, io)) return kExitFailed;
  Program& p = source.program();
  p.reportLines = &output;
  try {
    write(p);
  } catch (const SourceFailure& failure) {
    p.reportLines = nullptr;
    p.files.closeAllQuietly();
    output.finish();
    return fail(io, failure.what(), kExitFailed);
  }
  p.reportLines = nullptr;
  return finishChart(output, options, io);
}

}  // namespace korvel::commands
