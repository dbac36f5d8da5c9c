#include "console/cups_printer.h"

#include <chrono>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/cups_job.h"
#include "console/ending.h"

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes kept for a job before they are handed to the server.
constexpr size_t kFlushBytes = 16384;
// A job that has had no bytes for this long is asked after before more go
// to it: the server may have ended it meanwhile.
constexpr double kPauseSeconds = 1.0;

// The text filter's options for a chart (cups-filters' texttopdf, of
// queues with a driver), so that each chart page is one sheet of A4 or
// Letter and no line is broken:
//   - 12 characters per inch, as the printer set-up gives a dot-matrix
//     printer: a printable width of 7.7 inches (A4 less the margins of the
//     PDF printer of cups-filters, a quarter inch each side) holds 93
//     columns, room for the charts' 79-column banners;
//   - 9 lines per inch: a printable height of 10 inches (Letter less the
//     PDF printer's half inch at the top and the bottom) holds 90 lines.
//     A chart page is longer than the 56 lines its count allows: the
//     Ahnentafel chart does not count the empty line before a generation
//     banner, so a page of one-line entries, each of a generation of its
//     own, prints 3 lines for every 2 it counts, and its last page adds the
//     end banner and the credit line: at most 87 lines.  The descent-line
//     chart stays below 70.
// The margins are the printer's own (its driver's printable area): the
// filter's margin options are points for texttopdf but columns and lines
// for the text-only printers' filter, so no one value suits both.
const std::vector<std::pair<const char*, const char*>> kTextPage = {{"cpi", "12"}, {"lpi", "9"}};

constexpr std::string_view kCupsPrefix = "cups:";
constexpr const char* kDefaultTitle = "KORVEL chart";

}  // namespace

// One print job in progress, and what the report has given it.
struct CupsPrinter::Job {
  CupsJob cups;
  bool raw = false;
  // Bytes of the document not yet handed to the server.
  std::string pending;
  // A text job's line end after a form feed, held back until more text
  // follows: after the last form feed it would feed a blank sheet.
  bool heldLineEnd = false;
  // When the report last gave the job bytes.
  Clock::time_point lastBytes = Clock::now();
};

CupsPrinter::CupsPrinter(FaultReporter& reporter, std::string destination)
    : reporter_(reporter), title_(kDefaultTitle) {
  const size_t slash = destination.find('/');
  if (slash != std::string::npos) {
    instance_ = destination.substr(slash + 1);
    destination.resize(slash);
  }
  name_ = std::move(destination);
}

CupsPrinter::~CupsPrinter() { abandon(); }

void CupsPrinter::beginReport(std::string_view title) {
  title_ = title;
  setup_.clear();
  textSent_ = false;
}

void CupsPrinter::write(std::string_view bytes) {
  checkInterrupt();
  textSent_ = true;
  if (!jobStillOpen() || !haveJob()) return;
  job_->lastBytes = Clock::now();
  if (job_->raw) {
    send(bytes);
    return;
  }
  std::string text = cp437TextToUtf8(bytes);
  if (text.empty()) return;
  if (job_->heldLineEnd) {
    job_->heldLineEnd = false;
    text.insert(0, "\r\n");
  }
  constexpr std::string_view kPageEnd = "\f\r\n";
  if (text.size() >= kPageEnd.size() &&
      std::string_view(text).substr(text.size() - kPageEnd.size()) == kPageEnd) {
    text.resize(text.size() - 2);
    job_->heldLineEnd = true;
  }
  send(text);
}

void CupsPrinter::control(std::string_view bytes) {
  checkInterrupt();
  // Commands before the report's first line are its printer set-up, which
  // every job of the report begins with.
  const bool setup = !textSent_;
  if (setup) setup_.append(bytes);
  if (!jobStillOpen()) return;
  const bool opening = !job_;
  // The job opens here too: a report's first bytes may be commands, and a
  // stopped queue is to be reported where the device would be.
  if (!haveJob()) return;
  job_->lastBytes = Clock::now();
  if (job_->raw && !(opening && setup)) send(bytes);
}

