#include "console/terminal.h"

#include "console/cups_job.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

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
volatile std::sig_atomic_t gResized = 0;   // SIGWINCH has arrived
volatile std::sig_atomic_t gStopAsked = 0;  // SIGTSTP has arrived
volatile std::sig_atomic_t gContinued = 0;  // SIGCONT has arrived
volatile std::sig_atomic_t gEnded = 0;      // the terminal has been given back for good
volatile std::sig_atomic_t gOutputTty = 0;  // standard output is a terminal
bool gSessionStarted = false;
// The rest is only touched by the main loop.
Screen* gScreen = nullptr;
// Whether the program has handed the terminal over for a suspend and not
// yet taken it back (it was continued in the background), or has not had
// it yet (it was started in the background).
bool gHandedOver = false;
// Started in the background: the terminal's settings are read when the
// program first comes to the foreground.
bool gSettingsUnread = false;
// How many times typed input was thrown away on taking the terminal back.
unsigned gInputFlushes = 0;
std::terminate_handler gPreviousTerminate = nullptr;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The process that runs in the terminal (not one of its children).
pid_t gSessionPid = 0;
// The other signals whose default action ends a process without a core
// dump (kill -USR1, timeout -s ALRM, the CPU-time limit of ulimit -t...):
// they end the program in the same way, so that the terminal is given back
// whatever ended it.  SIGRTMIN to SIGRTMAX are added where they are
// installed.
constexpr int kOtherEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                       SIGIO,
#ifdef SIGPWR
                                       SIGPWR,
#endif
#ifdef SIGSTKFLT
                                       SIGSTKFLT,
#endif
};

// Sets the terminal's settings, letting a background run do it without
// being stopped by SIGTTOU, and retrying a drain cut short by a signal.
// With TCSAFLUSH, whatever was typed and not yet read is thrown away.
void applySettings(const struct termios& settings, int when = TCSADRAIN) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  bool done = false;
  for (int attempt = 0; attempt < 3 && !done; ++attempt) {
    done = tcsetattr(kInputFd, when, &settings) == 0 || errno != EINTR;
  }
  if (!done) tcsetattr(kInputFd, TCSANOW, &settings);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Reads the terminal's settings to give back at the end, and makes the raw
// mode of the run from them.
bool readSettings() {
  if (tcgetattr(kInputFd, &gSaved) != 0) return false;
  gRaw = gSaved;
  gRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
  gRaw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  gRaw.c_lflag |= ISIG;  // Ctrl-C ends the program, as Ctrl-Break did
  gRaw.c_cflag = (gRaw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // The suspend (Ctrl-Z) and quit (Ctrl-\) characters stay as they were.
  gRaw.c_cc[VMIN] = 1;
  gRaw.c_cc[VTIME] = 0;
  gHaveSaved = 1;
  return true;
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
  // A child process (the CUPS look-up, a job's watcher) that gets here
  // leaves the terminal to the program, which still runs in it.
  if (getpid() != gSessionPid) return;
  // A log on standard output gets no control sequences.
  if (gRawActive && gOutputTty) {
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
  // A wait of libcups's for a request's go-ahead is not ended by a signal
  // alone: its connections are shut down, so that the wait ends at once.
  endCupsWaits();
}

// Signals of a fault (a crash, an abort, or one of these sent from
// outside): the terminal is given back first, then the signal takes the
// course it had before (a sanitizer's report, a core dump).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction gFaultPrevious[std::size(kFaultSignals)];

void onFault(int signal, siginfo_t* info, void*) {
  restoreInHaste();
  for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
    if (kFaultSignals[i] == signal) sigaction(signal, &gFaultPrevious[i], nullptr);
  }
  // A fault of the program's own comes again when the handler returns, now
  // to the previous handler; a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void onResize(int) {
  gResized = 1;
  gPendingJobControl = 1;
}

void onStopRequest(int) {
  gStopAsked = 1;
  gPendingJobControl = 1;
}

void onContinue(int) {
  gContinued = 1;
  gPendingJobControl = 1;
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
  gSessionPid = getpid();
  // No SA_RESTART: a terminating signal, a suspend or a continue must
  // interrupt the wait for a key (a continue also the read of a program
  // stopped by SIGTTIN in the background, which must not go on reading in
  // the shell's line mode).
  for (int signal : kTerminatingSignals) installHandler(signal, onTerminatingSignal, 0, true);
  for (int signal : kOtherEndingSignals) installHandler(signal, onTerminatingSignal, 0, true);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    installHandler(signal, onTerminatingSignal, 0, true);
  }
  for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
    struct sigaction current;
    // Installed once: the previous course must never be this handler.
    if (sigaction(kFaultSignals[i], nullptr, &current) != 0 ||
        ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onFault)) {
      continue;
    }
    struct sigaction action = {};
    action.sa_sigaction = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(kFaultSignals[i], &action, &gFaultPrevious[i]);
  }
  installHandler(SIGTSTP, onStopRequest, 0, true);
  installHandler(SIGCONT, onContinue, 0, false);
  installHandler(SIGWINCH, onResize, SA_RESTART, false);
  signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit fails (EFBIG) as on a full disk, and
  // goes to the failure report, instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);
}

