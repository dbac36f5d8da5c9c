#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>

#include "console/ending.h"

namespace korvel {
namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;

// Terminal state shared with the signal handlers.  gSaved and gRaw are
// written once, before any handler that reads them is installed.
struct termios gSaved;
struct termios gRaw;
volatile std::sig_atomic_t gHaveSaved = 0;  // gSaved holds the settings to restore
volatile std::sig_atomic_t gRawActive = 0;  // raw mode is (or may be) in force
volatile std::sig_atomic_t gResized = 0;
// Standard output's file status flags while FdOutput::tryWrite has made it
// non-blocking; -1 when they are as found.
volatile std::sig_atomic_t gOutputFlags = -1;
bool gSessionStarted = false;
std::terminate_handler gPreviousTerminate = nullptr;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Sets the terminal's settings, letting a background run do it without
// being stopped by SIGTTOU, and retrying a drain cut short by a signal.
void applySettings(const struct termios& settings) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  bool done = false;
  for (int attempt = 0; attempt < 3 && !done; ++attempt) {
    done = tcsetattr(kInputFd, TCSADRAIN, &settings) == 0 || errno != EINTR;
  }
  if (!done) tcsetattr(kInputFd, TCSANOW, &settings);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Writes without looking at the result: used on the way out, when the
// terminal may be gone already.
void writeQuietly(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(kOutputFd, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// The way out when the program cannot end through ProgramEnd: the terminal's
// own colours, a visible cursor, a fresh line and the saved settings.
void restoreInHaste() {
  if (gRawActive) {
    static constexpr char kReset[] = "\x1b[0m\x1b[?25h\r\n";
    writeQuietly(kReset, sizeof kReset - 1);
  }
  TerminalSession::restore();
}

void onTerminatingSignal(int signal) {
  if (gPendingSignal != 0) {
    // The first signal has not ended the program: end it now.
    restoreInHaste();
    _exit(128 + signal);
  }
  gPendingSignal = signal;
}

void onResize(int) { gResized = 1; }

void onContinue(int) {
  // Back from a stop: whoever had the terminal meanwhile may have changed
  // its settings.
  const int savedErrno = errno;
  if (gRawActive) applySettings(gRaw);
  errno = savedErrno;
}

void onTerminate() {
  restoreInHaste();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

void onExit() { TerminalSession::restore(); }

void installHandler(int signal, void (*handler)(int), int flags, bool keepIgnored) {
  struct sigaction old;
  if (keepIgnored && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void installSignalHandlers() {
  // No SA_RESTART: a terminating signal must interrupt the wait for a key.
  for (int signal : kTerminatingSignals) installHandler(signal, onTerminatingSignal, 0, true);
  installHandler(SIGWINCH, onResize, SA_RESTART, false);
  installHandler(SIGCONT, onContinue, SA_RESTART, false);
  signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit fails (EFBIG) as on a full disk, and
  // goes to the failure report, instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

int FdByteSource::readByte(int timeoutMs) {
  if (next_ < filled_) return buffer_[next_++];
  if (ended_) return kEnd;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    struct pollfd watch = {fd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, timeoutMs < 0 ? -1 : remainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        checkInterrupt();
        continue;
      }
      ended_ = true;
      return kEnd;
    }
    if (ready == 0) return kTimeout;
    if ((watch.revents & POLLNVAL) != 0) {
      ended_ = true;  // standard input is closed
      return kEnd;
    }
    const ssize_t n = ::read(fd_, buffer_, kBufferSize);
    if (n > 0) {
      filled_ = static_cast<size_t>(n);
      next_ = 1;
      return buffer_[0];
    }
    if (n < 0 && errno == EINTR) {
      checkInterrupt();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;  // poll blocks again
    // End of file, or EIO from a terminal whose other end has gone.
    ended_ = true;
    return kEnd;
  }
}

void FdOutput::write(std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // A terminating signal ends the program right after this write; what
      // is left of it can go.
      if (gPendingSignal != 0) return;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output was left non-blocking by someone: wait until it
      // takes bytes again.
      struct pollfd watch = {fd_, POLLOUT, 0};
      if (::poll(&watch, 1, -1) < 0 && errno != EINTR) return;
      if (gPendingSignal != 0) return;
      continue;
    }
    return;  // the terminal has gone away: drop the bytes
  }
}

size_t FdOutput::tryWrite(std::string_view bytes) {
  const int flags = fcntl(fd_, F_GETFL);
  const bool change = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (change) {
    if (fd_ == kOutputFd) gOutputFlags = flags;
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + taken, bytes.size() - taken);
    if (n > 0) {
      taken += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (gPendingSignal != 0) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    taken = bytes.size();  // the terminal has gone away: drop the bytes
  }
  if (change) {
    fcntl(fd_, F_SETFL, flags);
    if (fd_ == kOutputFd) gOutputFlags = -1;
  }
  return taken;
}

bool FdOutput::waitWritable(int timeoutMs) {
  struct pollfd watch = {fd_, POLLOUT, 0};
  return ::poll(&watch, 1, timeoutMs < 0 ? -1 : timeoutMs) > 0;
}

TerminalSession::TerminalSession() {
  if (isatty(kInputFd) && tcgetattr(kInputFd, &gSaved) == 0) {
    gRaw = gSaved;
    gRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
    gRaw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    gRaw.c_lflag |= ISIG;  // Ctrl-C ends the program, as Ctrl-Break did
    gRaw.c_cflag = (gRaw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    gRaw.c_cc[VSUSP] = _POSIX_VDISABLE;
    gRaw.c_cc[VQUIT] = _POSIX_VDISABLE;
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    gHaveSaved = 1;
  }
  if (!gSessionStarted) {
    gSessionStarted = true;
    std::atexit(onExit);
    gPreviousTerminate = std::set_terminate(onTerminate);
  }
  installSignalHandlers();
  if (gHaveSaved) {
    gRawActive = 1;
    applySettings(gRaw);
  }
}

TerminalSession::~TerminalSession() { restore(); }

bool TerminalSession::isTerminal() const { return gRawActive != 0; }

void TerminalSession::restore() {
  const int flags = gOutputFlags;
  if (flags >= 0) {
    fcntl(kOutputFd, F_SETFL, flags);
    gOutputFlags = -1;
  }
  if (!gRawActive) return;
  gRawActive = 0;
  applySettings(gSaved);
}

bool outputIsTerminal() { return isatty(kOutputFd) != 0; }

int terminalRows() {
  for (int fd : {kOutputFd, kInputFd}) {
    struct winsize size = {};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  }
  return Screen::kDefaultRows;
}

bool terminalResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

}  // namespace korvel
