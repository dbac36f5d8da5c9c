#include "console/cups_job.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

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
// The job-state from which on a job is over (canceled, aborted, completed).
constexpr int kJobEnded = IPP_JSTATE_CANCELED;

// The make and model that CUPS gives a queue without a driver: one that
// passes the job's bytes to the printer unchanged.
constexpr const char* kRawQueueModel = "Local Raw Printer";
// The printer-type bit of a class (CUPS_PRINTER_CLASS).
constexpr long kClassType = 0x0001;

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

// libcups's question after each slice of a wait: 1 to go on waiting, 0 to
// give up.  A terminating signal gives up at once (the caller then ends the
// program); a suspend is carried out here, and the time stopped does not
// count.
int keepWaiting(http_t* http, void* data) {
  static_cast<void>(http);
  CupsWaiting& waiting = *static_cast<CupsWaiting*>(data);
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

// The sockets of the open connections, for endCupsWaits(); -1 marks a free
// place.  A job's connection and one question on the side are the most
// that are open at a time.
volatile std::sig_atomic_t gOpenSockets[4] = {-1, -1, -1, -1};

void noteSocket(http_t* http) {
  const int fd = cups().httpGetFd(http);
  for (auto& slot : gOpenSockets) {
    if (slot == -1) {
      slot = fd;
      return;
    }
  }
}

// Lets go of a connection made by connectToServer.
void closeServerConnection(http_t* http) {
  const int fd = cups().httpGetFd(http);
  for (auto& slot : gOpenSockets) {
    if (slot == fd) slot = -1;
  }
  cups().httpClose(http);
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
http_t* connectToServer(CupsWaiting& waiting) {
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
  noteSocket(http);
  return http;
}

bool optionIs(const cups_dest_t* dest, const char* name, const char* value) {
  const char* found = cups().cupsGetOption(name, dest->num_options, dest->options);
  return found != nullptr && std::strcmp(found, value) == 0;
}

bool cutShortOf(const CupsWaiting& waiting) {
  return waiting.timedOut || gPendingSignal != 0 || passwordWasAsked();
}

std::string_view causeOf(const CupsWaiting& waiting) {
  if (passwordWasAsked()) return kPasswordCause;
  if (waiting.timedOut) return kNoAnswerCause;
  return {};
}

std::vector<pid_t>& unreaped() {
  static std::vector<pid_t> pids;
  return pids;
}

// A child process leaves the program's terminal and its signals alone: its
// own session, the terminal's signals ignored, only `keep` (as standard
// input) and /dev/null open.
// fork() with every signal held until the child has set its own handling:
// a signal that came between the fork and that would run the program's
// handler in the child (whose end of waits shuts down the sockets it shares
// with the program).  The parent's signals are let go at once; the child
// lets them go with releaseSignals(previous) once it is set up.
pid_t forkWithSignalsHeld(sigset_t& previous) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const pid_t pid = fork();
  if (pid != 0) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return pid;
}

void releaseSignals(const sigset_t& previous) { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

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
  CupsWaiting waiting(kCallLimitSeconds);
  if (http_t* http = connectToServer(waiting)) {
    waiting.start();
    cups().cupsCancelDestJob(http, const_cast<cups_dest_t*>(dest), id);
    closeServerConnection(http);
  }
  _exit(0);
}

}  // namespace

bool cupsAvailable() { return cupsLibrary() != nullptr; }

