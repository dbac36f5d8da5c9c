// The real terminal: standard input as a byte source, standard output as the
// screen's output, and the terminal session that puts the terminal in raw
// mode for the run and gives it back exactly as it was on every way out.
//
// When standard input is not a terminal (a script, a pipe, a file), nothing
// about the terminal is changed and bytes are read as they come; at the end
// of the input the byte source reports kEnd.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"

namespace korvel {

// Bytes from a file descriptor (standard input by default).  Waiting blocks
// in poll(2); a signal that interrupts the wait is looked at through
// checkInterrupt() (which throws ProgramEnd for a terminating signal and
// suspends the program for Ctrl-Z), other signals resume the wait.  End of
// file, a hung-up terminal (EIO) and any other read error are the end of
// input, and stay so.  Bytes of standard input read but not yet taken are
// thrown away when the terminal is taken back after a suspend, as the
// terminal throws away its own.
//
// A program in the background does not look at the terminal's input: a
// look without waiting finds no key, and a wait reads, so that the terminal
// stops the job (SIGTTIN) as it stops any background job that reads; the
// wait goes on once the job is continued in the foreground.
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd = 0);
  int readByte(int timeoutMs) override;

 private:
  static constexpr size_t kBufferSize = 512;

  int fd_;
  bool terminal_;
  unsigned char buffer_[kBufferSize];
  size_t next_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  unsigned flushesSeen_ = 0;
};

// Bytes to a file descriptor (standard output by default).
//
// A terminal is written through a file description of the program's own:
// the terminal opened again, non-blocking, so that tryWrite() never waits
// while the description that the shell and the other jobs share keeps its
// flags (a non-blocking flag left there would make their reads and writes
// fail).  When the terminal cannot be opened again, the shared descriptor
// is written only once poll(2) says it takes bytes, and in small pieces.
// While the program is not the terminal's foreground job, what it writes
// is dropped (the screen's model goes on; the whole screen is drawn anew
// when the program comes back to the foreground).  When the terminal has
// gone away (EIO) the bytes are dropped too: the program must still reach
// its end.
//
// Any other descriptor (a file, a pipe: the transcript) gets every byte,
// waiting as long as it takes.  A write that fails there (a full disk, a
// file-size limit, a reader that has gone) ends the run: one message on
// standard error ("korvel: cannot write the standard output: <cause>") and
// ProgramEnd with kExitAborted; later writes are dropped and failed() says
// so, for the exit status.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd = 1);
  ~FdOutput() override;
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  void write(std::string_view bytes) override;
  size_t tryWrite(std::string_view bytes) override;
  bool waitWritable(int timeoutMs) override;
  // Whether a write to a file or a pipe has failed.
  bool failed() const { return failed_; }

 private:
  // Whether the bytes can go to the terminal now (it is the foreground
  // job's); notes a return to the foreground after bytes were dropped.
  bool mayWriteTerminal();
  void fail(int error);
  // The descriptor that writes go to.
  int target() const { return ownFd_ >= 0 ? ownFd_ : fd_; }

  int fd_;
  int ownFd_ = -1;  // the terminal opened again (non-blocking), or -1
  bool terminal_;
  bool dropped_ = false;  // bytes were dropped while in the background
  bool failed_ = false;
};

// The terminal for the length of a run.  Constructing it (once) installs the
// signal handling: SIGINT, SIGTERM, SIGHUP and SIGQUIT set gPendingSignal
// (without SA_RESTART, so a wait returns EINTR and the program ends through
// ProgramEnd); a second such signal before the program has ended gives the
// terminal back and exits at once, so that a program that does not react
// can still be stopped.  SIGPIPE is ignored.  A signal that was ignored when
// the program started stays ignored.
//
// Job control: SIGTSTP (Ctrl-Z) and SIGCONT only set flags; at the next
// checkInterrupt() (every wait for a key, every screen flush, so within a
// few hundredths of a second in a chart too) the program gives the terminal
// back as it found it and stops itself.  When it is continued in the
// foreground, after its own suspend or a SIGSTOP from outside, it enters raw
// mode again (throwing away what was typed meanwhile) and redraws the
// attached screen from its model; the dialogue goes on where it waited.
// Continued in the background, it leaves the terminal alone: nothing is
// written (see FdOutput) and its first wait for a key stops it again.
//
// A resize (SIGWINCH) is acted on at the same places: the attached screen
// learns the terminal's new height and draws itself anew (Screen::resized).
//
// When standard input is a terminal, its settings are saved and raw mode is
// entered: no echo, no line editing, no flow control, CR not turned into LF;
// a program started in the background does this only when it first comes
// to the foreground, with the settings found then;
// Ctrl-C, Ctrl-\ and Ctrl-Z still raise their signals.  The saved settings
// are put back by restore(), which the destructor, exit(), the terminate
// handler (an uncaught exception) and the second signal all call.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether standard input is a terminal (and raw mode is in force).
  bool isTerminal() const;

  // The screen to redraw when the program is continued after a stop.  It
  // must live until restore() has been called.
  void attach(Screen& screen);

  // Puts the saved terminal settings back.  Safe to call any number of
  // times, and from a signal handler (it only calls tcsetattr).
  static void restore();
};

// Whether standard output is a terminal (else the screen is written as a
// transcript).
bool outputIsTerminal();

// The terminal's height in rows (from standard output, else standard input);
// Screen::kDefaultRows when it is unknown or 0.
int terminalRows();

struct TerminalSize {
  int columns;
  int rows;
};

// The size of the terminal, when standard input and standard output are both
// a terminal and it reports a size; nothing otherwise.
std::optional<TerminalSize> terminalSize();

// Which of the standard streams the program was started without
// (`korvel >&-`, `korvel <&-`).
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool errors = false;
};

// Puts /dev/null in the place of every standard stream that is closed, the
// wrong way round (write-only for standard input, read-only for the other
// two), so that each still fails as a closed one does (EBADF) while no file
// that the program opens later can take its number: the screen, a message or
// the terminal's own description would otherwise be written into a report,
// an index or a database, or read as keys.  Called first thing in main().
ClosedStreams holdClosedStandardStreams();

}  // namespace korvel
