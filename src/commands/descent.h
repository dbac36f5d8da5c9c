// `korvel descent SOURCE ANCESTOR DESCENDANT [--title TEXT] [--output FILE]
// [--encoding utf-8|cp437]`: the descent-line chart from any ancestor down
// to any descendant, with the relationship sentence: the lines that the
// dialogue's chart writes to DESCDAT.TXT when the index is built for the
// descendant with 53 generations.
//
// That index is never built (with pedigree collapse 53 generations are
// billions of entries).  The dialogue's chart starts from the ancestor's
// last entry in the index, the highest Ahnentafel number it has there: the
// line from the deepest generation the ancestor stands in, and in that
// generation the one that goes up through mothers first.  findDescentLine
// finds that line with one walk up from the descendant, each person once
// per generation (53 generations at most), and one walk back down it;
// writeDescentChart then runs the dialogue's chart writer over an index of
// that line alone (its people, and the other parent beside each of them),
// which the chart reads exactly as it reads the whole index.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "commands/source.h"

namespace korvel::commands {

// A line of descent: from the ancestor (first) down to the descendant
// (last), each person a parent of the next, with the Ahnentafel number each
// has in the descendant's index (the descendant 1).
struct DescentLine {
  std::vector<int> rins;
  std::vector<double> numbers;
};

// The line that the dialogue's chart draws from `ancestor` down to
// `descendant`; nothing when the ancestor is not among the descendant's
// ancestors of 53 generations.
std::optional<DescentLine> findDescentLine(const Source& source, int ancestor, int descendant);

// A line along given people (ancestor first, each a parent of the next; a
// parent who is both husband and wife counts as the mother, as in the
// index); nothing when one is not a parent of the next or the line is
// longer than 53 generations.
std::optional<DescentLine> descentLineThrough(const Source& source, const std::vector<int>& rins);

// Runs the chart writer over `line` with source.program()'s report lines
// (p.reportLines, set by the caller): the title block (the title centred,
// then a line of one blank), the entries, the relationship sentence and the
// credit line.  False when the chart could not be completed.
bool writeDescentChart(Source& source, const DescentLine& line, const std::string& title);

int runDescent(const std::vector<std::string>& arguments, CommandIo& io);

}  // namespace korvel::commands
