// The program's version and maker lines, shown under the title and named by
// the commands (--version, the GEDCOM export's header).
#pragma once

namespace korvel {

// Second and third title lines (the second is 24 characters long).
inline constexpr const char* kVersionLine = "Version 1.0  22 Dec 2026";
inline constexpr const char* kMakerLine = "Charts from PAF 2 data files - KORVEL team";

}  // namespace korvel