void endCupsWaits() {
  for (const auto& slot : gOpenSockets) {
    const int fd = slot;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
}

CupsWaiting::CupsWaiting(double seconds) : limit(seconds), startedAt(Clock::now()) {}

void CupsWaiting::start() {
  startedAt = Clock::now();
  timedOut = false;
  clearPasswordRequest();
}

double CupsWaiting::elapsed() const {
  return std::chrono::duration<double>(Clock::now() - startedAt).count();
}

void reapCupsChildren() {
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

// --- The watcher ---------------------------------------------------------

CupsJobWatcher::~CupsJobWatcher() { handOver(false); }

void CupsJobWatcher::start(const cups_dest_t* dest, int id) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  sigset_t previous;
  const pid_t pid = forkWithSignalsHeld(previous);
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid == 0) {
    // Its copy of the write end would keep it from seeing the program end.
    ::close(fds[1]);
    detachChild(fds[0]);
    releaseSignals(previous);
    watchJob(dest, id);
  }
  ::close(fds[0]);
  pid_ = pid;
  fd_ = fds[1];
}

void CupsJobWatcher::dismiss() {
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

void CupsJobWatcher::handOver(bool wait) {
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

// --- The job -------------------------------------------------------------

CupsJob::CupsJob() : waiting_(kCallLimitSeconds) {}

CupsJob::~CupsJob() {
  closeConnection();
  if (info_ != nullptr) cups().cupsFreeDestInfo(info_);
  if (dest_ != nullptr) cups().cupsFreeDests(1, dest_);
}

void CupsJob::closeConnection() {
  if (http_ != nullptr) closeServerConnection(http_);
  http_ = nullptr;
}

bool CupsJob::cutShort() const { return cutShortOf(waiting_); }

std::string_view CupsJob::cause() const { return causeOf(waiting_); }

bool CupsJob::connect() {
  http_ = connectToServer(waiting_);
  return http_ != nullptr;
}

bool CupsJob::serverAnswersFor(const std::string& name) {
  const std::string uri = "ipp://localhost/printers/" + name;
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-name");
  waiting_.start();
  ipp_t* response = cups().cupsDoRequest(http_, request, "/");
  if (response == nullptr) return false;
  cups().ippDelete(response);
  return true;
}

bool CupsJob::findDestination(const std::string& name, const std::string& instance) {
  waiting_.start();
  dest_ = cups().cupsGetNamedDest(http_, name.empty() ? nullptr : name.c_str(),
                                  instance.empty() ? nullptr : instance.c_str());
  return dest_ != nullptr && !cutShort();
}

bool CupsJob::destinationSays(const char* name, const char* value) const {
  return optionIs(dest_, name, value);
}

bool CupsJob::destinationStopped() const {
  return optionIs(dest_, "printer-state", "5") ||
         optionIs(dest_, "printer-is-accepting-jobs", "false");
}

bool CupsJob::takesDeviceBytes() {
  if (optionIs(dest_, "printer-make-and-model", kRawQueueModel)) return true;
  const char* type = cups().cupsGetOption("printer-type", dest_->num_options, dest_->options);
  const char* uri =
      cups().cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
  if (type == nullptr || (std::strtol(type, nullptr, 10) & kClassType) == 0 || uri == nullptr) {
    return false;
  }
  // A class: raw when each of its printers is.
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "member-names");
  waiting_.start();
  ipp_t* response = cups().cupsDoRequest(http_, request, "/");
  if (response == nullptr) return false;
  ipp_attribute_t* members = cups().ippFindAttribute(response, "member-names", IPP_TAG_NAME);
  const int count = members == nullptr ? 0 : cups().ippGetCount(members);
  bool raw = count > 0;
  for (int i = 0; raw && i < count; ++i) {
    const char* name = cups().ippGetString(members, i, nullptr);
    waiting_.start();
    cups_dest_t* member = name == nullptr ? nullptr : cups().cupsGetNamedDest(http_, name, nullptr);
    raw = member != nullptr && optionIs(member, "printer-make-and-model", kRawQueueModel);
    if (member != nullptr) cups().cupsFreeDests(1, member);
  }
  cups().ippDelete(response);
  return raw;
}

bool CupsJob::create(const std::string& title, const char* format,
                     const std::vector<std::pair<const char*, const char*>>& options) {
  waiting_.start();
  info_ = cups().cupsCopyDestInfo(http_, dest_);
  if (info_ == nullptr || cutShort()) return false;
  int numOptions = 0;
  cups_option_t* list = nullptr;
  for (const auto& [name, value] : options) {
    numOptions = cups().cupsAddOption(name, value, numOptions, &list);
  }
  waiting_.start();
  const ipp_status_t created =
      cups().cupsCreateDestJob(http_, dest_, info_, &id_, title.c_str(), numOptions, list);
  cups().cupsFreeOptions(numOptions, list);
  if (!succeeded(created) || id_ <= 0 || cutShort()) {
    // A job the server made after all is not left behind.
    if (id_ > 0) {
      watcher_.start(dest_, id_);
      watcher_.handOver(gPendingSignal == 0 && !waiting_.timedOut);
    }
    return false;
  }
  watcher_.start(dest_, id_);
  waiting_.start();
  if (cups().cupsStartDestDocument(http_, dest_, info_, id_, title.c_str(), format, 0, nullptr,
                                   1) != HTTP_STATUS_CONTINUE ||
      cutShort()) {
    cancel();
    return false;
  }
  return true;
}

bool CupsJob::write(std::string_view bytes) {
  if (bytes.empty()) return true;
  waiting_.start();
  http_status_t status = cups().cupsWriteRequestData(http_, bytes.data(), bytes.size());
  // A write smaller than libcups's buffer only fills the buffer, and a
  // failure to pass the buffer on later goes unreported: it is passed on
  // here and its result checked.
  if (status == HTTP_STATUS_CONTINUE && cups().httpFlushWrite(http_) < 0) {
    status = HTTP_STATUS_ERROR;
  }
  return status == HTTP_STATUS_CONTINUE && !cutShort();
}

bool CupsJob::finish() {
  waiting_.start();
  const ipp_status_t status = cups().cupsFinishDestDocument(http_, dest_, info_);
  if (!succeeded(status) || cutShort()) return false;
  watcher_.dismiss();
  return true;
}

void CupsJob::cancel() {
  const bool wait = gPendingSignal == 0 && !waiting_.timedOut;
  closeConnection();
  watcher_.handOver(wait);
}

CupsJob::State CupsJob::askState() {
  const char* uri =
      cups().cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
  if (uri == nullptr) return State::kOpen;
  // Asked on a connection of its own: the job's is in the middle of the
  // document.  A server that does not answer, or asks for a password, is
  // the fault of the job.
  CupsWaiting waiting(kCallLimitSeconds);
  auto unanswered = [&] {
    if (!cutShortOf(waiting)) return State::kOpen;
    // The cause is the job's: its cancel waits for the server or not.
    waiting_.timedOut = waiting.timedOut;
    return State::kFailed;
  };
  http_t* http = connectToServer(waiting);
  if (http == nullptr) return unanswered();
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id_);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "job-state");
  waiting.start();
  ipp_t* response = cups().cupsDoRequest(http, request, "/");
  closeServerConnection(http);
  if (response == nullptr) return unanswered();
  ipp_attribute_t* state = cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  const bool ended = state != nullptr && cups().ippGetInteger(state, 0) >= kJobEnded;
  cups().ippDelete(response);
  if (!ended) return State::kOpen;
  closeConnection();
  watcher_.dismiss();
  return State::kEnded;
}

// --- The look for a default destination ---------------------------------

namespace {

// The question itself, in this process.
bool askForDefaultDestination() {
  CupsWaiting waiting(kProbeLimitSeconds);
  http_t* http = connectToServer(waiting);
  if (http == nullptr) return false;
  waiting.start();
  cups_dest_t* dest = cups().cupsGetNamedDest(http, nullptr, nullptr);
  const bool found = dest != nullptr;
  if (found) cups().cupsFreeDests(1, dest);
  closeServerConnection(http);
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
  sigset_t previous;
  const pid_t child = forkWithSignalsHeld(previous);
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
    releaseSignals(previous);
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

}  // namespace korvel