void CupsPrinter::release() {
  textSent_ = false;
  if (!job_) return;
  if (!flush()) return;
  if (job_->cups.finish()) {
    job_.reset();
    return;
  }
  // The server refused the document (too large, out of space...) or did
  // not answer: whatever it kept of the job is not to print.
  const std::string_view cause = job_->cups.cause();
  cancelJob();
  reportFault(cause);
}

void CupsPrinter::abandon() {
  if (job_) cancelJob();
}

bool CupsPrinter::haveJob() {
  if (job_) return true;
  reapCupsChildren();
  if (!cupsAvailable()) {
    reportFault({});
    return false;
  }
  auto job = std::make_unique<Job>();
  CupsJob& cups = job->cups;
  // The connection is let go before the fault is shown: the user may take
  // long to answer it.
  auto failed = [&] {
    const std::string_view cause = cups.cause();
    job.reset();
    reportFault(cause);
    return false;
  };
  if (!cups.connect()) return failed();
  if (!name_.empty() && !cups.serverAnswersFor(name_)) return failed();
  // A stopped queue would take the job and hold it: it is off line.
  if (!cups.findDestination(name_, instance_) || cups.destinationStopped()) return failed();
  job->raw = cups.takesDeviceBytes();
  if (cups.cutShort()) return failed();
  static const std::vector<std::pair<const char*, const char*>> kNoOptions;
  const char* format = job->raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  if (!cups.create(title_, format, job->raw ? kNoOptions : kTextPage)) return failed();
  job_ = std::move(job);
  if (job_->raw) job_->pending = setup_;
  return true;
}

bool CupsPrinter::jobStillOpen() {
  if (!job_) return true;
  Job& job = *job_;
  if (std::chrono::duration<double>(Clock::now() - job.lastBytes).count() < kPauseSeconds) {
    return true;
  }
  job.lastBytes = Clock::now();
  switch (job.cups.askState()) {
    case CupsJob::State::kOpen:
      return true;
    case CupsJob::State::kFailed: {
      const std::string_view cause = job.cups.cause();
      cancelJob();
      reportFault(cause);
      return false;
    }
    case CupsJob::State::kEnded:
      break;
  }
  job_.reset();
  reportFault({});
  return false;
}

bool CupsPrinter::send(std::string_view bytes) {
  job_->pending.append(bytes);
  if (job_->pending.size() < kFlushBytes) return true;
  return flush();
}

bool CupsPrinter::flush() {
  Job& job = *job_;
  if (job.pending.empty()) return true;
  const bool sent = job.cups.write(job.pending);
  job.pending.clear();
  if (sent) return true;
  // The job cannot be finished any more; the next write after Retry starts
  // a new one.
  const std::string_view cause = job.cups.cause();
  cancelJob();
  reportFault(cause);
  return false;
}

void CupsPrinter::cancelJob() {
  job_->cups.cancel();
  job_.reset();
}

void CupsPrinter::reportFault(std::string_view cause) {
  // A signal that ended the wait ends the program.
  checkInterrupt();
  if (cause.empty()) {
    reporter_.fault(kDeviceFault);
  } else {
    reporter_.deviceFault(cause);
  }
}

PrinterSetting readPrinterSetting(const char* value) {
  PrinterSetting setting;
  if (value == nullptr || *value == '\0') return setting;
  const std::string_view text(value);
  if (text.substr(0, kCupsPrefix.size()) == kCupsPrefix) {
    setting.kind = PrinterSetting::Kind::Cups;
    setting.name = text.substr(kCupsPrefix.size());
  } else {
    setting.kind = PrinterSetting::Kind::Device;
    setting.name = text;
  }
  return setting;
}

std::unique_ptr<Printer> choosePrinter(FaultReporter& reporter, const char* setting,
                                       const std::string& buildDevice) {
  const PrinterSetting chosen = readPrinterSetting(setting);
  switch (chosen.kind) {
    case PrinterSetting::Kind::Device:
      return std::make_unique<DevicePrinter>(reporter, chosen.name);
    case PrinterSetting::Kind::Cups:
      return std::make_unique<CupsPrinter>(reporter, chosen.name);
    case PrinterSetting::Kind::Unset:
      break;
  }
  if (cupsHasDefaultDestination()) return std::make_unique<CupsPrinter>(reporter, "");
  return std::make_unique<DevicePrinter>(reporter, buildDevice);
}

}  // namespace korvel
