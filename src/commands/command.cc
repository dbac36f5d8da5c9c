/*
 * Sorts a command's arguments into words and options, and writes the messages that go with a
 * failing exit status. Option values are kept as text, so checking what they mean is left to each
 * command.
 */
#include "commands/command.h"

#include <cerrno>
#include <cstring>

namespace korvel::commands {

bool Arguments::parse(const std::vector<std::string>& arguments,
                      const std::set<std::string>& valued, const std::set<std::string>& flags) {
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (optionsEnded || a == "-" || !a.starts_with('-')) {
      words_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      help_ = true;
      continue;
    }
    // An argument with a single dash, such as "-x", leaves the name empty and ends as an unknown
    // option.
    std::string name = a.starts_with("--") ? a.substr(2) : std::string();
    std::optional<std::string> inlineValue;
    if (const size_t equals = name.find('='); equals != std::string::npos) {
      // Split at the first "=", so "--title=a=b" gives the title "a=b".
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
    }
    if (valued.count(name) != 0) {
      if (inlineValue) {
        values_[name] = *inlineValue;
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, so "--output -" works and the loop
        // skips the value.
        values_[name] = arguments[++i];
      } else {
        error_ = "--" + name + " needs a value";
        return false;
      }
    } else if (flags.count(name) != 0 && !inlineValue) {
      values_[name] = "";
    } else {
      error_ = "unknown option '" + a + "'";
      return false;
    }
  }
  return true;
}

std::optional<std::string> Arguments::value(const std::string& option) const {
  const auto found = values_.find(option);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

int fail(CommandIo& io, std::string_view message, int status) {
  io.messages << "korvel: " << message << "\n";
  return status;
}

int unwritable(CommandIo& io) {
  // Read first, because writing the message may itself change errno.
  const int error = errno;
  return fail(io,
              std::string("cannot write the standard output: ") +
                  (error != 0 ? std::strerror(error) : "the write failed"),
              kExitFailed);
}

int usageError(CommandIo& io, std::string_view message, std::string_view usage) {
  io.messages << "korvel: " << message << "\n" << "usage: " << usage << "\n";
  return kExitUsage;
}

}  // namespace korvel::commands
