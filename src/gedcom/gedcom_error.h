// The one failure of reading a GEDCOM file: what is wrong and on which line.
#pragma once

#include <stdexcept>
#include <string>

namespace korvel::gedcom {

// Input that cannot be imported.  what() reads "line N: message" (or just
// the message when no line is to blame, line 0).
class GedcomError : public std::runtime_error {
 public:
  GedcomError(int line, const std::string& message)
      : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
        line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

}  // namespace korvel::gedcom
