// `korvel pedigree SOURCE PERSON [--generations N] [--fan] [--paper a4|letter]
// [--empty-boxes] [--format pdf|svg|png] [--print] [--output FILE]`: the
// ancestors of PERSON drawn as a pedigree chart (PERSON at the left, parents
// to the right) or, with --fan, as a fan chart, in PDF, SVG or PNG; --print
// sends the PDF to the CUPS printer.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/source.h"
#include "drawing/ancestry.h"

namespace korvel::commands {

int runPedigree(const std::vector<std::string>& arguments, CommandIo& io);

// The ancestors of `rin` in the source for `generations` generations, with
// the texts the charts show (UTF-8).
drawing::Ancestry ancestryOf(Source& source, int rin, int generations);

}  // namespace korvel::commands
