/*
 * Turns one person of a genealogy source into a pedigree or fan chart as PDF, SVG or PNG. The
 * options are settled first, so a usage error is answered before the source is opened. The
 * ancestors are then gathered into memory, laid out as a drawing and rendered to bytes, and those
 * bytes go to a file, to standard output, to the printer, or to an output and the printer both.
 * Each stage needs the one before it, and the first failure ends the command with its own exit
 * status.
 */
#include "commands/pedigree.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commands/chart_options.h"
#include "commands/commands.h"
#include "commands/person.h"
#include "console/whole_file.h"
#include "drawing/drawing_library.h"
#include "drawing/fan_layout.h"
#include "drawing/pango_measure.h"
#include "drawing/pedigree_layout.h"
#include "drawing/print_pdf.h"
#include "drawing/render.h"
#include "drawing/svg.h"
#include "run/settings.h"

namespace korvel::commands {
namespace {

constexpr int kPedigreeDefaultGenerations = 5;
constexpr int kPedigreeMostGenerations = 16;

enum class Format { kPdf, kSvg, kPng };

// Reads a count from 1 to `most`, digits only: "05" gives 5, while "0", "+5" and "100" are
// refused. The two-character limit keeps n at 99 or less, so it cannot overflow, but it also means
// that a `most` above 99 could never be reached.
std::optional<int> wholeNumber(const std::string& text, int most) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > most) return std::nullopt;
  return n;
}

std::optional<Format> formatNamed(std::string_view name) {
  if (name == "pdf") return Format::kPdf;
  if (name == "svg") return Format::kSvg;
  if (name == "png") return Format::kPng;
  return std::nullopt;
}

// The format a file name's ending gives, in any case.
std::optional<Format> formatOfFile(const std::string& path) {
  // A slash after the last dot means the dot belongs to a directory: "charts.pdf/smith" has no
  // ending. A name that ends in a dot gives an empty ending, which formatNamed refuses.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string ending = path.substr(dot + 1);
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return formatNamed(ending);
}