// The terminal the program runs in: standard input when it is one, else
// standard output; -1 when neither is a terminal.
int terminalFd() {
  if (isatty(kInputFd)) return kInputFd;
  if (isatty(kOutputFd)) return kOutputFd;
  return -1;
}

// Whether the program's process group owns the terminal (it is the
// foreground job), or there is no terminal to own.
bool ownsTerminal() {
  const int fd = terminalFd();
  return fd < 0 || tcgetpgrp(fd) == getpgrp();
}

// Takes the terminal back after a stop (ours or one from outside): raw mode
// again, with what was typed meanwhile thrown away (it was typed to the
// shell), and the whole screen drawn anew from the screen model, since
// whoever had the terminal meanwhile has written over it.  A program
// continued in the background leaves the terminal alone and waits for the
// SIGCONT that brings it to the foreground.
void takeTerminalBack() {
  if (gEnded || !ownsTerminal()) return;
  gHandedOver = false;
  if (gSettingsUnread) {
    gSettingsUnread = false;
    readSettings();
  }
  if (gHaveSaved) {
    gRawActive = 1;
    applySettings(gRaw, TCSAFLUSH);
    ++gInputFlushes;
  }
  if (gScreen != nullptr && isatty(kOutputFd)) {
    gScreen->repaint();
    gScreen->flush();
  }
}

// Ctrl-Z: the terminal goes back as it was found (its own colours, the
// cursor at the start of a line, the saved settings), then the program
// stops as any job does; when it is continued, it takes the terminal back.
void suspendHere() {
  if (gEnded) return;
  if (!gHandedOver) {
    if (gScreen != nullptr) {
      gScreen->flush();  // the terminal shows the whole screen while stopped
      if (isatty(kOutputFd) && ownsTerminal()) {
        static constexpr char kReset[] = "\x1b[0m\r\n";
        // The line end only when the cursor stands inside a line.
        const size_t length = gScreen->column() == 1 ? 4 : sizeof kReset - 1;
        writeQuietly(kReset, length);
      }
    }
    if (gRawActive) {
      gRawActive = 0;
      applySettings(gSaved);
    }
    gHandedOver = true;
  }
  struct sigaction stop = {};
  struct sigaction ours = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // returns when continued (at once in an orphaned process group)
  sigaction(SIGTSTP, &ours, nullptr);
  gContinued = 0;  // our own SIGCONT: taken care of here
  takeTerminalBack();
}

