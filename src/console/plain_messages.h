// The messages of the commands on standard error, made safe for a terminal.
//
// A message names what the user typed ("no one in sample is named '...'",
// "cannot open ...") and what a file holds; an escape sequence in either
// (an argument pasted with its colour codes, a damaged name) would reach
// the terminal as a command: colours changed, the title set, the screen
// cleared.  PlainMessages passes every byte on but the control codes other
// than line feed and tab, which become "?".
#pragma once

#include <streambuf>

namespace korvel {

class PlainMessages : public std::streambuf {
 public:
  explicit PlainMessages(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  static char shown(char c);
  std::streambuf* target_;
};

}  // namespace korvel