// Without blanks at either end, and a run of blanks inside as one ("Abt
// 1890" for the chart's "Abt  1890").
std::string trimmed(std::string_view s) {
  std::string out;
  for (char c : s) {
    // A blank is kept only after some other character, so leading ones vanish and at most one can
    // be left at the end, which is dropped after the loop. Only the space character counts; a tab
    // is kept as it is.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A place as its pieces, the ones left out dropped ("Ashford, , England"
// reads "Ashford, England").
std::string placeText(const std::string& utf8) {
  std::string out;
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop; an empty text makes one pass and
  // adds nothing. "Ashford, , England" gives the pieces "Ashford", "" and "England", and the empty
  // one brings no comma with it.
  while (start <= utf8.size()) {
    size_t end = utf8.find(',', start);
    if (end == std::string::npos) end = utf8.size();
    const std::string piece = trimmed(std::string_view(utf8).substr(start, end - start));
    if (!piece.empty()) {
      if (!out.empty()) out += ", ";
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

// Collects the tree through two callbacks, one for a person's parents and one for the texts shown.
// Both read from `source`, so a SourceFailure may come out of here, and the caller has to catch
// it.
drawing::Ancestry ancestryOf(Source& source, int rin, int generations) {
  return drawing::collectAncestry(
      rin, generations,
      [&](long key) {
        const uint16_t father = source.father(key), mother = source.mother(key);
        // The source marks a missing parent with 0, the chart with -1.
        return drawing::Parents{father == 0 ? -1L : long{father}, mother == 0 ? -1L : long{mother}};
      },
      [&](long key) {
        // The texts in UTF-8: a GEDCOM source's as the file wrote them.
        const PersonFields f = source.displayFields(static_cast<double>(key));
        drawing::ChartPerson p;
        p.rin = key;
        // The three name pieces are joined as they stand; no blank is put between them here.
        p.name = f.surnameText + f.givenText1 + f.givenText2;
        p.birthDate = trimmed(f.birthDateText);
        p.birthPlace = placeText(f.birthPlaceText);
        p.deathDate = trimmed(f.deathDateText);
        p.deathPlace = placeText(f.deathPlaceText);
        return p;
      });
}

int runPedigree(const std::vector<std::string>& arguments, CommandIo& io) {
  const std::string_view usage = findCommand("pedigree")->usage;
  Arguments a;
  if (!a.parse(arguments, {"generations", "paper", "format", "output"},
               {"fan", "empty-boxes", "print"})) {
    return usageError(io, a.error(), usage);
  }
  if (a.words().size() != 2) return usageError(io, "pedigree takes SOURCE and PERSON", usage);
  const bool fan = a.has("fan");
  // The limit and the default both depend on --fan, so they are chosen before --generations is
  // checked against them.
  const int most = fan ? drawing::kFanMaxGenerations : kPedigreeMostGenerations;
  int generations = fan ? drawing::kFanDefaultGenerations : kPedigreeDefaultGenerations;
  if (const std::optional<std::string> text = a.value("generations")) {
    const std::optional<int> n = wholeNumber(*text, most);
    if (!n) {
      return usageError(io,
                        "--generations takes a whole number from 1 to " + std::to_string(most) +
                            (fan ? " for a fan chart" : "") + ", not '" + *text + "'",
                        usage);
    }
    generations = *n;
  }
  drawing::Paper paper = drawing::Paper::kA4;
  if (const std::optional<std::string> text = a.value("paper")) {
    if (*text == "letter")
      paper = drawing::Paper::kLetter;
    else if (*text != "a4")
      return usageError(io, "--paper takes a4 or letter, not '" + *text + "'", usage);
  }
  const std::optional<std::string> output = a.value("output");
  const bool print = a.has("print");
  // An explicit --format wins over the file's ending, so --format pdf with chart.svg writes a PDF
  // under that name. Standard output has no name to go by and must be given a format, even along
  // with --print; --print alone means PDF. Every path that leaves the format unset returns, so it
  // can be dereferenced further down.
  std::optional<Format> format;
  if (const std::optional<std::string> text = a.value("format")) {
    format = formatNamed(*text);
    if (!format) return usageError(io, "--format takes pdf, svg or png, not '" + *text + "'", usage);
  } else if (output && *output != "-") {
    format = formatOfFile(*output);
    if (!format) {
      return usageError(io, "cannot tell the format of '" + *output +
                                "': name it .pdf, .svg or .png, or give --format", usage);
    }
  } else if (output) {
    return usageError(io, "--output - needs --format pdf, svg or png", usage);
  } else if (print) {
    format = Format::kPdf;
  } else {
    return usageError(io, "pedigree needs --output FILE (or --print)", usage);
  }
  // This also catches a format taken from the file name, as in --print --output chart.svg.
  if (print && format != Format::kPdf)
    return usageError(io, "--print prints a PDF; it cannot go with --format svg or png", usage);
  if (print) {
    // A printer setting the program does not know is said before any work.
    const std::string problem = settingsProblem(std::getenv("KORVEL_PRINTER"), nullptr);
    if (!problem.empty()) return fail(io, problem, kExitUsage);
  }

  const std::unique_ptr<Source> source = openSourceOrSay(a.words()[0], io);
  if (!source) return kExitFailed;
  const ResolvedPerson person =
      resolvePerson(*source, a.words()[1], io.messages, sourceName(a.words()[0]));
  if (person.outcome != ResolvedPerson::Outcome::kFound) return exitStatusOf(person);

  drawing::Ancestry ancestry;
  // All reading of people happens inside this block; the layouts below work on the collected
  // ancestry alone.
  try {
    ancestry = ancestryOf(*source, person.rin, generations);
  } catch (const SourceFailure& failure) {
    return fail(io, failure.what(), kExitFailed);
  }

  // Checked for all three formats, SVG included, and before the text measurer that the layouts
  // share is constructed.
  if (drawing::drawingLibrary() == nullptr) {
    return fail(io, std::string("cannot draw: ") + drawing::kDrawingLibraryName +
                        " (cairo and pango) cannot be loaded",
                kExitFailed);
  }
  drawing::PangoMeasure measure;
  drawing::Drawing drawing;
  const drawing::Point sheet = drawing::paperSize(paper);
  if (fan) {
    // A PDF fan takes the paper with its sides swapped, turning the sheet by a quarter. As SVG or
    // PNG its size follows from the number of generations, and --paper has no effect.
    const drawing::Point size = *format == Format::kPdf ? drawing::Point{sheet.y, sheet.x}
                                                        : drawing::fanPictureSize(generations);
    drawing = drawing::layOutFan(ancestry, size, {a.has("empty-boxes")}, measure);
  } else if (*format == Format::kPdf) {
    drawing = drawing::layOutPedigreePages(ancestry, paper, {a.has("empty-boxes")}, measure);
  } else {
    drawing = drawing::layOutPedigreePicture(ancestry, {a.has("empty-boxes")}, measure);
  }

  // The picture is made in memory, then written whole: a file that cannot
  // be made complete is not left behind.
  std::ostringstream bytes;
  const bool made = *format == Format::kPdf   ? drawing::renderPdf(drawing, bytes)
                    : *format == Format::kSvg ? drawing::writeSvg(drawing, bytes)
                                              : drawing::renderPng(drawing, bytes);
  if (!made) return fail(io, "the chart could not be drawn", kExitFailed);
  const std::string picture = std::move(bytes).str();

  if (output) {
    if (*output == "-") {
      // Cleared so that an errno found after the write was not left there by an earlier call.
      errno = 0;
      io.out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
      io.out.flush();
      if (!io.out) return unwritable(io);
    } else {
      std::string cause;
      // Asked before anything is written, since writing the chart over the file the source was
      // read from would destroy the user's data.
      if (source->readFrom(*output)) return refuseSourceAsOutput(*output, io);
      if (!writeWholeFile(*output, picture, cause)) {
        return fail(io, "cannot write " + *output + ": " + cause, kExitFailed);
      }
    }
  }
  // Printing comes after the output: a failed write returns before anything is printed, while a
  // failed print leaves the finished file in place. The bytes are a PDF here, because other
  // formats were refused above together with --print.
  if (print) {
    const drawing::PrintResult result =
        drawing::printPdf(picture, drawing.title, std::getenv("KORVEL_PRINTER"), KORVEL_PRINTER);
    // A nonzero status becomes the command's own exit status, with no message added.
    if (result.interruptedStatus != 0) return result.interruptedStatus;
    if (!result.printed) return fail(io, result.message, kExitFailed);
    // Goes to the messages, not to io.out, which with --output - carries the picture's bytes.
    io.messages << "korvel: " << result.message << "\n";
  }
  return kExitDone;
}

}  // namespace korvel::commands
