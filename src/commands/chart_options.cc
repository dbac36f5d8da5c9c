/*
 * Takes a chart command from its options to its exit status: the options are read, the source is
 * opened, and the output is opened before the chart and finished after it by writeChart. Each
 * failure that ends the command is reported through fail, except a bad option, whose text goes
 * back to the caller for its usage message.
 */
#include "commands/chart_options.h"

namespace korvel::commands {

bool readChartOptions(const Arguments& arguments, ChartOptions& options, std::string& error) {
  options.outputFile = arguments.value("output");
  // An empty value arrives from "--output=" or from an empty quoted word.
  if (options.outputFile && options.outputFile->empty()) {
    error = "--output takes a FILE, or - for standard output, not an empty word";
    return false;
  }
  if (const std::optional<std::string> encoding = arguments.value("encoding")) {
    if (!parseEncoding(*encoding, options.encoding)) {
      error = "--encoding takes utf-8 or cp437, not '" + *encoding + "'";
      return false;
    }
  }
  return true;
}

std::string sourceName(const std::string& argument) {
  return argument == "-" ? "standard input" : argument;
}

std::unique_ptr<Source> openSourceOrSay(const std::string& argument, CommandIo& io) {
  try {
    return Source::open(argument, io.in);
  } catch (const SourceError& error) {
    fail(io, error.what(), kExitFailed);
  }
  return nullptr;
}

bool openChartOutput(ChartOutput& output, const ChartOptions& options, CommandIo& io) {
  // Nothing to open here: the output stays on io.out, which writeChart gave it.
  if (!options.outputFile || *options.outputFile == "-") return true;
  if (output.openFile(*options.outputFile)) return true;
  fail(io, output.error(), kExitFailed);
  return false;
}

int refuseSourceAsOutput(const std::string& file, CommandIo& io) {
  return fail(io, file + " is a file that the chart is read from; it is left as it was",
              kExitFailed);
}

int finishChart(ChartOutput& output, const ChartOptions& options, CommandIo& io) {
  // Success is known only now, since finish can still fail after every line was accepted.
  if (output.finish()) return kExitDone;
  const std::string where = options.outputFile && *options.outputFile != "-"
                                ? *options.outputFile
                                : std::string("the standard output");
  return fail(io, "cannot write " + where + ": " + output.error(), kExitFailed);
}

}  // namespace korvel::commands
