#include "console/cups_printer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/cp437.h"
#include "console/cups_library.h"
#include "console/ending.h"

namespace korvel {
namespace {

// How long to wait for the CUPS server to connect or to take data before
// the printer counts as off line.
constexpr int kConnectTimeoutMs = 30000;
constexpr double kTransferTimeoutSeconds = 30.0;
// At start-up a server that does not answer quickly is taken as none.
constexpr int kProbeTimeoutMs = 5000;

// The make and model that CUPS gives a queue without a driver: one that
// passes the job's bytes to the printer unchanged.
constexpr const char* kRawQueueModel = "Local Raw Printer";

constexpr std::string_view kCupsPrefix = "cups:";
constexpr const char* kDefaultTitle = "KORVEL chart";

// The loaded library; only called once cupsLibrary() has given one (every
// job and destination comes from a connection made through it).
const CupsLibrary& cups() { return *cupsLibrary(); }

// A connection to the CUPS server that the user's settings name
// (CUPS_SERVER, client.conf), or nullptr (also when there is no libcups).
http_t* connectToServer(int timeoutMs) {
  if (cupsLibrary() == nullptr) return nullptr;
  http_t* http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                     cups().cupsEncryption(), 1, timeoutMs, nullptr);
  if (http != nullptr) cups().httpSetTimeout(http, kTransferTimeoutSeconds, nullptr, nullptr);
  return http;
}

bool optionIs(const cups_dest_t* dest, const char* name, const char* value) {
  const char* found = cups().cupsGetOption(name, dest->num_options, dest->options);
  return found != nullptr && std::strcmp(found, value) == 0;
}

}  // namespace

// One print job in progress: its own connection, which carries the
// document from the job's first bytes to its end.
struct CupsPrinter::Job {
  ~Job() {
    if (info != nullptr) cups().cupsFreeDestInfo(info);
    if (dest != nullptr) cups().cupsFreeDests(1, dest);
    if (http != nullptr) cups().httpClose(http);
  }
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
  bool raw = false;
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

void CupsPrinter::beginReport(std::string_view title) { title_ = title; }

void CupsPrinter::write(std::string_view bytes) {
  checkInterrupt();
  if (!haveJob()) return;
  if (job_->raw) {
    send(bytes);
  } else {
    send(cp437TextToUtf8(bytes));
  }
}

void CupsPrinter::control(std::string_view bytes) {
  checkInterrupt();
  // The job opens here too: a report's first bytes may be commands, and a
  // stopped queue is to be reported where the device would be.
  if (!haveJob()) return;
  if (job_->raw) send(bytes);
}

void CupsPrinter::release() {
  if (!job_) return;
  const ipp_status_t status = cups().cupsFinishDestDocument(job_->http, job_->dest, job_->info);
  if (status <= IPP_STATUS_OK_CONFLICTING) {
    job_.reset();
    return;
  }
  // The server refused the document (too large, out of space...): whatever
  // it kept of the job is not to print.
  cancelJob();
  fault();
}

void CupsPrinter::abandon() {
  if (job_) cancelJob();
}

bool CupsPrinter::haveJob() {
  if (job_) return true;
  auto job = std::make_unique<Job>();
  // The connection is let go before the fault is shown: the user may take
  // long to answer it.
  auto failed = [&] {
    job.reset();
    fault();
    return false;
  };
  job->http = connectToServer(kConnectTimeoutMs);
  if (job->http != nullptr) {
    job->dest = cups().cupsGetNamedDest(job->http, name_.empty() ? nullptr : name_.c_str(),
                                        instance_.empty() ? nullptr : instance_.c_str());
  }
  // A stopped queue would take the job and hold it: it is off line.
  if (job->dest == nullptr || optionIs(job->dest, "printer-state", "5") ||
      optionIs(job->dest, "printer-is-accepting-jobs", "false")) {
    return failed();
  }
  job->raw = optionIs(job->dest, "printer-make-and-model", kRawQueueModel);
  job->info = cups().cupsCopyDestInfo(job->http, job->dest);
  if (job->info == nullptr ||
      cups().cupsCreateDestJob(job->http, job->dest, job->info, &job->id, title_.c_str(), 0,
                               nullptr) != IPP_STATUS_OK) {
    return failed();
  }
  job_ = std::move(job);
  const char* format = job_->raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  if (cups().cupsStartDestDocument(job_->http, job_->dest, job_->info, job_->id, title_.c_str(),
                                   format, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
    cancelJob();
    fault();
    return false;
  }
  return true;
}

void CupsPrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (cups().cupsWriteRequestData(job_->http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
    // The job cannot be finished any more; the next write after Retry
    // starts a new one.
    cancelJob();
    fault();
  }
}

void CupsPrinter::cancelJob() {
  // The job's own connection is in the middle of its document, so the
  // cancel goes on a second one; then the document is cut off.
  if (http_t* http = connectToServer(kConnectTimeoutMs)) {
    cups().cupsCancelDestJob(http, job_->dest, job_->id);
    cups().httpClose(http);
  }
  job_.reset();
}

void CupsPrinter::fault() { reporter_.fault(kDeviceFault); }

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

namespace {

// The question itself, in this process.
bool askForDefaultDestination() {
  http_t* http = connectToServer(kProbeTimeoutMs);
  if (http == nullptr) return false;
  cups_dest_t* dest = cups().cupsGetNamedDest(http, nullptr, nullptr);
  const bool found = dest != nullptr;
  if (found) cups().cupsFreeDests(1, dest);
  cups().httpClose(http);
  return found;
}

}  // namespace

bool cupsHasDefaultDestination() {
  // Asked in a child process, so that a run that does not print through
  // CUPS never loads libcups (and the memory it takes) itself.
  const pid_t child = fork();
  if (child < 0) return askForDefaultDestination();
  if (child == 0) _exit(askForDefaultDestination() ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
