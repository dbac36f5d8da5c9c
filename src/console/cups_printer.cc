#include "console/cups_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "console/cp437.h"
#include "console/cups_library.h"
#include "console/ending.h"

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;

// How long one CUPS call (connecting, a question about the destination,
// the job's creation, a write, the document's end, a cancel) may wait for
// the server before the printer counts as off line.
constexpr double kCallLimitSeconds = 5.0;
// At start-up a server that does not answer within this time is taken as
// none: the title must not wait for it.
constexpr double kProbeLimitSeconds = 0.8;
// libcups waits for its socket in slices of this length, and between them
// asks keepWaiting() whether to go on: a signal ends a wait within it.
constexpr double kWaitSliceSeconds = 0.1;
// Bytes kept for a job before they are handed to the server.
constexpr size_t kFlushBytes = 16384;
// A job that has had no bytes for this long is asked after before more go
// to it: the server may have ended it meanwhile.
constexpr double kPauseSeconds = 1.0;
// The job-state from which on a job is over (canceled, aborted, completed).
constexpr int kJobEnded = IPP_JSTATE_CANCELED;

constexpr std::string_view kNoAnswerCause = "the CUPS server does not answer";
constexpr std::string_view kPasswordCause = "the CUPS server asks for a password";

// The make and model that CUPS gives a queue without a driver: one that
// passes the job's bytes to the printer unchanged.
constexpr const char* kRawQueueModel = "Local Raw Printer";
// The printer-type bit of a class (CUPS_PRINTER_CLASS).
constexpr long kClassType = 0x0001;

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
constexpr const char* kTextPage[][2] = {{"cpi", "12"}, {"lpi", "9"}};

constexpr std::string_view kCupsPrefix = "cups:";
constexpr const char* kDefaultTitle = "KORVEL chart";

// What a job's watcher reads when the job needs nothing more from it.
constexpr char kJobDone = 'd';

// The loaded library; only called once cupsLibrary() has given one (every
// job and destination comes from a connection made through it).
const CupsLibrary& cups() { return *cupsLibrary(); }

bool succeeded(ipp_status_t status) {
  // Every status of the successful class, such as
  // successful-ok-ignored-or-substituted-attributes for an option the
  // server does not take.
  return status < 0x0100;
}

// The clock of one CUPS call on a connection.
struct Waiting {
  explicit Waiting(double seconds = kCallLimitSeconds) : limit(seconds) {}
  // A call begins: its time runs from now.
  void start() {
    startedAt = Clock::now();
    timedOut = false;
    clearPasswordRequest();
  }
  double elapsed() const { return std::chrono::duration<double>(Clock::now() - startedAt).count(); }
  double limit;
  Clock::time_point startedAt = Clock::now();
  // The call gave up because the server took too long.
  bool timedOut = false;
};

// libcups's question after each slice of a wait: 1 to go on waiting, 0 to
// give up.  A terminating signal gives up at once (the caller then ends the
// program); a suspend is carried out here, and the time stopped does not
// count.
int keepWaiting(http_t* http, void* data) {
  static_cast<void>(http);
  Waiting& waiting = *static_cast<Waiting*>(data);
  if (gPendingSignal != 0) return 0;
  if (gPendingJobControl != 0) {
    handleJobControl();
    waiting.startedAt = Clock::now();
    if (gPendingSignal != 0) return 0;
  }
  if (waiting.elapsed() >= waiting.limit) {
    waiting.timedOut = true;
    return 0;
  }
  return 1;
}

// libcups's connect gives up when the int it is given is set: the
// terminal's pending signal is one (an int on this system), so a signal
// ends that wait too.
int* connectCancel() {
  static_assert(std::is_same_v<std::sig_atomic_t, int>);
  return const_cast<int*>(&gPendingSignal);
}

// A connection to the CUPS server that the user's settings name
// (CUPS_SERVER, client.conf), or nullptr (also when there is no libcups).
// Its waits run on `waiting`'s clock.
http_t* connectToServer(Waiting& waiting) {
  if (cupsLibrary() == nullptr) return nullptr;
  waiting.start();
  http_t* http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                     cups().cupsEncryption(), 1,
                                     static_cast<int>(waiting.limit * 1000), connectCancel());
  if (http == nullptr) {
    // Refused at once: there is no server.  Not connected in time: one
    // that does not answer.
    if (waiting.elapsed() >= waiting.limit) waiting.timedOut = true;
    return nullptr;
  }
  cups().httpSetTimeout(http, kWaitSliceSeconds, keepWaiting, &waiting);
  return http;
}

