// `korvel ahnentafel SOURCE PERSON [--generations N] [--output FILE]
// [--encoding utf-8|cp437]`: the Ahnentafel chart of PERSON for N
// generations (default 10, 1 to 53): the lines that the dialogue's chart
// writes to AHNENTAF.TXT for that base and number of generations, from the
// same chart writer, over the index's entries made one by one as the chart
// lists them (commands/ancestor_entries.h).
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"

namespace korvel::commands {

int runAhnentafel(const std::vector<std::string>& arguments, CommandIo& io);

}  // namespace korvel::commands