// Acts on the job-control signals, in the main loop (never inside a write
// to the screen's output).
void onJobControl() {
  static bool busy = false;
  if (busy) return;  // the screen flushes of a suspend or a redraw
  struct Busy {
    Busy() { busy = true; }
    ~Busy() { busy = false; }
  } guard;
  while (gPendingJobControl != 0) {
    gPendingJobControl = 0;
    if (gResized) {
      gResized = 0;
      if (gScreen != nullptr) gScreen->resized(terminalRows());
    }
    if (gStopAsked) {
      gStopAsked = 0;
      gContinued = 0;
      suspendHere();
    } else if (gContinued) {
      gContinued = 0;
      takeTerminalBack();
    }
  }
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Whether the program's process group is the foreground job of the
// terminal on `fd`; true when that cannot be told (not the program's
// controlling terminal), so that nothing is held back for nothing.
bool inForegroundOf(int fd) {
  const pid_t owner = tcgetpgrp(fd);
  return owner < 0 || owner == getpgrp();
}

// The terminal on `fd` opened again, write-only and non-blocking: a file
// description of the program's own.  -1 when it cannot be opened or is not
// the same terminal.
int reopenTerminal(int fd) {
  struct stat shared = {};
  if (fstat(fd, &shared) != 0) return -1;
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  const char* names[] = {ttyname(fd), proc};
  for (const char* name : names) {
    if (name == nullptr) continue;
    const int own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) continue;
    struct stat opened = {};
    if (fstat(own, &opened) == 0 && S_ISCHR(opened.st_mode) && opened.st_rdev == shared.st_rdev) {
      return own;
    }
    ::close(own);
  }
  return -1;
}

// Without a description of its own, the shared one is written in pieces
// that a terminal with room takes at once.
constexpr size_t kSharedPiece = 256;

}  // namespace

FdByteSource::FdByteSource(int fd) : fd_(fd), terminal_(isatty(fd) != 0) {}

int FdByteSource::readByte(int timeoutMs) {
  if (fd_ == kInputFd && flushesSeen_ != gInputFlushes) {
    // Typed before a suspend: thrown away with the terminal's own queue.
    flushesSeen_ = gInputFlushes;
    next_ = filled_ = 0;
  }
  if (next_ < filled_) return buffer_[next_++];
  if (ended_) return kEnd;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (terminal_ && !inForegroundOf(fd_)) {
      // What is typed now is the shell's.  A wait reads at once: the
      // terminal stops a background job that reads (SIGTTIN), and the
      // read returns EINTR when the job is continued.
      if (timeoutMs == 0) return kTimeout;
    } else {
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
    }
    flushesSeen_ = gInputFlushes;  // what comes now was typed after any flush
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
    // End of file, or EIO from a terminal whose other end has gone (or that
    // a background job may not read).
    ended_ = true;
    return kEnd;
  }
}

FdOutput::FdOutput(int fd) : fd_(fd), terminal_(isatty(fd) != 0) {
  if (terminal_) ownFd_ = reopenTerminal(fd);
}

FdOutput::~FdOutput() {
  if (ownFd_ >= 0) ::close(ownFd_);
}

bool FdOutput::mayWriteTerminal() {
  if (!inForegroundOf(fd_)) {
    dropped_ = true;
    return false;
  }
  if (dropped_) {
    // Back in the foreground without a continue to say so: the screen is
    // drawn anew at the next look at the job-control signals, as after one.
    dropped_ = false;
    gContinued = 1;
    gPendingJobControl = 1;
  }
  return true;
}

