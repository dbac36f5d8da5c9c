// The settings of a run (environment variables), checked before anything is
// shown: a value the program does not know is a mistake of the user's, said
// at once, rather than quietly replaced by the default.
#pragma once

#include <string>

namespace korvel {

// What is wrong with the settings KORVEL_PRINTER and KORVEL_REPORT_ENCODING
// (each null when unset), as one line without "korvel: "; empty when both
// are sound.  An empty value counts as unset.
//   KORVEL_PRINTER          an absolute device path, "cups:", "cups:NAME" or
//                           "cups:NAME/INSTANCE" (each name 1 to 127 bytes,
//                           none of them a blank, a control code,
//                           / \ ? ' " or #)
//   KORVEL_REPORT_ENCODING  "utf-8" or "utf8", "cp437" or "ibm437", any case
std::string settingsProblem(const char* printer, const char* reportEncoding);

}  // namespace korvel
