// The program's version, from the one place it is set (the CMake project's
// version and release date), for the title, --version, the GEDCOM header,
// the manual page and the package.
#pragma once

namespace korvel {

inline constexpr const char* kVersionNumber = KORVEL_VERSION;
// The title's version line: "Version N  dd Mon yyyy" (24 characters).
inline constexpr const char* kVersionLine = "Version " KORVEL_VERSION "  " KORVEL_RELEASE_DATE;

}  // namespace korvel
