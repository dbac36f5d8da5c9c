/*
 * Checks the two settings as text alone and returns the first complaint found, or an empty string.
 * settingsProblem passes over null and empty values, gives the printer to printerProblem and, only
 * if that finds nothing, the encoding to encodingProblem. No state is kept, and no device or queue
 * is looked up.
 */
#include "run/settings.h"

#include <string_view>

namespace korvel {
namespace {

constexpr std::string_view kCupsPrefix = "cups:";
constexpr size_t kMaxQueueName = 127;

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

// The bytes that CUPS itself refuses in the name of a queue.
bool queueNameByteAllowed(unsigned char ch) {
  // The byte must come in unsigned: as a negative char, a byte from 128 up (part of a UTF-8
  // letter, say) would count as a control code here.
  if (ch <= ' ' || ch == 127) return false;
  return std::string_view("/\\?'\"#").find(static_cast<char>(ch)) == std::string_view::npos;
}

std::string printerProblem(std::string_view value) {
  const std::string shown = "KORVEL_PRINTER=" + std::string(value);
  if (value.substr(0, kCupsPrefix.size()) == kCupsPrefix) {
    // A queue, or a queue and one of its instances (as lpoptions keeps
    // them): "NAME/INSTANCE".
    std::string_view queue = value.substr(kCupsPrefix.size());
    std::string_view instance;
    // Only the first slash splits: "cups:a/b/c" gives queue "a" and instance "b/c", whose own
    // slash the byte check below refuses.
    if (const size_t slash = queue.find('/'); slash != std::string_view::npos) {
      instance = queue.substr(slash + 1);
      queue = queue.substr(0, slash);
      if (queue.empty() || instance.empty()) {
        return shown + ": \"cups:NAME/INSTANCE\" needs both a queue and an instance";
      }
    }
    // An empty name passes both checks, which accepts "cups:" alone and a queue without an
    // instance.
    for (const std::string_view name : {queue, instance}) {
      if (name.size() > kMaxQueueName) {
        return shown + ": a CUPS queue or instance name has at most 127 characters";
      }
      for (const char ch : name) {
        if (!queueNameByteAllowed(static_cast<unsigned char>(ch))) {
          return shown + ": a CUPS queue name has no blanks, control codes or / \\ ? ' \" #";
        }
      }
    }
    return {};
  }
  // front() needs a non-empty value; settingsProblem sees to that before the call.
  if (value.front() != '/') {
    return shown + ": not a device path (starting with /), \"cups:\" or \"cups:NAME\"";
  }
  return {};
}

std::string encodingProblem(std::string_view value) {
  const std::string lower = lowered(value);
  if (lower == "utf-8" || lower == "utf8" || lower == "cp437" || lower == "ibm437") return {};
  return "KORVEL_REPORT_ENCODING=" + std::string(value) +
         ": not a known encoding (utf-8 or cp437)";
}

}  // namespace

std::string settingsProblem(const char* printer, const char* reportEncoding) {
  if (printer != nullptr && *printer != '\0') {
    std::string problem = printerProblem(printer);
    if (!problem.empty()) return problem;
  }
  if (reportEncoding != nullptr && *reportEncoding != '\0') return encodingProblem(reportEncoding);
  return {};
}

}  // namespace korvel