bool optionIs(const cups_dest_t* dest, const char* name, const char* value) {
  const char* found = cups().cupsGetOption(name, dest->num_options, dest->options);
  return found != nullptr && std::strcmp(found, value) == 0;
}

// Whether the last call on `waiting`'s connection was cut short: libcups
// may then report the status of the call before it as the call's own.
bool cutShort(const Waiting& waiting) {
  return waiting.timedOut || gPendingSignal != 0 || passwordWasAsked();
}

// Why the last call on `waiting`'s connection failed, when the server said
// or showed it; empty otherwise.
std::string_view causeOf(const Waiting& waiting) {
  if (passwordWasAsked()) return kPasswordCause;
  if (waiting.timedOut) return kNoAnswerCause;
  return {};
}

// Children let go of that may still be running (a watcher cancelling a
// job); reaped when the next job opens.
std::vector<pid_t>& unreaped() {
  static std::vector<pid_t> pids;
  return pids;
}

void reapChildren() {
  auto& pids = unreaped();
  for (size_t i = 0; i < pids.size();) {
    int status = 0;
    if (waitpid(pids[i], &status, WNOHANG) != 0) {
      pids.erase(pids.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

// A child process leaves the program's terminal and its signals alone: its
// own session, the terminal's signals ignored, only `keep` (as standard
// input) and /dev/null open.
void detachChild(int keep) {
  setsid();
  for (const int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
    signal(sig, SIG_IGN);
  }
  for (const int sig : {SIGCONT, SIGWINCH, SIGCHLD}) signal(sig, SIG_DFL);
  gPendingSignal = 0;
  gPendingJobControl = 0;
  if (keep != 0) dup2(keep, 0);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
  }
  closefrom(3);
}

// The watcher of job `id` on `dest`: reads standard input until the
// program says the job is done, or until it ends without saying so; then
// it cancels the job.
[[noreturn]] void watchJob(const cups_dest_t* dest, int id) {
  char mark = 0;
  ssize_t n;
  do {
    n = ::read(0, &mark, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1 && mark == kJobDone) _exit(0);
  Waiting waiting;
  if (http_t* http = connectToServer(waiting)) {
    waiting.start();
    cups().cupsCancelDestJob(http, const_cast<cups_dest_t*>(dest), id);
    cups().httpClose(http);
  }
  _exit(0);
}

// The process that cancels a job the program leaves behind.
class Watcher {
 public:
  Watcher() = default;
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() { handOver(false); }

  void start(const cups_dest_t* dest, int id) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    if (pid == 0) {
      // Its copy of the write end would keep it from seeing the program end.
      ::close(fds[1]);
      detachChild(fds[0]);
      watchJob(dest, id);
    }
    ::close(fds[0]);
    pid_ = pid;
    fd_ = fds[1];
  }

  // The job is finished or cancelled: the watcher ends without a word to
  // the server.
  void dismiss() {
    if (fd_ < 0) return;
    ssize_t n;
    do {
      n = ::write(fd_, &kJobDone, 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd_);
    fd_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  // The watcher cancels the job; `wait`: the program waits for that (for
  // as long as the watcher's own calls may take, and not after a signal).
  void handOver(bool wait) {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    const auto deadline = Clock::now() + std::chrono::duration<double>(2 * kCallLimitSeconds + 1.0);
    while (wait && gPendingSignal == 0 && Clock::now() < deadline) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        pid_ = -1;
        return;
      }
      usleep(10000);
    }
    unreaped().push_back(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace

// One print job in progress: its own connection, which carries the
// document from the job's first bytes to its end.
struct CupsPrinter::Job {
  ~Job() {
    closeConnection();
    if (info != nullptr) cups().cupsFreeDestInfo(info);
    if (dest != nullptr) cups().cupsFreeDests(1, dest);
  }
  void closeConnection() {
    if (http != nullptr) cups().httpClose(http);
    http = nullptr;
  }
  Waiting waiting;
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
  bool raw = false;
  // Bytes of the document not yet handed to the server.
  std::string pending;
  // A text job's line end after a form feed, held back until more text
  // follows: after the last form feed it would feed a blank sheet.
  bool heldLineEnd = false;
  // When the report last gave the job bytes.
  Clock::time_point lastBytes = Clock::now();
  Watcher watcher;
};

namespace {

// Whether `job`'s destination takes the device's bytes: a raw queue, or a
// class whose printers are all raw queues.
bool takesDeviceBytes(CupsPrinter::Job& job);

// Whether the server answers, on the job's connection and within its time
// limit, a question about the queue `name` (whether or not it has one).
// Asked before cupsGetNamedDest: when that gets no answer for a name, it
// looks further on a connection of its own that has no time limit.
bool serverAnswersFor(CupsPrinter::Job& job, const std::string& name);

}  // namespace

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
  Job& job = *job_;
  job.waiting.start();
  const ipp_status_t status = cups().cupsFinishDestDocument(job.http, job.dest, job.info);
  if (succeeded(status) && !cutShort(job.waiting)) {
    job.watcher.dismiss();
    job_.reset();
    return;
  }
  // The server refused the document (too large, out of space...) or did
  // not answer: whatever it kept of the job is not to print.
  const std::string_view cause = causeOf(job.waiting);
  cancelJob();
  reportFault(cause);
}

void CupsPrinter::abandon() {
  if (job_) cancelJob();
}

bool CupsPrinter::haveJob() {
  if (job_) return true;
  reapChildren();
  auto job = std::make_unique<Job>();
  // The connection is let go before the fault is shown: the user may take
  // long to answer it.
  auto failed = [&] {
    const std::string_view cause = causeOf(job->waiting);
    job.reset();
    reportFault(cause);
    return false;
  };
  job->http = connectToServer(job->waiting);
  if (job->http == nullptr) return failed();
  if (!name_.empty() && !serverAnswersFor(*job, name_)) return failed();
  job->waiting.start();
  job->dest = cups().cupsGetNamedDest(job->http, name_.empty() ? nullptr : name_.c_str(),
                                      instance_.empty() ? nullptr : instance_.c_str());
  // A stopped queue would take the job and hold it: it is off line.
  if (job->dest == nullptr || cutShort(job->waiting) || optionIs(job->dest, "printer-state", "5") ||
      optionIs(job->dest, "printer-is-accepting-jobs", "false")) {
    return failed();
  }
  job->raw = takesDeviceBytes(*job);
  if (cutShort(job->waiting)) return failed();
  job->waiting.start();
  job->info = cups().cupsCopyDestInfo(job->http, job->dest);
  if (job->info == nullptr || cutShort(job->waiting)) return failed();
  int numOptions = 0;
  cups_option_t* options = nullptr;
  if (!job->raw) {
    for (const auto& option : kTextPage) {
      numOptions = cups().cupsAddOption(option[0], option[1], numOptions, &options);
    }
  }
  job->waiting.start();
  const ipp_status_t created = cups().cupsCreateDestJob(job->http, job->dest, job->info, &job->id,
                                                        title_.c_str(), numOptions, options);
  cups().cupsFreeOptions(numOptions, options);
  if (!succeeded(created) || job->id <= 0 || cutShort(job->waiting)) {
    // A job the server made after all is not left behind.
    if (job->id > 0) {
      job->watcher.start(job->dest, job->id);
      job->watcher.handOver(gPendingSignal == 0 && !job->waiting.timedOut);
    }
    return failed();
  }
  job->watcher.start(job->dest, job->id);
  job_ = std::move(job);
  const char* format = job_->raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  job_->waiting.start();
  if (cups().cupsStartDestDocument(job_->http, job_->dest, job_->info, job_->id, title_.c_str(),
                                   format, 0, nullptr, 1) != HTTP_STATUS_CONTINUE ||
      cutShort(job_->waiting)) {
    const std::string_view cause = causeOf(job_->waiting);
    cancelJob();
    reportFault(cause);
    return false;
  }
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
  const char* uri =
      cups().cupsGetOption("printer-uri-supported", job.dest->num_options, job.dest->options);
  if (uri == nullptr) return true;
  // Asked on a connection of its own: the job's is in the middle of the
  // document.  A server that does not answer, or asks for a password, is
  // the fault of the job.
  Waiting waiting;
  http_t* http = connectToServer(waiting);
  if (http == nullptr) return !cutShort(waiting) || jobFailed(causeOf(waiting), waiting.timedOut);
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "job-state");
  waiting.start();
  ipp_t* response = cups().cupsDoRequest(http, request, "/");
  cups().httpClose(http);
  if (response == nullptr)
    return !cutShort(waiting) || jobFailed(causeOf(waiting), waiting.timedOut);
  ipp_attribute_t* state = cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  const bool ended = state != nullptr && cups().ippGetInteger(state, 0) >= kJobEnded;
  cups().ippDelete(response);
  if (!ended) return true;
  job.closeConnection();
  job.watcher.dismiss();
  job_.reset();
  reportFault({});
  return false;
}

bool CupsPrinter::jobFailed(std::string_view cause, bool noAnswer) {
  job_->waiting.timedOut = noAnswer;
  cancelJob();
  reportFault(cause);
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
  job.waiting.start();
  http_status_t status =
      cups().cupsWriteRequestData(job.http, job.pending.data(), job.pending.size());
  // A write smaller than libcups's buffer only fills the buffer, and a
  // failure to pass the buffer on later goes unreported: it is passed on
  // here and its result checked.
  if (status == HTTP_STATUS_CONTINUE && cups().httpFlushWrite(job.http) < 0) {
    status = HTTP_STATUS_ERROR;
  }
  job.pending.clear();
  if (status == HTTP_STATUS_CONTINUE && !cutShort(job.waiting)) return true;
  // The job cannot be finished any more; the next write after Retry starts
  // a new one.
  const std::string_view cause = causeOf(job.waiting);
  cancelJob();
  reportFault(cause);
  return false;
}

void CupsPrinter::cancelJob() {
  Job& job = *job_;
  // The document is cut off first; the cancel goes on a connection of the
  // watcher's own.  The program waits for it only when the server has been
  // answering and no signal is ending the run.
  const bool wait = gPendingSignal == 0 && !job.waiting.timedOut;
  job.closeConnection();
  job.watcher.handOver(wait);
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

namespace {

bool serverAnswersFor(CupsPrinter::Job& job, const std::string& name) {
  const std::string uri = "ipp://localhost/printers/" + name;
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-name");
  job.waiting.start();
  ipp_t* response = cups().cupsDoRequest(job.http, request, "/");
  if (response == nullptr) return false;
  cups().ippDelete(response);
  return true;
}

bool takesDeviceBytes(CupsPrinter::Job& job) {
  if (optionIs(job.dest, "printer-make-and-model", kRawQueueModel)) return true;
  const char* type = cups().cupsGetOption("printer-type", job.dest->num_options, job.dest->options);
  const char* uri =
      cups().cupsGetOption("printer-uri-supported", job.dest->num_options, job.dest->options);
  if (type == nullptr || (std::strtol(type, nullptr, 10) & kClassType) == 0 || uri == nullptr) {
    return false;
  }
  // A class: raw when each of its printers is.
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "member-names");
  job.waiting.start();
  ipp_t* response = cups().cupsDoRequest(job.http, request, "/");
  if (response == nullptr) return false;
  ipp_attribute_t* members = cups().ippFindAttribute(response, "member-names", IPP_TAG_NAME);
  const int count = members == nullptr ? 0 : cups().ippGetCount(members);
  bool raw = count > 0;
  for (int i = 0; raw && i < count; ++i) {
    const char* name = cups().ippGetString(members, i, nullptr);
    job.waiting.start();
    cups_dest_t* member =
        name == nullptr ? nullptr : cups().cupsGetNamedDest(job.http, name, nullptr);
    raw = member != nullptr && optionIs(member, "printer-make-and-model", kRawQueueModel);
    if (member != nullptr) cups().cupsFreeDests(1, member);
  }
  cups().ippDelete(response);
  return raw;
}

}  // namespace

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
  Waiting waiting(kProbeLimitSeconds);
  http_t* http = connectToServer(waiting);
  if (http == nullptr) return false;
  waiting.start();
  cups_dest_t* dest = cups().cupsGetNamedDest(http, nullptr, nullptr);
  const bool found = dest != nullptr;
  if (found) cups().cupsFreeDests(1, dest);
  cups().httpClose(http);
  return found;
}

}  // namespace

bool cupsHasDefaultDestination() {
  // Asked in a child process, so that a run that does not print through
  // CUPS never loads libcups (and the memory it takes) itself, and so that
  // a server that does not answer costs no more than the time limit: the
  // child is ended then, wherever it waits.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    // The terminal's signal handling is the program's, not this child's:
    // a signal simply ends it.
    for (const int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
    signal(SIGTSTP, SIG_IGN);
    ::close(fds[0]);
    const char answer = askForDefaultDestination() ? 'y' : 'n';
    ssize_t n;
    do {
      n = ::write(fds[1], &answer, 1);
    } while (n < 0 && errno == EINTR);
    _exit(0);
  }
  ::close(fds[1]);
  const auto deadline = Clock::now() + std::chrono::duration<double>(kProbeLimitSeconds);
  bool found = false;
  // A terminating signal ends the wait too; the program ends at its next
  // look at the signal.
  while (gPendingSignal == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd in{fds[0], POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      char answer = 0;
      found = ::read(fds[0], &answer, 1) == 1 && answer == 'y';
    }
    break;
  }
  ::close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return found;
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
