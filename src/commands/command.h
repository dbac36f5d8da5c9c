// What every command of the command line is made of: its streams, its exit
// statuses, and the reading of its arguments.
//
// A command is a function over the shared readers and writers:
//     int runSomething(const Arguments& arguments, CommandIo& io);
// listed once in commands/commands.cc with its usage and help, from which
// `korvel --help`, `korvel COMMAND --help` and the dispatch are made.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::commands {

// Exit statuses of the commands.
constexpr int kExitDone = 0;
constexpr int kExitNotFound = 1;  // not found, no line, not related, a failure
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;     // a wrong command line, or an ambiguous person

struct CommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& messages;
};

// The words and options of one command's arguments.  Options are
// "--name VALUE", "--name=VALUE" or a flag "--name"; "--" ends them, so
// that a word may begin with "-" ("-" alone is always a word: standard
// input).
class Arguments {
 public:
  // `valued` and `flags` are the option names the command takes, without
  // "--".  False with error() set for an unknown option or a value missing.
  bool parse(const std::vector<std::string>& arguments, const std::set<std::string>& valued,
             const std::set<std::string>& flags);

  const std::vector<std::string>& words() const { return words_; }
  bool has(const std::string& option) const { return values_.count(option) != 0; }
  // The value of an option given with one; the last one counts.
  std::optional<std::string> value(const std::string& option) const;
  const std::string& error() const { return error_; }
  bool help() const { return help_; }

 private:
  std::vector<std::string> words_;
  std::map<std::string, std::string> values_;
  std::string error_;
  bool help_ = false;
};

// "korvel: " and the message, to the messages stream; returns `status`.
int fail(CommandIo& io, std::string_view message, int status);
// Standard output that could not be written: "korvel: cannot write the
// standard output: " and the system's cause (errno, when a write set it);
// returns kExitFailed.
int unwritable(CommandIo& io);
// A wrong command line: the message and the command's usage line(s);
// returns kExitUsage.
int usageError(CommandIo& io, std::string_view message, std::string_view usage);

}  // namespace korvel::commands