void FdOutput::fail(int error) {
  failed_ = true;
  std::string message = "korvel: cannot write the standard output: ";
  message += std::strerror(error);
  message += "\n";
  const char* text = message.data();
  size_t left = message.size();
  while (left > 0) {
    const ssize_t n = ::write(2, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text += n;
    left -= static_cast<size_t>(n);
  }
  throw ProgramEnd{kExitAborted};
}

void FdOutput::write(std::string_view bytes) {
  if (failed_) return;
  if (terminal_ && !mayWriteTerminal()) return;
  const int fd = target();
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // Once a terminating signal has come, the program ends as soon as it
    // can: what the output takes at once is written, in pieces that never
    // block, and the rest is dropped rather than waited for (a reader that
    // does not read would otherwise hold the program as long as it likes).
    const bool ending = gPendingSignal != 0;
    const bool piece = ending || (terminal_ && ownFd_ < 0);
    if (piece) {
      // Blocking on the shared description only where it has room.
      struct pollfd watch = {fd, POLLOUT, 0};
      const int ready = ::poll(&watch, 1, ending ? 0 : -1);
      if (ending && ready <= 0) return;
      if (ready < 0) {
        if (errno != EINTR) return;
        if (gPendingSignal != 0) return;
        continue;
      }
    }
    const ssize_t n = ::write(fd, data, piece ? std::min(left, kSharedPiece) : left);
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
      // The program's own description of the terminal, or a pipe that
      // someone has made non-blocking: wait until it takes bytes again.
      struct pollfd watch = {fd, POLLOUT, 0};
      if (::poll(&watch, 1, -1) < 0 && errno != EINTR) return;
      if (gPendingSignal != 0) return;
      continue;
    }
    // A terminal that has gone away: the bytes are dropped.  A file or a
    // pipe that takes no more: the run ends, saying so.
    if (!terminal_) fail(n < 0 ? errno : ENOSPC);
    return;
  }
}

size_t FdOutput::tryWrite(std::string_view bytes) {
  if (!terminal_) {
    write(bytes);
    return bytes.size();
  }
  if (!mayWriteTerminal()) return bytes.size();  // dropped in the background
  const int fd = target();
  size_t taken = 0;
  while (taken < bytes.size()) {
    size_t length = bytes.size() - taken;
    if (ownFd_ < 0) {
      struct pollfd watch = {fd, POLLOUT, 0};
      if (::poll(&watch, 1, 0) <= 0) break;
      length = std::min(length, kSharedPiece);
    }
    const ssize_t n = ::write(fd, bytes.data() + taken, length);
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
  return taken;
}

bool FdOutput::waitWritable(int timeoutMs) {
  if (terminal_ && !inForegroundOf(fd_)) return true;  // nothing would be written
  struct pollfd watch = {target(), POLLOUT, 0};
  return ::poll(&watch, 1, timeoutMs < 0 ? -1 : timeoutMs) > 0;
}

TerminalSession::TerminalSession() {
  gOutputTty = isatty(kOutputFd) ? 1 : 0;
  if (isatty(kInputFd)) {
    if (ownsTerminal()) {
      readSettings();
    } else {
      // Started in the background: the terminal is the shell's until the
      // program is brought to the foreground.
      gSettingsUnread = true;
      gHandedOver = true;
    }
  }
  if (!gSessionStarted) {
    gSessionStarted = true;
    std::atexit(onExit);
    gPreviousTerminate = std::set_terminate(onTerminate);
    setJobControlHandler(onJobControl);
  }
  installSignalHandlers();
  if (gHaveSaved) {
    gRawActive = 1;
    applySettings(gRaw);
  }
}

TerminalSession::~TerminalSession() {
  restore();
  gScreen = nullptr;
}

void TerminalSession::attach(Screen& screen) { gScreen = &screen; }

bool TerminalSession::isTerminal() const { return gRawActive != 0; }

void TerminalSession::restore() {
  gEnded = 1;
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

std::optional<TerminalSize> terminalSize() {
  if (!isatty(kInputFd) || !isatty(kOutputFd)) return std::nullopt;
  struct winsize size = {};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

ClosedStreams holdClosedStandardStreams() {
  ClosedStreams closed;
  bool* flags[] = {&closed.input, &closed.output, &closed.errors};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *flags[fd] = true;
    const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    // The lowest free number is this one, as the lower ones are open.
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return closed;
}

}  // namespace korvel
