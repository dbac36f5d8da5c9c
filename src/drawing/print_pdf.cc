#include "drawing/print_pdf.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "console/cups_job.h"
#include "console/cups_printer.h"
#include "console/ending.h"

namespace korvel::drawing {
namespace {

// The PDF goes to the server in pieces of this size, each write on its own
// time limit and checked.
constexpr size_t kWriteBytes = 16384;

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

PrintResult refused(std::string message) { return {false, std::move(message), 0}; }

PrintResult cannotPrint(std::string_view cause) {
  return refused("cannot print: " + std::string(cause));
}

void onSignal(int signal) {
  // A second signal before the first has ended the command ends it now;
  // the job's watcher cancels the job.
  if (gPendingSignal != 0) _exit(128 + signal);
  gPendingSignal = signal;
  endCupsWaits();
}

// For the time of the printing, the terminating signals only set
// gPendingSignal (without SA_RESTART), so that every wait for the server
// ends at once and the job is cancelled on the way out.  A signal ignored
// when the command started (nohup) stays ignored.
class CaughtSignals {
 public:
  CaughtSignals() {
    for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
      struct sigaction action = {};
      action.sa_handler = onSignal;
      sigemptyset(&action.sa_mask);
      installed_[i] = sigaction(kCaughtSignals[i], nullptr, &previous_[i]) == 0 &&
                      previous_[i].sa_handler != SIG_IGN &&
                      sigaction(kCaughtSignals[i], &action, nullptr) == 0;
    }
  }
  ~CaughtSignals() {
    for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
      if (installed_[i]) sigaction(kCaughtSignals[i], &previous_[i], nullptr);
    }
  }
  CaughtSignals(const CaughtSignals&) = delete;
  CaughtSignals& operator=(const CaughtSignals&) = delete;

 private:
  struct sigaction previous_[std::size(kCaughtSignals)] = {};
  bool installed_[std::size(kCaughtSignals)] = {};
};

PrintResult interrupted() { return {false, {}, 128 + static_cast<int>(gPendingSignal)}; }

// The failure of a call on `job`: a signal that cut it short ends the
// command; else the cause the server showed, or `otherwise`.
PrintResult failedCall(const CupsJob& job, std::string_view otherwise) {
  if (gPendingSignal != 0) return interrupted();
  const std::string_view cause = job.cause();
  return cannotPrint(cause.empty() ? otherwise : cause);
}

PrintResult printOnCups(std::string_view pdf, const std::string& title, std::string name) {
  std::string instance;
  const std::string shownName = name;
  if (const size_t slash = name.find('/'); slash != std::string::npos) {
    instance = name.substr(slash + 1);
    name.resize(slash);
  }
  reapCupsChildren();
  CupsJob job;
  if (!job.connect()) return failedCall(job, kNoAnswerCause);
  if (!name.empty() && !job.serverAnswersFor(name)) return failedCall(job, kNoAnswerCause);
  if (!job.findDestination(name, instance)) {
    return failedCall(
        job, name.empty() ? "CUPS has no default destination" : "CUPS has no queue " + shownName);
  }
  if (name.empty()) name = job.destination().name;
  const bool raw = job.takesDeviceBytes();
  if (job.cutShort()) return failedCall(job, kNoAnswerCause);
  if (raw) {
    return cannotPrint("the CUPS queue " + name +
                       " is a raw queue, which passes a printer's own bytes and cannot print a "
                       "picture");
  }
  if (job.destinationStopped()) {
    return cannotPrint("the CUPS queue " + name + " is stopped or does not accept jobs");
  }
  if (!job.create(title, CUPS_FORMAT_PDF, {})) {
    return failedCall(job, "the CUPS queue " + name + " refused the job");
  }
  for (size_t at = 0; at < pdf.size(); at += kWriteBytes) {
    if (gPendingSignal != 0 || !job.write(pdf.substr(at, kWriteBytes))) {
      // The document is cut off: the job goes.
      job.cancel();
      return failedCall(job, "the CUPS queue " + name + " did not take the chart");
    }
  }
  if (!job.finish()) {
    job.cancel();
    return failedCall(job, "the CUPS queue " + name + " did not take the chart");
  }
  return {true, "sent to the CUPS queue " + name + " as job " + std::to_string(job.id()), 0};
}

}  // namespace

PrintResult printPdf(std::string_view pdf, const std::string& title, const char* setting,
                     const std::string& buildDevice) {
  const CaughtSignals signals;
  PrinterSetting chosen = readPrinterSetting(setting);
  if (chosen.kind == PrinterSetting::Kind::Unset) {
    if (cupsHasDefaultDestination()) {
      chosen.kind = PrinterSetting::Kind::Cups;
    } else {
      chosen.kind = PrinterSetting::Kind::Device;
      chosen.name = buildDevice;
    }
  }
  if (gPendingSignal != 0) return interrupted();
  if (chosen.kind == PrinterSetting::Kind::Device) {
    return cannotPrint("the printer is the device " + chosen.name +
                       ", which cannot print a picture; set KORVEL_PRINTER=cups:QUEUE to print "
                       "through CUPS");
  }
  if (!cupsAvailable())
    return cannotPrint("CUPS printing is not available (libcups cannot be loaded)");
  return printOnCups(pdf, title, chosen.name);
}

}  // namespace korvel::drawing
